#!/usr/bin/env bash
# Runs the fuzz targets registered in fuzz/CMakeLists.txt, each on its corpus.
#
#   scripts/fuzz.sh [--build DIR] [--seconds N | --runs N | --seeds-only] [--parallel P]
#                   [--jobs J] [--timeout S] [--slow-ms MS] [NAME...]
#
# The targets must be built first, in DIR (default build-sanitize) configured
# with clang and -DTESSEL_BUILD_FUZZ=ON; scripts/sanitize.sh does both. Every
# registered target runs unless NAMEs are given: --seconds N each (default 60)
# or --runs N executions each (in all), P targets at a time (default 1), each
# target in J processes that share its corpus (default 1). The corpus of a
# target is DIR/fuzz-corpus/NAME: its seeds (fuzz/seeds/NAME.sh) and what
# earlier runs found; fuzz/NAME.dict is its dictionary and fuzz/NAME.options
# extra libFuzzer options, when they exist. --seeds-only runs each target
# once over its seeds.
# --timeout is libFuzzer's limit for one input in seconds (default 10);
# --slow-ms makes any input that takes more processor time than that a
# finding: inputs over it are kept while the run goes on, then each is
# replayed alone five times and counts only when even its fastest replay is
# over (a busy machine makes single runs slow).
#
# Any finding (crash, broken property, leak, timeout, slow input) fails the
# run; the target's log, the input in hex and the command that repeats it are
# printed. A summary line per target gives executions, speed and the slowest input.
set -uo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

build=build-sanitize seconds=60 runs="" seeds_only=0 parallel=1 jobs=1 timeout=10 slow_ms=""
names=()
while (($#)); do
  case $1 in
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seeds-only) seeds_only=1; shift ;;
    --parallel) parallel=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --slow-ms) slow_ms=$2; shift 2 ;;
    -h | --help) sed -n '2,/^set -uo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) names+=("$1"); shift ;;
  esac
done
build=$(cd "$build" 2>/dev/null && pwd) || { echo "fuzz.sh: no build folder $build" >&2; exit 2; }
list=$build/fuzz/fuzzers.txt
[ -f "$list" ] || { echo "fuzz.sh: $list is missing: configure with -DTESSEL_BUILD_FUZZ=ON" >&2; exit 2; }

declare -A programs
order=()
while read -r name program; do
  [ -n "$name" ] || continue
  programs[$name]=$program
  order+=("$name")
