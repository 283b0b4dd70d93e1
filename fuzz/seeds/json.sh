#!/usr/bin/env bash
# Writes small seed documents for the JSON fuzzer into the folder given as $1.
set -euo pipefail
out="${1:?usage: json.sh <folder>}"
mkdir -p "$out"
printf '{"LastUpdate":"20230501","FileInfo":{"ProductVersion":"1.5"},"DownloadSize":4294967295}' >"$out/update.json"
printf '[1,2.50,-0,1e400,"x",true,false,null,[],{}]' >"$out/array.json"
printf ' {"a":"\\u00e9\\ud83d\\ude00\\u0000","b":"12:30","c":"2023-11-14T17:13:20\\u221205:00"}\n' >"$out/escapes.json"
printf '{"d":"Mon 1 May 2023 12:30:00","e":1700000000.5,"f":"1,5","g":"TWFueSE="}' >"$out/dates.json"
printf '{"n":{"n":{"n":[[[{"n":[]}]]]}},"n":0}' >"$out/nested.json"
printf '{"x":"\xc3\xa9\xff"}' >"$out/bad_utf8.json"
