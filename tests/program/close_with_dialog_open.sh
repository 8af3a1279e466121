#!/usr/bin/env bash
# Closing the frame through the window manager ends the process with exit
# code 0 even while a modal dialog of the frame (About) is open.
set -u
bin="$1"
. "$(dirname "$0")/common.bash"

# The number of windows the browser shows.
shown() { xdotool search --onlyvisible --pid "$pid" --name '' 2>/dev/null | wc -l; }

start_browser "$bin" "about:blank"
# The main menu button is at the left of the caption row; About is the last
# of the frame's own items, followed by the page's group of three (encoding,
# simplified and traditional, the page's QR code) and the browser's own
# group of two (a private window, and blocking on the site, which is disabled
# on about:blank and so passed over). The click is repeated when no menu
# shows within five seconds, since
# the frame takes input only once it is mapped and laid out.
before=$(shown)
opened=0
for _ in $(seq 1 10); do
  xdotool windowactivate --sync "$id" mousemove --window "$id" 40 12 click 1
  for _ in $(seq 1 50); do
    [ "$(shown)" -gt "$before" ] && { opened=1; break 2; }
    sleep 0.1
  done
done
[ $opened -eq 1 ] || fail "the main menu did not open"
xdotool key Up Up Up Up Up Up Up Up Up Up Return
for _ in $(seq 1 50); do
  [ "$(xdotool search --name '^Tarnel浏览器$' 2>/dev/null | wc -l)" -ge 2 ] && break
  sleep 0.1
done
[ "$(xdotool search --name '^Tarnel浏览器$' 2>/dev/null | wc -l)" -ge 2 ] || fail "the About dialog did not open"

wmctrl -i -c "$(printf '0x%08x' "$id")"
expect_clean_exit "while the dialog was open"
echo "PASS"
