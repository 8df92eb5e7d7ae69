#!/usr/bin/env bash
# The figures `make bench` prints after the benchmarks, each beside its budget:
# peak memory of a rendered and of a headless village, the size of the
# installed game, and a frame-time graph of a two-minute run (PNG).
#
#   scripts/bench-extra.sh [BUILD_DIR]     (default: build; output in BUILD_DIR/bench/)
set -euo pipefail

BUILD=${1:-build}
OUT="$BUILD/bench"
GAME="$BUILD/marrowfell"
DT=0.0166667
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
mkdir -p "$OUT"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A data folder whose record is at level 3: a village with its zombies.
village_data() {
  local dir=$1
  mkdir -p "$dir"
  "$GAME" --headless --frames 2 --data-dir "$dir" >/dev/null 2>&1
  "$BUILD/marrowfell-save" dump "$dir/Marrowfell.dat" | sed -e 's/"level": 1,/"level": 3,/' >"$tmp/record.json"
  rm -f "$dir"/*
  "$BUILD/marrowfell-save" write "$tmp/record.json" "$dir/Marrowfell.dat"
}

# The peak resident set of a command, in KiB.
peak_kib() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M -o "$tmp/rss" "$@" >"$tmp/out" 2>&1 || { cat "$tmp/out" >&2; return 1; }
    tail -n 1 "$tmp/rss"
  else
    # Without GNU time: the high-water mark, read until the process ends.
    "$@" >"$tmp/out" 2>&1 &
    local pid=$! hwm=0 v
    while kill -0 "$pid" 2>/dev/null; do
      v=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
      [ -n "$v" ] && hwm=$v
      sleep 0.05
    done
    wait "$pid" || { cat "$tmp/out" >&2; return 1; }
    echo "$hwm"
  fi
}

# name, value, unit, budget: one line, "ok" or "OVER".
row() {
  awk -v n="$1" -v v="$2" -v u="$3" -v b="$4" \
    'BEGIN { printf "  %-44s %8.1f %-3s budget %5.0f %-3s %s\n", n, v, u, b, u, (v <= b ? "ok" : "OVER") }'
}

echo "memory and size (1 MB = 10^6 bytes):"
village_data "$tmp/rendered"
# The window host drawing every frame, on SDL's offscreen driver.
kib=$(SDL_VIDEODRIVER=offscreen peak_kib "$GAME" --frames 600 --fixed-dt $DT --data-dir "$tmp/rendered" --screen 1080x2340)
row "peak memory, rendered village 1080x2340" "$(awk -v k="$kib" 'BEGIN{print k*1024/1e6}')" MB 200
village_data "$tmp/headless"
kib=$(peak_kib "$GAME" --headless --frames 600 --fixed-dt $DT --data-dir "$tmp/headless" --screen 1080x2340)
row "peak memory, headless village" "$(awk -v k="$kib" 'BEGIN{print k*1024/1e6}')" MB 64

strip -o "$tmp/marrowfell" "$GAME"
bin=$(stat -c %s "$tmp/marrowfell")
assets=$(du -sb assets | cut -f1)
row "installed game: stripped binary + assets" "$(awk -v a="$bin" -v b="$assets" 'BEGIN{print (a+b)/1e6}')" MB 10
awk -v a="$bin" -v b="$assets" 'BEGIN { printf "    (binary %.2f MB, assets %.2f MB)\n", a/1e6, b/1e6 }'

# Two minutes of game time; the bot plays when the game has one.
echo "frame times, two minutes at 60 fps:"
if "$GAME" --help 2>/dev/null | grep -q -- '--bot'; then
  title="bot run, headless, from a fresh data folder"
  mkdir -p "$tmp/run"
  "$GAME" --bot --headless --frame-times "$OUT/frame-times.csv" --fixed-dt $DT --frames 7200 --data-dir "$tmp/run" \
    >"$OUT/frame-times.log" 2>&1
else
  title="headless village at level 3, standing"
  village_data "$tmp/run"
  "$GAME" --headless --frame-times "$OUT/frame-times.csv" --fixed-dt $DT --frames 7200 --data-dir "$tmp/run" \
    >"$OUT/frame-times.log" 2>&1
fi
"$BUILD/marrowfell-plot" "$OUT/frame-times.csv" "$OUT/frame-times.png" --title "$title" | sed 's/^/  /'
