#!/usr/bin/env bash
# Installs what Tessel needs, builds it and starts the window. Arguments go to the program
# (a screen or tape file to open).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec "${TESSEL_BUILD_DIR:-build}/app/tessel" "$@"
