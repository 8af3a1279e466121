#!/usr/bin/env bash
# One browser per profile: a later start hands its addresses to the running
# browser, which opens them as pages of its window, and exits 0. Help and
# version are answered without it; a browser that was killed leaves nothing
# that stops the next start.
set -u
bin="$1"
. "$(dirname "$0")/common.bash"

pages=$(mktemp -d -p "$HOME")
for p in first second third home; do
  echo "<html><head><title>$p</title></head><body>$p</body></html>" > "$pages/$p.html"
done
start_server "$pages"
trap 'kill $server 2>/dev/null' EXIT
sed -i "s|^HomePage=.*|HomePage=http://127.0.0.1:$port/home.html|" \
  "$XDG_CONFIG_HOME/tarnel/registry.ini"

start_browser "$bin" "http://127.0.0.1:$port/first.html"
wait_for_request /first.html

out=$("$bin" --version) || fail "--version failed"
echo "$out" | grep -q '^Tarnel浏览器 [0-9]' || fail "--version printed: $out"
out=$("$bin" --help) || fail "--help failed"
echo "$out" | grep -q -- '--make-default' || fail "--help printed: $out"

timeout 30 "$bin" "http://127.0.0.1:$port/second.html" "http://127.0.0.1:$port/third.html" \
  || fail "the second start did not hand over (exit $?)"
wait_for_request /second.html
wait_for_request /third.html
[ "$(main_windows)" -eq 1 ] || fail "a second main window opened"
kill -0 "$pid" 2>/dev/null || fail "the running browser ended"
# Help and version came first: had they been handed over, the home page
# would have opened before the pages above.
grep -q 'GET /home.html ' "$served" && fail "--help or --version reached the running browser"

# Killed, the browser leaves its socket; the next start takes it over.
kill -9 "$pid"
wait "$pid" 2>/dev/null
start_browser "$bin" "http://127.0.0.1:$port/first.html"
close_with_alt_f4
expect_clean_exit "on Alt+F4"
echo "PASS"
