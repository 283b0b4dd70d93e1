#!/usr/bin/env bash
# Installs what Tessel needs, builds it with its tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh -DTESSEL_BUILD_TESTS=ON
cd "${TESSEL_BUILD_DIR:-build}"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
