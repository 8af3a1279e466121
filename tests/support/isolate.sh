#!/usr/bin/env bash
# Runs a test command in a private environment: a fresh HOME and XDG folders,
# a registry store seeded with loopback addresses, and with --display an X
# server of its own (plus openbox with --wm). Nothing reaches another host.
set -u
display=0
wm=0
while [ $# -gt 0 ]; do
  case "$1" in
    --display) display=1; shift ;;
    --wm) display=1; wm=1; shift ;;
    *) break ;;
  esac
done
for a in "$@"; do
  # Listing the tests needs neither a display nor a private home.
  if [ "$a" = "--gtest_list_tests" ]; then exec "$@"; fi
done

root=$(mktemp -d "${TMPDIR:-/tmp}/tarnel-test.XXXXXX")
trap 'rm -rf "$root"' EXIT
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
       XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/run" XDG_STATE_HOME="$root/state"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/tarnel" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
chmod 0700 "$XDG_CONFIG_HOME/tarnel"
# Port 9 (discard) on loopback refuses at once: a test that forgets to start
# its own server fails fast instead of reaching the internet.
cat > "$XDG_CONFIG_HOME/tarnel/registry.ini" <<'INI'
[HKEY_CURRENT_USER\Software\tarnel\Settings]
HomePage=http://127.0.0.1:9/
GoogleHost=127.0.0.1:9
BaiduHost=127.0.0.1:9
TaobaoHost=127.0.0.1:9
UpdateBaseUrl=http://127.0.0.1:9/update/
INI
# xdg-settings asks BROWSER before the desktop's associations.
unset BROWSER
export no_proxy=127.0.0.1,localhost NO_PROXY=127.0.0.1,localhost
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
export GTK_A11Y=none NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export TARNEL_TEST_ROOT="$root"

if [ $display -eq 0 ]; then
  unset DISPLAY WAYLAND_DISPLAY
  "$@"
  exit $?
fi
export GDK_BACKEND=x11
unset WAYLAND_DISPLAY
# A main window offers to become the default browser 5 s after it opens;
# only the prompt's own tests want that, and they write 0 here themselves.
mkdir -p "$HOME/Documents/tarnel"
printf '[TOOLS]\nSETDEFWND=1\n' > "$HOME/Documents/tarnel/config.ini"
# No auto-repeat (-r): on a busy machine a synthetic key can stay down past
# the repeat delay, and a repeated Ctrl+N or Ctrl+W opens or closes a second
# tab behind the test's back.
if [ $wm -eq 1 ]; then
  # The test starts once openbox manages the screen (it then names itself on
  # the root window, which wmctrl -m reads), so no window is mapped before a
  # window manager can place it.
  exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp -r" bash -c '
    openbox --sm-disable >/dev/null 2>&1 & wm=$!
    for _ in $(seq 1 400); do
      wmctrl -m >/dev/null 2>&1 && break
      kill -0 $wm 2>/dev/null || break
      sleep 0.025
    done
    if ! wmctrl -m >/dev/null 2>&1; then
      echo "isolate.sh: the window manager did not start" >&2
      kill $wm 2>/dev/null
      exit 1
    fi
    "$@"; rc=$?; kill $wm 2>/dev/null; exit $rc' _ "$@"
fi
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp -r" "$@"
