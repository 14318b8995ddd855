#!/bin/bash
# A migration as a user meets it: the real program under its own Xvfb moves a root of drafts
# holding large media files to another file system (a disk root to /dev/shm, so every byte is
# copied), started by xdotool clicks on the tab and the button, while bench/window/PingProbe
# times how long the window takes to answer _NET_WM_PING. Prints the migration's wall time and
# the probe's figures. The clicks assume the window's default size (tab "迁移" at 222,17 and
# the button at 587,45).
#
# Usage: bench/migration_stall.sh BUILD_DIR WORK_DIR [DRAFTS] [SIZE_MB]
set -euo pipefail
BUILD=$(realpath "$1")
W=$2
DRAFTS=${3:-6}
SIZE_MB=${4:-600}
HERE=$(dirname "$(realpath "$0")")
TARGET=/dev/shm/vorlane-migration-stall
rm -rf "$W" "$TARGET"
mkdir -p "$W/prog" "$W/data/User Data/Config" "$TARGET"
cc -O2 -o "$W/PingProbe" "$HERE/window/PingProbe.c" -lX11
ROOT="$W/data/User Data/Projects/com.lveditor.draft"
"$BUILD/tools/vorlane-gen-draft" root "$ROOT" --drafts "$DRAFTS" --tracks 1 --segments 50 >/dev/null
for d in "$ROOT"/*/; do
    dd if=/dev/urandom of="$d/video.mp4" bs=1M count="$SIZE_MB" status=none
done
sync
cp "$BUILD/src/vorlane" "$W/prog/vorlane"
printf '[读取]\r\n锁定=假\r\n路径=%s\r\n模式=1\r\n[迁移]\r\n迁移目标=%s\r\n[赞助我]\r\n首次打开=假\r\n' \
    "$ROOT" "$TARGET" | iconv -f UTF-8 -t GBK >"$W/prog/config"
export DISPLAY=:${STALL_DISPLAY:-77}
Xvfb "$DISPLAY" -screen 0 1280x900x24 >/dev/null 2>&1 &
XVFB=$!
APP=
trap 'kill $APP $XVFB 2>/dev/null || true' EXIT
sleep 1
"$W/prog/vorlane" >"$W/app.log" 2>&1 &
APP=$!
WIN=
for _ in $(seq 100); do
    WIN=$(xdotool search --name "Vorlane ver" 2>/dev/null | head -1 || true)
    [ -n "$WIN" ] && break
    sleep 0.2
done
[ -n "$WIN" ] || { echo "no window"; exit 1; }
sleep 1
"$W/PingProbe" "$WIN" "$W/stop" >"$W/probe.log" &
PROBE=$!
sleep 1 # an idle second first: what the machine's load alone costs
xdotool mousemove --window "$WIN" 222 17 click 1
sleep 0.5
START=$(date +%s.%N)
xdotool mousemove --window "$WIN" 587 45 click 1
until iconv -f GBK -t UTF-8 "$W/prog/run.log" 2>/dev/null | grep -q "迁移结束"; do
    sleep 0.1
done
END=$(date +%s.%N)
sleep 0.5
touch "$W/stop"
wait $PROBE
echo "drafts moved: $(ls "$TARGET" | wc -l) of $DRAFTS, $(du -sh "$TARGET" | cut -f1)"
echo "migration: $(echo "$END - $START" | bc) s"
cat "$W/probe.log"
rm -rf "$TARGET"
