#!/usr/bin/env bash
# Closing the frame through the window manager ends the process with exit
# code 0 even while a modal dialog of the frame (About) is open.
set -u
bin="$1"
. "$(dirname "$0")/common.bash"

start_browser "$bin" "about:blank"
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
expect_clean_exit "while the dialog was open"
echo "PASS"
