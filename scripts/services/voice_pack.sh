#!/usr/bin/env bash
# Records one presenter's voice pack for the Tambola server: an MP3 call for every number
# 1-90, spoken by Debian's speech synthesiser (espeak-ng) and encoded with lame.
# usage: voice_pack.sh OUT_DIR VOICE    (VOICE: an espeak-ng voice, e.g. en-gb+Annie)
# Files appear as OUT_DIR/<n>.mp3, each written whole (temp file, then rename).
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 OUT_DIR VOICE" >&2; exit 2; }
out=$1
voice=$2
for tool in espeak-ng lame; do
  command -v "$tool" >/dev/null || { echo "voice pack: $tool is not installed" >&2; exit 1; }
done
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The housie habit: two-digit numbers are called digit by digit, then whole.
call_text() {
  local n=$1
  if [ "$n" -lt 10 ]; then
    echo "Single number, $n."
  else
    echo "${n:0:1} and ${n:1:1}, $n."
  fi
}

record() {
  local n=$1
  espeak-ng -v "$voice" -s 135 -w "$work/$n.wav" "$(call_text "$n")"
  lame --quiet -m m -b 48 "$work/$n.wav" "$work/$n.mp3"
  mv "$work/$n.mp3" "$out/$n.mp3"
}

for n in $(seq 1 90); do
  record "$n"
  if [ $((n % 15)) -eq 0 ]; then echo "voice pack $voice: $n/90"; fi
done
