#!/usr/bin/env bash
# Builds the Debian package from a release build and checks it without
# installing it: its dependencies, and that the unpacked program runs.
# Usage: check-package.sh <release build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
(cd "$build" && rm -f tarnel_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$build"/tarnel_*.deb)
echo "package: $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
failed=0
for needed in libwebkit2gtk-4.1-0 libgtk-3-0 libcurl4 libsqlite3-0 libsodium23 fonts-wqy-microhei fonts-noto-cjk; do
  grep -q "\b$needed\b" <<<"$depends" || { echo "FAIL: Depends lacks $needed"; failed=1; }
done
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/tarnel" --version) ||
  { echo "FAIL: the unpacked tarnel --version failed"; failed=1; }
echo "unpacked: $version"
desktop-file-validate "$root/usr/share/applications/tarnel.desktop" ||
  { echo "FAIL: desktop entry"; failed=1; }
grep -qx "Exec=/usr/bin/tarnel %u" "$root/usr/share/applications/tarnel.desktop" ||
  { echo "FAIL: the entry does not start /usr/bin/tarnel"; failed=1; }
exit $failed
