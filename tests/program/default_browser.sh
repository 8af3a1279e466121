#!/usr/bin/env bash
# On a desktop where another browser is the default, the prompt appears once
# after start-up; "是(&Y)" makes the browser the default as the desktop's
# own tools see it, and a link opened elsewhere becomes a page of the running
# browser.
set -u
bin="$1"
. "$(dirname "$0")/common.bash"

apps="$XDG_DATA_HOME/applications"
mkdir -p "$apps"
printf '[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %%u\n' > "$apps/other.desktop"
{
  echo '# 用户的默认程序'
  echo '[Default Applications]'
  for t in text/html application/xhtml+xml multipart/related application/x-mimearchive \
           x-scheme-handler/http x-scheme-handler/https x-scheme-handler/ftp image/png; do
    echo "$t=other.desktop;"
  done
} > "$XDG_CONFIG_HOME/mimeapps.list"
[ "$(xdg-settings get default-web-browser)" = other.desktop ] || fail "the other browser is not the default"
# The wrapper turned the prompt off for every other check.
printf '[TOOLS]\nSETDEFWND=0\n' > "$HOME/Documents/tarnel/config.ini"

pages=$(mktemp -d -p "$HOME")
echo "<html><head><title>linked</title></head><body>linked</body></html>" > "$pages/linked.html"
start_server "$pages"
trap 'kill $server 2>/dev/null' EXIT

start_browser "$bin" "http://127.0.0.1:9/"
prompt=""
for _ in $(seq 1 300); do
  prompt=$(xdotool search --name '^默认浏览器$' 2>/dev/null | head -n 1)
  [ -n "$prompt" ] && break
  sleep 0.1
done
[ -n "$prompt" ] || fail "the prompt did not appear"
xdotool windowactivate --sync "$prompt" >/dev/null 2>&1
xdotool key --clearmodifiers alt+y
for _ in $(seq 1 100); do
  [ -z "$(xdotool search --name '^默认浏览器$' 2>/dev/null)" ] && break
  sleep 0.1
done
[ -z "$(xdotool search --name '^默认浏览器$' 2>/dev/null)" ] || fail "the prompt stayed open"

[ "$(xdg-settings get default-web-browser)" = tarnel.desktop ] || fail "xdg-settings disagrees"
[ "$(xdg-mime query default x-scheme-handler/https)" = tarnel.desktop ] || fail "xdg-mime disagrees"
gio mime x-scheme-handler/http | head -n 1 | grep -q 'tarnel.desktop' || fail "gio disagrees"
grep -q '^# 用户的默认程序$' "$XDG_CONFIG_HOME/mimeapps.list" || fail "the comment was lost"
grep -q '^image/png=other.desktop;$' "$XDG_CONFIG_HOME/mimeapps.list" || fail "a foreign key changed"

timeout 30 xdg-open "http://127.0.0.1:$port/linked.html" || fail "xdg-open failed"
wait_for_request /linked.html
[ "$(main_windows)" -eq 1 ] || fail "the link started a second browser"
kill -0 "$pid" 2>/dev/null || fail "the running browser ended"

close_with_alt_f4
expect_clean_exit "on Alt+F4"
echo "PASS"
