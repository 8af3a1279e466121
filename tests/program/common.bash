# Shared by the whole-program checks: start the browser with the given
# arguments and wait for its window. Sets pid and id; fail ends the check.
fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null; exit 1; }

start_browser() {
  "$@" &
  pid=$!
  id=""
  for _ in $(seq 1 150); do
    id=$(xdotool search --name '^Tarnel浏览器$' 2>/dev/null | head -n 1)
    [ -n "$id" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the browser exited during start-up"
    sleep 0.1
  done
  [ -n "$id" ] || fail "no window titled Tarnel浏览器"
}

# Waits for the browser to end and expects exit code 0.
expect_clean_exit() {
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the browser did not end: $1"
  wait "$pid"
  local rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
}
