#!/usr/bin/env bash
# Installs the build into a prefix whose name has a space, as `cmake --install`
# does for a person, and checks what a desktop needs of it: the program and
# its command line, the desktop entry, the icons, the AppStream metainfo and
# the manual page.
# Usage: check_install.sh <build folder>
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix="$root/pre fix"
cmake --install "$build" --prefix "$prefix" >/dev/null

bin="$prefix/bin/tarnel"
entry="$prefix/share/applications/tarnel.desktop"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

desktop-file-validate "$entry" || fail "desktop-file-validate"
# The entry starts the installed program, quoted for the space.
grep -qxF "Exec=\"$bin\" %u" "$entry" || fail "Exec line: $(grep ^Exec= "$entry")"
grep -qx "Icon=tarnel" "$entry" || fail "Icon line"
grep -q "^MimeType=.*x-scheme-handler/https;" "$entry" || fail "MimeType line"
for n in 16 24 32 48 64 128 256 512; do
  icon="$prefix/share/icons/hicolor/${n}x${n}/apps/tarnel.png"
  [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${n}x${n}" ] || fail "icon $n"
done
[ -s "$prefix/share/icons/hicolor/scalable/apps/tarnel.svg" ] || fail "scalable icon"
appstreamcli validate --no-net "$prefix/share/metainfo/org.tarnel.Browser.metainfo.xml" || fail "appstreamcli"
warnings=$(groff -man -Tutf8 -ww -z "$prefix/share/man/man1/tarnel.1" 2>&1)
[ -z "$warnings" ] || fail "manual page: $warnings"

# The command line, with no display: what it prints, and its exit status.
unset DISPLAY WAYLAND_DISPLAY
check() {  # expected status, text the output must contain, then the command line
  local want=$1 text=$2 out status=0
  shift 2
  out=$("$@" 2>&1) || status=$?
  [ "$status" -eq "$want" ] || fail "$* exited $status, not $want"
  grep -qF -- "$text" <<<"$out" || fail "$* printed: $out"
}
check 0 "Tarnel浏览器 " "$bin" --version
# The toolkit's own options are its, not unknown ones.
check 0 "Tarnel浏览器 " "$bin" --g-fatal-warnings --version
check 0 "用法: tarnel" env LANG=zh_CN.UTF-8 LC_ALL= LC_MESSAGES= "$bin" --help
check 0 "Usage: tarnel" env LANG=C LC_ALL= LC_MESSAGES= "$bin" --help
check 2 "unknown option --versoin" env LANG=C LC_ALL= "$bin" --versoin
check 2 "未知选项 -x" env LC_ALL=zh_CN.UTF-8 "$bin" -x http://127.0.0.1:9/
check 2 "absolute path" "$bin" --desktop-entry relative/tarnel
check 0 "Exec=/usr/bin/tarnel %u" "$bin" --desktop-entry /usr/bin/tarnel
exit $failed
