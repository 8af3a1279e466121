# Shared by the whole-program checks: start the browser with the given
# arguments and wait for its window. Sets pid and id; fail ends the check.
fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null; exit 1; }

start_browser() {
  "$@" &
  pid=$!
  id=""
  for _ in $(seq 1 150); do
    # Its own window: one of a browser just killed may not be gone yet.
    id=$(xdotool search --all --pid "$pid" --name '^Tarnel浏览器$' 2>/dev/null | head -n 1)
    [ -n "$id" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the browser exited during start-up"
    sleep 0.1
  done
  [ -n "$id" ] || fail "no window titled Tarnel浏览器"
}

# Closes the browser's window with Alt+F4 once the window manager has made it
# the active window, so that the keys cannot reach another one.
close_with_alt_f4() {
  for _ in $(seq 1 100); do
    timeout 5 xdotool windowactivate --sync "$id" >/dev/null 2>&1
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$id" ] && break
    sleep 0.1
  done
  xdotool key --clearmodifiers alt+F4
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

# A loopback web server for the check's pages, serving the folder $1. Sets
# server (its pid), port and served (its request log).
start_server() {
  served=$(mktemp -p "$HOME")
  python3 -u -m http.server --bind 127.0.0.1 --directory "$1" 0 >"$served.out" 2>"$served" &
  server=$!
  port=""
  for _ in $(seq 1 100); do
    port=$(grep -o 'port [0-9]*' "$served.out" 2>/dev/null | cut -d' ' -f2)
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || fail "the loopback server did not start"
}

# Waits until the server was asked for the path $1.
wait_for_request() {
  for _ in $(seq 1 300); do
    grep -q "\"GET $1 " "$served" && return 0
    sleep 0.1
  done
  fail "nobody asked for $1"
}

# The number of main windows of the browser.
main_windows() {
  xdotool search --name '^Tarnel浏览器$' 2>/dev/null | wc -l
}
