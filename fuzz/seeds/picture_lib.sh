# Shared by the picture seed scripts, which set $out to the seed folder: it
# makes that folder, and $work, a scratch folder removed at exit.
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# picture [convert options...] OUTPUT: a small picture (16 x 12, a gradient
# with a yellow square) written by ImageMagick with the options.
picture() {
  local output=${!#}
  convert -size 16x12 gradient:red-blue -fill yellow -draw 'rectangle 4,3 9,8' "$work/source.ppm"
  convert "$work/source.ppm" "${@:1:$#-1}" "$output"
}
