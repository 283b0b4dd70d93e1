#!/usr/bin/env bash
# Runs a command on a private 1024 x 768 X server with the openbox window
# manager, as a small desktop has it.   with-openbox.sh <command> [args...]
set -euo pipefail
export TESSEL_XVFB_SCREEN=1024x768x24
export TESSEL_XVFB_WM=openbox
exec "$(dirname "$0")/with-xvfb.sh" "$@"
