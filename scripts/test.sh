#!/usr/bin/env bash
# Installs what Tessel needs, builds it with its tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# The self-update's tests sign releases that the program under test must
# trust: a throwaway key pair lives in the build folder (never in the
# repository), and the build trusts its public key. TESSEL_UPDATE_TESTING lets
# the tests point the program at their local HTTPS server.
build_dir=${TESSEL_BUILD_DIR:-build}
mkdir -p "$build_dir"
key="$(cd "$build_dir" && pwd)/update-test-key.pem"
[ -s "$key" ] || bash scripts/make-update-key.sh "$key" >/dev/null
public_key=$(bash scripts/make-update-key.sh --public "$key")

bash scripts/build.sh -DTESSEL_BUILD_TESTS=ON -DTESSEL_UPDATE_TESTING=ON \
  -DTESSEL_UPDATE_PUBLIC_KEY="$public_key" -DTESSEL_UPDATE_TEST_KEY="$key"
(cd "$build_dir" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600)

# The packages, built in a folder of their own, install into the machine's
# /usr: after every other test, alone, and removed again.
TESSEL_PACKAGE_BUILD_DIR="$build_dir/packages" TESSEL_PACKAGE_KEY="$key" bash scripts/test-packages.sh
