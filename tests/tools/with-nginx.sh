#!/usr/bin/env bash
# Runs a command beside a private nginx that serves a folder over HTTPS on
# 127.0.0.1, with Tessel's update locations (scripts/nginx-update-server.conf),
# then stops the server.
#   with-nginx.sh <folder> <command> [args...]
# The command sees TESSEL_TEST_HTTPS_PORT (a free port), TESSEL_TEST_CA_FILE
# (the throwaway CA that signed the server's certificate, for 127.0.0.1 and
# localhost) and TESSEL_TEST_CERT_DIR (make-test-ca.sh's folder). Nothing of
# the system's nginx is used: configuration, logs, pid file and temporary
# files live in a fresh folder that is removed afterwards, so this works as
# root and beside other runs.
set -euo pipefail

if [ "$#" -lt 2 ]; then
  echo "usage: with-nginx.sh <folder> <command> [args...]" >&2
  exit 2
fi
root=$(cd "$1" && pwd)
shift
tools=$(cd "$(dirname "$0")" && pwd)
snippet="$tools/../../scripts/nginx-update-server.conf"
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx" ] || { echo "with-nginx: nginx is not installed (nginx-light)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-nginx.XXXXXX")
nginx_pid=""
stop_nginx() {
  if [ -n "$nginx_pid" ]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=""
  fi
}
trap 'stop_nginx; rm -rf "$work"' EXIT
trap 'exit 143' TERM INT HUP

bash "$tools/make-test-ca.sh" "$work/ca"
mkdir -p "$work/temp" "$work/logs"
# A token only this server knows tells its answer from another server's on
# the same port.
token=$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')
# As root the workers would become "nobody", who cannot read a private folder.
user_line=""
[ "$(id -u)" -ne 0 ] || user_line="user root root;"

write_config() { # port
  cat >"$work/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx.pid;
lock_file $work/nginx.lock;
error_log $work/logs/error.log;
$user_line
events { worker_connections 64; }
http {
  access_log off;
  default_type application/octet-stream;
  client_body_temp_path $work/temp/body;
  proxy_temp_path $work/temp/proxy;
  fastcgi_temp_path $work/temp/fastcgi;
  uwsgi_temp_path $work/temp/uwsgi;
  scgi_temp_path $work/temp/scgi;
  server {
    listen 127.0.0.1:$1 ssl;
    server_name localhost;
    ssl_certificate $work/ca/server.pem;
    ssl_certificate_key $work/ca/server.key;
    root $root;
    location = /.tessel-probe { return 200 "$token"; }
    include $snippet;
  }
}
CONF
}

probe() { # port -> the probe's answer body, empty when none
  printf 'GET /.tessel-probe HTTP/1.0\r\nHost: localhost\r\n\r\n' |
    timeout 5 openssl s_client -quiet -ign_eof -connect "127.0.0.1:$1" 2>/dev/null | tail -n 1 || true
}

# Ports below the kernel's ephemeral range, tried at random until one is free.
# Sets port and nginx_pid.
start_nginx() {
  for _ in $(seq 20); do
    port=$((20000 + RANDOM % 12000))
    write_config "$port"
    : >"$work/logs/error.log"
    "$nginx" -p "$work" -c "$work/nginx.conf" -e "$work/logs/error.log" </dev/null >/dev/null 2>&1 &
    nginx_pid=$!
    for _ in $(seq 200); do
      if grep -q "Address already in use" "$work/logs/error.log"; then break; fi
      if ! kill -0 "$nginx_pid" 2>/dev/null; then
        echo "with-nginx: nginx did not start:" >&2
        cat "$work/logs/error.log" >&2
        exit 1
      fi
      if [ "$(probe "$port")" = "$token" ]; then return; fi
      sleep 0.05
    done
    stop_nginx
  done
  echo "with-nginx: no free port found" >&2
  exit 1
}

port=""
start_nginx
export TESSEL_TEST_HTTPS_PORT="$port"
export TESSEL_TEST_CA_FILE="$work/ca/ca.pem"
export TESSEL_TEST_CERT_DIR="$work/ca"

set +e
"$@"
status=$?
set -e
exit "$status"
