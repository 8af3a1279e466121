#!/usr/bin/env bash
# One browser per profile whatever runtime folder a start sees: a start of
# another login session (its own XDG_RUNTIME_DIR, so its own socket) finds
# the profile's lock and hands its addresses to the running browser, which
# opens them, and exits 0. When that browser cannot be reached, the start
# refuses to run on the profile with a message, its exit status not 0, and
# nothing of the profile is written.
set -u
bin="$1"
. "$(dirname "$0")/common.bash"

pages=$(mktemp -d -p "$HOME")
for p in first second third fourth; do
  echo "<html><head><title>$p</title></head><body>$p</body></html>" > "$pages/$p.html"
done
start_server "$pages"
trap 'kill $server 2>/dev/null' EXIT

start_browser "$bin" "http://127.0.0.1:$port/first.html"
wait_for_request /first.html

other_runtime=$(mktemp -d -p "$HOME")
chmod 0700 "$other_runtime"
XDG_RUNTIME_DIR="$other_runtime" timeout 30 "$bin" "http://127.0.0.1:$port/second.html" \
  "http://127.0.0.1:$port/third.html" || fail "the start of another session did not hand over (exit $?)"
wait_for_request /second.html
wait_for_request /third.html
[ "$(main_windows)" -eq 1 ] || fail "a second main window opened"
kill -0 "$pid" 2>/dev/null || fail "the running browser ended"
# Its own socket is gone with it, so the next start of that session finds
# the lock again instead of a socket nobody answers.
[ -z "$(ls -A "$other_runtime" | grep -v '\.lock$')" ] || fail "the start left: $(ls -A "$other_runtime")"

# The running browser's socket removed: it cannot be reached any more. A
# start without a display says so on its error output.
rm -f "$XDG_RUNTIME_DIR"/tarnel-*.socket
out=$(DISPLAY= timeout 30 "$bin" "http://127.0.0.1:$port/fourth.html" 2>&1)
rc=$?
[ "$rc" -ne 0 ] || fail "a start that could not hand over ran on the profile (exit 0)"
[ "$rc" -ne 124 ] || fail "the refused start did not end"
echo "$out" | grep -q '另一个 Tarnel浏览器正在使用这个用户资料' || fail "no message on the error output: $out"
echo "$out" | grep -q -e "资料文件夹：$HOME/Documents/tarnel" -e "资料文件夹：$XDG_CONFIG_HOME/tarnel" \
  || fail "the message does not name the profile: $out"
grep -q 'GET /fourth.html ' "$served" && fail "the refused start opened its address"

# With a display, the message is a box, and the start ends once it is closed.
"$bin" "http://127.0.0.1:$port/fourth.html" 2>/dev/null &
refused=$!
box=""
for _ in $(seq 1 300); do
  box=$(xdotool search --all --onlyvisible --pid "$refused" --name '^Tarnel浏览器$' 2>/dev/null | head -n 1)
  [ -n "$box" ] && break
  kill -0 "$refused" 2>/dev/null || fail "the refused start ended without its message box"
  sleep 0.1
done
[ -n "$box" ] || fail "no message box"
[ "$(xdotool search --all --onlyvisible --pid "$refused" --name . 2>/dev/null | wc -l)" -eq 1 ] \
  || fail "the refused start showed more than its box"
for _ in $(seq 1 30); do
  timeout 5 xdotool windowactivate --sync "$box" >/dev/null 2>&1
  xdotool key --clearmodifiers Return
  for _ in $(seq 1 10); do
    kill -0 "$refused" 2>/dev/null || break 2
    sleep 0.1
  done
done
kill -0 "$refused" 2>/dev/null && fail "the refused start did not end with its box"
wait "$refused"
[ $? -ne 0 ] || fail "the refused start ended with exit status 0"
grep -q 'GET /fourth.html ' "$served" && fail "the refused start opened its address"
kill -0 "$pid" 2>/dev/null || fail "the running browser ended"

# Killed, the browser leaves its lock file but not its lock: the next start
# runs on the profile.
kill -9 "$pid"
wait "$pid" 2>/dev/null
start_browser "$bin" "http://127.0.0.1:$port/first.html"
close_with_alt_f4
expect_clean_exit "on Alt+F4"
echo "PASS"
