#!/usr/bin/env bash
# Runs a test command in a private environment: a fresh HOME and XDG folders,
# a registry store seeded with loopback addresses, and with --display an X
# server of its own (plus openbox with --wm, and with --ime the fcitx5 input
# method with its pinyin engine on a private session bus, switched on in
# every box). Nothing reaches another host.
# It ends with the command's exit code.
set -u
display=0
wm=0
ime=0
while [ $# -gt 0 ]; do
  case "$1" in
    --display) display=1; shift ;;
    --wm) display=1; wm=1; shift ;;
    --ime) display=1; wm=1; ime=1; shift ;;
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
# A test that asks for them records whole allocation stacks, for a
# suppression that names a frame the fast unwinder never reaches.
if [ -n "${TARNEL_WHOLE_STACKS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"
fi
export TARNEL_TEST_ROOT="$root"
# The engine would compile the program's two filter lists (seconds of work)
# in every test; a test that blocks brings lists of its own, and one that
# wants the program's lists unsets this. ("-" names no folder.)
export TARNEL_FILTER_LISTS="${TARNEL_FILTER_LISTS:--}"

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

# Xvfb picks a free display itself and writes its number once it takes
# connections: display numbers chosen beforehand collide between tests that
# start at the same moment. No auto-repeat (-r): on a busy machine a
# synthetic key can stay down past the repeat delay, and a repeated Ctrl+N
# or Ctrl+W opens or closes a second tab behind the test's back. No reset
# (-noreset): a server resets when its last client leaves, and a connection
# made meanwhile (openbox's, right after a wmctrl check) is refused.
helpers=()
cleanup() {
  for ((i = ${#helpers[@]} - 1; i >= 0; i--)); do kill "${helpers[i]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -r -noreset 3>"$root/display" 2>"$root/xvfb.log" &
helpers+=($!)
# Waits up to 30 seconds for `check`, giving up early when process $2 ends.
wait_for() {
  for _ in $(seq 1 1200); do
    eval "$1" && return 0
    kill -0 "$2" 2>/dev/null || break
    sleep 0.025
  done
  eval "$1"
}
if ! wait_for 'grep -q "^[0-9][0-9]*$" "$root/display"' "${helpers[0]}"; then
  echo "isolate.sh: Xvfb did not start" >&2
  cat "$root/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(cat "$root/display")"
if [ $wm -eq 1 ]; then
  # The test starts once openbox manages the screen (it then names itself on
  # the root window, which wmctrl -m reads), so no window is mapped before a
  # window manager can place it.
  openbox --sm-disable >"$root/openbox.log" 2>&1 &
  helpers+=($!)
  if ! wait_for 'wmctrl -m >/dev/null 2>&1' "${helpers[1]}"; then
    echo "isolate.sh: openbox did not start" >&2
    cat "$root/openbox.log" >&2
    exit 1
  fi
fi
if [ $ime -eq 1 ]; then
  # Pinyin is on in every new input context, and its cloud look-ups are off
  # (they would reach the internet): what is typed turns into characters
  # from the local dictionary only.
  mkdir -p "$XDG_CONFIG_HOME/fcitx5/conf"
  cat > "$XDG_CONFIG_HOME/fcitx5/profile" <<'PROFILE'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[GroupOrder]
0=Default
PROFILE
  printf '[Behavior]\nActiveByDefault=True\n' > "$XDG_CONFIG_HOME/fcitx5/config"
  printf 'CloudPinyinEnabled=False\n' > "$XDG_CONFIG_HOME/fcitx5/conf/pinyin.conf"
  dbus-daemon --session --nofork --print-address=4 4>"$root/bus" >/dev/null 2>&1 &
  helpers+=($!)
  if ! wait_for 'grep -q "^unix:" "$root/bus"' "${helpers[-1]}"; then
    echo "isolate.sh: the session bus did not start" >&2
    exit 1
  fi
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$root/bus")
  export DBUS_SESSION_BUS_ADDRESS
  fcitx5 --disable=cloudpinyin,notificationitem,kimpanel,wayland,waylandim \
    >"$root/fcitx5.log" 2>&1 &
  helpers+=($!)
  if ! wait_for 'fcitx5-remote >/dev/null 2>&1' "${helpers[-1]}"; then
    echo "isolate.sh: fcitx5 did not start" >&2
    cat "$root/fcitx5.log" >&2
    exit 1
  fi
  export GTK_IM_MODULE=fcitx XMODIFIERS=@im=fcitx
  # The input method's module allocates through GLib, where the sanitizer's
  # fast unwinder ends a stack and so cannot tell its allocations from ours:
  # whole stacks are recorded instead.
  export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"
fi
"$@"
