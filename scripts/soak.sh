#!/usr/bin/env bash
# The long run: the bot plays from a fresh data folder, headless, for an hour of
# game time (levels 1 to 16 and round again), while the game's resident memory
# is sampled into a CSV. It passes when memory stays flat after the first part
# of the run and the log has no error line.
#
#   scripts/soak.sh [MINUTES_OF_GAME_TIME] [BUILD_DIR]   (default: 60, build)
#   SOAK_INTERVAL=S   seconds of wall time between samples (default 0.1)
#
# Output in BUILD_DIR/soak/: memory.csv (wall_s,rss_kib), game.log.
set -euo pipefail

MINUTES=${1:-60}
BUILD=${2:-build}
INTERVAL=${SOAK_INTERVAL:-0.1}
GAME="$BUILD/marrowfell"
OUT="$BUILD/soak"
DT=0.0166667
FRAMES=$((MINUTES * 3600))
# Headless: no sound card is needed, and the sound library's own complaints stay out of the log.
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}

rm -rf "$OUT"
mkdir -p "$OUT/data"

args=(--headless --fixed-dt "$DT" --frames "$FRAMES" --data-dir "$OUT/data")
if "$GAME" --help 2>/dev/null | grep -q -- '--bot'; then
  args=(--bot "${args[@]}")
  what="the bot"
else
  # Without the bot the developer key N completes a level every 10 s of game
  # time: the levels still load, build and unload one after another.
  awk -v n=$((MINUTES * 6)) 'BEGIN { printf "["; for (i = 0; i < n; ++i)
    printf "%s{\"t\": %d, \"type\": \"key_press\", \"key\": \"N\"}", (i ? "," : ""), 5 + 10 * i; print "]" }' \
    >"$OUT/timeline.json"
  args+=(--input "$OUT/timeline.json")
  what="no bot in this build: the N key completes a level every 10 s"
fi
echo "soak: $MINUTES min of game time ($FRAMES frames), $what; samples every ${INTERVAL} s"

start=$(date +%s.%N)
"$GAME" "${args[@]}" >"$OUT/game.log" 2>&1 &
pid=$!
echo "wall_s,rss_kib" >"$OUT/memory.csv"
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$rss" ] && echo "$(awk -v s="$start" -v n="$(date +%s.%N)" 'BEGIN{printf "%.1f", n-s}'),$rss" >>"$OUT/memory.csv"
  sleep "$INTERVAL"
done
code=0
wait "$pid" || code=$?

# Flat: the highest sample of the second half of the run is within 2 MiB (or
# 2 %) of the highest of the first half, which holds the start-up and the first
# round of levels.
verdict=$(awk -F, 'NR > 1 { t[n] = $1; r[n++] = $2 }
  END {
    if (n < 4) { print "too few samples (" n "): run longer or lower SOAK_INTERVAL"; exit }
    h = int(n / 2); a = 0; b = 0
    for (i = 0; i < h; ++i) if (r[i] > a) a = r[i]
    for (i = h; i < n; ++i) if (r[i] > b) b = r[i]
    slack = a * 0.02 > 2048 ? a * 0.02 : 2048
    printf "%d samples over %.0f s; first half peak %.1f MiB, second half peak %.1f MiB, last %.1f MiB: %s\n",
      n, t[n - 1], a / 1024, b / 1024, r[n - 1] / 1024, (b - a <= slack ? "flat" : "GROWING")
  }' "$OUT/memory.csv")
errors=$(grep -ci 'error' "$OUT/game.log" || true)

echo "  memory: $verdict"
echo "  log: $errors error line(s) in $(wc -l <"$OUT/game.log") ($OUT/game.log)"
grep -i 'error' "$OUT/game.log" | head -n 5 | sed 's/^/    /' || true
echo "  exit code: $code; samples in $OUT/memory.csv"
[[ $code -eq 0 && $errors -eq 0 && $verdict == *": flat" ]]
