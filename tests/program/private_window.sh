#!/usr/bin/env bash
# A private window: `tarnel --private` runs beside the browser of the same
# profile without handing it anything, and a page visited in it (with a
# cookie, local storage, a site icon, a typed address, a history visit)
# leaves no file changed in the data, cache and config folders, nor do
# its history page and its history search.
set -u
bin="$1"
. "$(dirname "$0")/common.bash"

pages=$(mktemp -d -p "$HOME")
echo "<html><head><title>first</title></head><body>first</body></html>" > "$pages/first.html"
cat > "$pages/private.html" <<'HTML'
<html><head><title>private</title><link rel="icon" href="/favicon.ico"></head><body>
<script>document.cookie = "kept=no; max-age=99999"; localStorage.setItem("kept", "no");
fetch("/seen-by-script");</script></body></html>
HTML
printf 'GIF89a' > "$pages/favicon.ico"
start_server "$pages"
trap 'kill $server 2>/dev/null; kill $normal 2>/dev/null' EXIT
lists=$(mktemp -d -p "$HOME")
printf '/never/*\n##.ad\n' > "$lists/easylist.txt"
export TARNEL_FILTER_LISTS="$lists"

# The normal browser makes the profile, then runs on.
start_browser "$bin" "http://127.0.0.1:$port/first.html"
normal=$pid
normal_id=$id
wait_for_request /first.html
sleep 1

# Beside it, a private window of its own: a process that stays, with its own
# window, while the normal browser keeps its one window.
start_browser "$bin" --private "http://127.0.0.1:$port/private.html"
wait_for_request /seen-by-script
kill -0 "$pid" 2>/dev/null || fail "the private window ended: it handed its address over"
[ "$(xdotool search --all --pid "$normal" --name '^Tarnel浏览器$' | wc -l)" -eq 1 ] ||
  fail "the normal browser opened another window"
close_with_alt_f4
expect_clean_exit "on Alt+F4 in the private window"
pid=$normal
id=$normal_id
close_with_alt_f4
expect_clean_exit "on Alt+F4 in the normal browser"

# Every file of the profile, with its size and time.
snapshot() {
  for d in "$HOME/Documents" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"; do
    [ -d "$d" ] && find "$d" -path "$d/fontconfig" -prune -o -printf '%p %s %T@\n'
  done | sort
}
before=$(snapshot)
: > "$served"
start_browser "$bin" --private "http://127.0.0.1:$port/private.html"
wait_for_request /seen-by-script
wait_for_request /private.html
# The history page (Ctrl+H) is written for the private window alone, never
# over the profile's, which is the normal browser's.
for _ in $(seq 1 30); do
  timeout 5 xdotool windowactivate --sync "$id" >/dev/null 2>&1
  xdotool key --clearmodifiers ctrl+h
  for _ in $(seq 1 20); do
    own=$(ls "$XDG_RUNTIME_DIR"/tarnel-private-*/history.html 2>/dev/null | head -n 1)
    [ -n "$own" ] && break 2
    sleep 0.1
  done
done
[ -n "$own" ] || fail "Ctrl+H showed no history page of the private window's own"
# So is the history search's page (Ctrl+Shift+H).
for _ in $(seq 1 30); do
  timeout 5 xdotool windowactivate --sync "$id" >/dev/null 2>&1
  xdotool key --clearmodifiers ctrl+shift+h
  for _ in $(seq 1 20); do
    search=$(ls "$XDG_RUNTIME_DIR"/tarnel-private-*/historysearch.html 2>/dev/null | head -n 1)
    [ -n "$search" ] && break 2
    sleep 0.1
  done
done
[ -n "$search" ] || fail "Ctrl+Shift+H showed no history search page of the private window's own"
close_with_alt_f4
expect_clean_exit "on Alt+F4 in the private window"
after=$(snapshot)
changed=$(diff <(echo "$before") <(echo "$after"))
[ -z "$changed" ] || fail "the private window left files behind: $changed"
ls "$XDG_RUNTIME_DIR" | grep -q tarnel-private && fail "the private filter folder was left"
echo "PASS"
