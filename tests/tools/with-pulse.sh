#!/usr/bin/env bash
# Runs a command with a private PulseAudio server whose default sink is a null
# sink named test_sink (22050 Hz, mono), then stops the server.
#   with-pulse.sh <command> [args...]
# The command sees PULSE_SERVER and XDG_RUNTIME_DIR; what reaches the sink can be
# recorded with: parec -d test_sink.monitor --format=s16le --rate=22050 --channels=1
# Works as root (CI) and without a terminal; the server's own files stay in a
# fresh 0700 folder that is removed afterwards.
set -euo pipefail

if [ "$#" -eq 0 ]; then
  echo "usage: with-pulse.sh <command> [args...]" >&2
  exit 2
fi
for tool in pulseaudio pactl; do
  command -v "$tool" >/dev/null 2>&1 || { echo "with-pulse: $tool is not installed" >&2; exit 1; }
done

runtime=$(mktemp -d "${TMPDIR:-/tmp}/tessel-pulse.XXXXXX")
chmod 0700 "$runtime"
socket="$runtime/pulse.sock"
export XDG_RUNTIME_DIR="$runtime"
export PULSE_RUNTIME_PATH="$runtime/pulse"
export PULSE_STATE_PATH="$runtime/state"
export HOME="$runtime/home"
mkdir -p "$HOME"
export PULSE_SERVER="unix:$socket"
unset PULSE_SINK PULSE_SOURCE

stop_server() {
  # The server writes its pid file into its runtime path; kill only that process.
  local pidfile="$PULSE_RUNTIME_PATH/pid"
  if [ -s "$pidfile" ]; then
    local pid
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap stop_server EXIT

# As root pulseaudio warns that system mode is meant; --system=no keeps it a
# per-session server. No config file is read (-n), only the two modules.
pulseaudio -D -n --system=no --exit-idle-time=-1 --disallow-exit --log-target=stderr \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" \
  -L "module-null-sink sink_name=test_sink rate=22050 channels=1" 2>"$runtime/pulse.log" || {
  echo "with-pulse: pulseaudio did not start:" >&2
  cat "$runtime/pulse.log" >&2
  exit 1
}
for _ in $(seq 100); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.05
done
pactl set-default-sink test_sink

set +e
"$@"
status=$?
set -e
exit "$status"
