#!/usr/bin/env bash
# With a home folder that cannot be made (one inside /proc, where not even
# root can create a folder), the browser still starts, says so in a message
# box, and runs on until it is closed.
set -u
bin="$1"
. "$(dirname "$0")/common.bash"

nohome=/proc/tarnel-no-home
HOME="$nohome" start_browser "$bin" "http://127.0.0.1:9/"

# The message box comes over the frame; both carry the program's name.
boxes=0
for _ in $(seq 1 300); do
  boxes=$(xdotool search --onlyvisible --name '^Tarnel浏览器$' 2>/dev/null | wc -l)
  [ "$boxes" -ge 2 ] && break
  kill -0 "$pid" 2>/dev/null || fail "the browser exited without its data folder"
  sleep 0.1
done
[ "$boxes" -ge 2 ] || fail "no message box said that nothing will be kept"
box=$(xdotool search --onlyvisible --name '^Tarnel浏览器$' | grep -vx "$id" | head -n 1)
# Enter on the box's button closes it; pressed again while the box has not
# taken the keys yet.
shown=2
for _ in $(seq 1 30); do
  timeout 5 xdotool windowactivate --sync "$box" >/dev/null 2>&1
  xdotool key --clearmodifiers Return
  for _ in $(seq 1 10); do
    shown=$(xdotool search --onlyvisible --name '^Tarnel浏览器$' 2>/dev/null | wc -l)
    [ "$shown" -eq 1 ] && break 2
    sleep 0.1
  done
done
[ "$shown" -eq 1 ] || fail "the message box did not close"
kill -0 "$pid" 2>/dev/null || fail "the browser ended with the message box"
[ -e "$nohome" ] && fail "a home folder was made"

close_with_alt_f4
expect_clean_exit "on Alt+F4"
echo "PASS"