done <"$list"
((${#names[@]})) || names=("${order[@]}")
for name in "${names[@]}"; do
  [ -n "${programs[$name]:-}" ] || { echo "fuzz.sh: no fuzz target $name" >&2; exit 2; }
  [ -x "${programs[$name]}" ] || { echo "fuzz.sh: ${programs[$name]} is not built" >&2; exit 2; }
done

# Filling new memory costs much of the speed of the Qt targets and finds
# nothing here that ASan would not. Allocation stacks are kept one frame deep:
# Debian's Qt has no frame pointers, so a deeper stack taken through it is
# mostly stray words, nearly every one new to ASan's stack store, which grows
# without end: after a quarter of an hour with five frames, settings spent half
# its time there, at 140 inputs/s a process and 1 GB and growing; with one
# frame, 266/s and 0.3 GB, flat. The command printed to repeat a finding,
# run on its own, has ASan's defaults and full stacks.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:max_malloc_fill_size=0:malloc_context_size=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/fuzz-logs"

# Runs one target; its log is DIR/fuzz-logs/NAME.log, its findings go to
# DIR/fuzz-findings/NAME/.
run_one() {
  local name=$1 program=${programs[$1]}
  local corpus=$build/fuzz-corpus/$name findings=$build/fuzz-findings/$name log=$build/fuzz-logs/$name.log
  local seeds
  seeds=$(mktemp -d)
  mkdir -p "$corpus" "$findings"
  if ! bash "$source_dir/fuzz/seeds/$name.sh" "$seeds" >"$log" 2>&1; then
    echo "seed script fuzz/seeds/$name.sh failed" >>"$log"
    rm -rf "$seeds"
    return 1
  fi
  cp "$seeds"/* "$corpus"/ 2>/dev/null
  local slow=$build/fuzz-slow/$name
  rm -rf "$slow"
  if [ -n "$slow_ms" ]; then
    mkdir -p "$slow"
    export TESSEL_FUZZ_SLOW_MS=$slow_ms TESSEL_FUZZ_SLOW_DIR=$slow
  fi
  local args=(-timeout="$timeout" -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$findings/")
  [ -f "$source_dir/fuzz/$name.dict" ] && args+=(-dict="$source_dir/fuzz/$name.dict")
  [ -f "$source_dir/fuzz/$name.options" ] && args+=($(grep -v '^#' "$source_dir/fuzz/$name.options"))
  local status
  if ((seeds_only)); then
    "$program" "${args[@]}" "$seeds"/* >>"$log" 2>&1
    status=$?
  elif ((jobs > 1)); then
    # libFuzzer's jobs log to fuzz-N.log in the current folder and it copies
    # each into its own output when the job ends; the summary adds them up.
    local folder=$build/fuzz-logs/$name.jobs
    rm -rf "$folder"
    mkdir -p "$folder"
    if [ -n "$runs" ]; then args+=(-runs=$(((runs + jobs - 1) / jobs))); else args+=(-max_total_time="$seconds"); fi
    (cd "$folder" && "$program" "${args[@]}" -jobs="$jobs" -workers="$jobs" "$corpus") >>"$log" 2>&1
    status=$?
  else
    if [ -n "$runs" ]; then args+=(-runs="$runs"); else args+=(-max_total_time="$seconds"); fi
    "$program" "${args[@]}" "$corpus" >>"$log" 2>&1
    status=$?
  fi
  rm -rf "$seeds"
  if [ -n "$slow_ms" ]; then
    replay_slow "$name" "$slow" >>"$log" || status=1
  fi
  return $status
}

# Replays every input the run kept as slow; one whose fastest of five runs is
# still over the limit becomes a finding.
replay_slow() {
  local name=$1 slow=$2 input fastest spikes=0 confirmed=0 worst=0
  for input in "$slow"/slow-*; do
    [ -f "$input" ] || continue
    fastest=$(env -u TESSEL_FUZZ_SLOW_DIR -u TESSEL_FUZZ_SLOW_MS "${programs[$name]}" -runs=5 "$input" 2>&1 |
      grep -o 'fastest: [0-9.]*' | awk '{print $2}')
    if awk -v f="${fastest:-0}" -v l="$slow_ms" 'BEGIN { exit !(f > l) }'; then
      echo "==tessel-fuzz== slow input confirmed: fastest of five runs $fastest ms: $input"
      cp "$input" "$build/fuzz-findings/$name/"
      confirmed=$((confirmed + 1))
    else
      spikes=$((spikes + 1))
    fi
    worst=$(awk -v f="${fastest:-0}" -v w="$worst" 'BEGIN { print (f > w ? f : w) }')
  done
  echo "==tessel-fuzz== slow inputs: $confirmed confirmed, $spikes not on replay (slowest replay $worst ms)"
  ((confirmed == 0))
}

# A figure of the final stats, added up over the jobs (the largest for peak memory).
stat_of() {
  grep "stat::$2:" "$1" | awk -v max="$([ "$2" = peak_rss_mb ] && echo 1 || echo 0)" \
    '{ n++; if (max) { if ($2 > v) v = $2 } else v += $2 } END { if (n) print v }'
}

report() {
  local name=$1 status=$2 log=$build/fuzz-logs/$1.log
  local executions speed rss slowest
  executions=$(stat_of "$log" number_of_executed_units)
  speed=$(stat_of "$log" average_exec_per_sec)
  rss=$(stat_of "$log" peak_rss_mb)
  slowest=$(grep -o 'slowest input: [0-9.]* ms' "$log" | awk '$3 > v { v = $3 } END { if (NR) print v }')
  local replayed
  replayed=$(grep -o 'slow inputs: .*' "$log" | tail -1)
  printf '%-18s %12s runs %8s/s  slowest %8s ms  peak %5s MB  %s%s\n' "$name" "${executions:-?}" "${speed:-?}" \
    "${slowest:-?}" "${rss:-?}" "$( ((status == 0)) && echo ok || echo FAILED)" "${replayed:+  ($replayed)}"
  ((status == 0)) && return 0
  echo "---- $name: last lines of $log"
  tail -n 60 "$log"
  local finding
  for finding in "$build/fuzz-findings/$name"/*; do
    [ -f "$finding" ] || continue
    echo "---- $name: finding $finding ($(stat -c %s "$finding") bytes)"
    od -A x -t x1z -v "$finding" | head -n 40
    echo "repeat with: ${programs[$name]} '$finding'"
  done
  return 1
}

for name in "${names[@]}"; do
  while (($(jobs -rp | wc -l) >= parallel)); do wait -n; done
  rm -f "$build/fuzz-logs/$name.status"
  { run_one "$name"; echo $? >"$build/fuzz-logs/$name.status"; } &
done
wait
failed=0
for name in "${names[@]}"; do
  status=$(cat "$build/fuzz-logs/$name.status" 2>/dev/null || echo 1)
  report "$name" "$status" || failed=1
done
exit $failed
