#!/usr/bin/env bash
# Closing the frame through the window manager ends the process with exit
# code 0 even while a modal dialog of the frame (About) is open.
set -u
bin="$1"
fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null; exit 1; }

"$bin" "about:blank" &
pid=$!
id=""
for _ in $(seq 1 150); do
  id=$(xdotool search --name '^Tarnel浏览器$' 2>/dev/null | head -n 1)
  [ -n "$id" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the browser exited during start-up"
  sleep 0.1
done
[ -n "$id" ] || fail "no window titled Tarnel浏览器"
sleep 1
# The main menu button is at the left of the caption row; its last item is About.
xdotool windowactivate --sync "$id" mousemove --window "$id" 40 12 click 1
sleep 0.8
xdotool key Up Return
for _ in $(seq 1 50); do
  [ "$(xdotool search --name '^Tarnel浏览器$' 2>/dev/null | wc -l)" -ge 2 ] && break
  sleep 0.1
done
[ "$(xdotool search --name '^Tarnel浏览器$' 2>/dev/null | wc -l)" -ge 2 ] || fail "the About dialog did not open"

wmctrl -i -c "$(printf '0x%08x' "$id")"
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the browser did not end while the dialog was open"
wait "$pid"
rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
echo "PASS"
