#!/usr/bin/env bash
# Runs each test program of a build whole, as one process, with the harness,
# environment and working folder CTest gives its tests. CTest runs every test
# in a process of its own, which hides faults that one test leaves for the
# next (a dangling pointer, a changed global): this run shows them.
#
#   scripts/run-whole.sh [BUILD_DIR] [PROGRAM_NAME_PATTERN]
#
# BUILD_DIR defaults to build (or $TESSEL_BUILD_DIR); the pattern (an
# extended regular expression on the program's file name) picks programs,
# default all.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-${TESSEL_BUILD_DIR:-build}}
pattern=${2:-.}

# One line per program: working folder, the command (its words separated by
# the record separator), then environment assignments; fields are separated
# by the unit separator, so that spaces in paths survive.
plan=$(cd "$build_dir" && ctest --show-only=json-v1 | python3 -c '
import json, re, sys
seen = {}
for test in json.load(sys.stdin)["tests"]:
    command = test.get("command") or []
    program = [c for c in command if not c.startswith("--gtest")]
    if not program or not re.search(r"_tests$", program[-1]):
        continue
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    key = tuple(program)
    if key in seen:
        continue
    env = props.get("ENVIRONMENT") or []
    seen[key] = (props.get("WORKING_DIRECTORY", "."), program, env)
for folder, program, env in seen.values():
    print("\x1f".join([folder, "\x1e".join(program)] + env))
')

failed=()
while IFS=$'\x1f' read -r -a fields; do
  folder=${fields[0]}
  IFS=$'\x1e' read -r -a command <<<"${fields[1]}"
  name=$(basename "${command[-1]}")
  [[ $name =~ $pattern ]] || continue
  echo "== $name (whole)"
  # Tests that only run inside a child a parent test starts skip themselves.
  if (cd "$folder" && env "${fields[@]:2}" "${command[@]}" --gtest_brief=1); then
    echo "== $name: passed"
  else
    echo "== $name: FAILED (exit $?)"
    failed+=("$name")
  fi
done <<<"$plan"

if ((${#failed[@]})); then
  echo "Failed when run whole: ${failed[*]}" >&2
  exit 1
fi
