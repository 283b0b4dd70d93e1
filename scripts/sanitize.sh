#!/usr/bin/env bash
# Builds the whole tree with clang under AddressSanitizer and UndefinedBehavior-
# Sanitizer (the window included), runs every test, then fuzzes every target
# for a short time. Any sanitizer report, failed test or fuzz finding fails it.
#
#   scripts/sanitize.sh [SECONDS]    fuzz time per target, default 60; 0 skips fuzzing
#
# The build lands in build-sanitize/ ($TESSEL_SANITIZE_BUILD_DIR chooses another).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build_dir=${TESSEL_SANITIZE_BUILD_DIR:-build-sanitize}
jobs=$(nproc)

bash scripts/install-deps.sh
# The self-update's tests need a build that trusts a key they can sign with
# and lets them name their local server, as scripts/test.sh makes it.
mkdir -p "$build_dir"
key="$(cd "$build_dir" && pwd)/update-test-key.pem"
[ -s "$key" ] || bash scripts/make-update-key.sh "$key" >/dev/null
public_key=$(bash scripts/make-update-key.sh --public "$key")
# -O1 with line tables: quick to build, fast enough to fuzz, and every report
# names files and lines. Warnings fail this build, with clang's eyes on them.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" \
  -DTESSEL_BUILD_TESTS=ON -DTESSEL_BUILD_FUZZ=ON -DTESSEL_BUILD_BENCH=OFF -DTESSEL_WARNINGS_AS_ERRORS=ON \
  -DTESSEL_UPDATE_TESTING=ON -DTESSEL_UPDATE_PUBLIC_KEY="$public_key" -DTESSEL_UPDATE_TEST_KEY="$key"
cmake --build "$build_dir" --parallel "$jobs"

# The minutes of real-time sound that Play's tests spend are left to the
# plain run; the audio output itself is tested here too. These options are the
# tests' alone: the fuzz run below takes scripts/fuzz.sh's, which are made for speed.
root=$PWD
(
  cd "$build_dir"
  export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:detect_invalid_pointer_pairs=0
  export LSAN_OPTIONS="suppressions=$root/tests/tools/lsan.supp"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  ctest --output-on-failure --parallel "$jobs" --timeout 900 -E 'PlayIntoSoundServer'
)

if ((seconds > 0)); then
  bash scripts/fuzz.sh --build "$build_dir" --seconds "$seconds" --parallel "$jobs"
fi
