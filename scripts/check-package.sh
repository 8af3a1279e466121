#!/usr/bin/env bash
# Builds the Debian package the Debian way (debian/ with debhelper,
# `dpkg-buildpackage -b -us -uc`) from a copy of the source tree, and checks
# it without installing it into the system:
#   - lintian finds no error and no warning in it or in its -dbgsym package;
#   - it depends on the libraries it links, the CJK font and the sandbox;
#   - its binary is stripped and tarnel-dbgsym holds the debug symbols under
#     the binary's build id; the manual page and the changelog are
#     compressed, the copyright file is machine-readable;
#   - the unpacked program runs, its desktop entry starts /usr/bin/tarnel;
#   - installed by dpkg into a throwaway root, its update check against a
#     loopback update server with a newer signed release says to update
#     through the package manager, and fetches no package.
# Usage: check-package.sh <folder for the package build, e.g. build>
# The package's files land in <folder>/deb/. DEB_BUILD_OPTIONS may set
# parallel=N (the default is one job a core).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)/deb
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
project=$(sed -n 's/^project(tarnel VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
failed=0
fail() { echo "FAIL: $*"; failed=1; }
[ "$version" = "$project" ] || fail "debian/changelog names $version, CMakeLists.txt $project"

rm -rf "$out"
tree="$out/tarnel-$version"
mkdir -p "$tree"
# The tracked files and the new ones not ignored; never a build folder.
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$src" ls-files -z --cached --others --exclude-standard |
    tar -C "$src" --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$tree" -xf -
else
  tar -C "$src" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$tree" -xf -
fi
echo "building the package in $out (log: $out/build.log)"
if ! (cd "$tree" &&
      DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$(nproc)}" dpkg-buildpackage -b -us -uc) \
      >"$out/build.log" 2>&1; then
  tail -40 "$out/build.log"
  echo "FAIL: dpkg-buildpackage"
  exit 1
fi
deb="$out/tarnel_${version}_${arch}.deb"
dbgsym="$out/tarnel-dbgsym_${version}_${arch}.deb"
echo "package: $(basename "$deb") and $(basename "$dbgsym")"
[ -f "$deb" ] && [ -f "$dbgsym" ] || { echo "FAIL: the packages are missing"; ls "$out"; exit 1; }

echo "lintian:"
lintian --fail-on error,warning --display-level '>=warning' "$deb" "$dbgsym" ||
  fail "lintian found errors or warnings"
overrides=$(lintian --display-level '>=warning' --show-overrides "$deb" "$dbgsym" | grep '^O:' || true)
[ -z "$overrides" ] || echo "overridden: $overrides"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libwebkit2gtk-4.1-0 libgtk-3-0 libcurl4 libsqlite3-0 libsodium23 libsecret-1-0 fonts-wqy-microhei fonts-noto-cjk \
              libopencc1.1 libpinyin15 libzbar0 libqrencode4 bubblewrap xdg-dbus-proxy; do
  grep -q "\b$needed\b" <<<"$depends" || fail "Depends lacks $needed"
done

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
root="$work/unpacked"
dpkg-deb -x "$deb" "$root"
dpkg-deb -x "$dbgsym" "$work/dbgsym"
bin="$root/usr/bin/tarnel"
readelf -S "$bin" | grep -q '\.debug_info' && fail "the binary is not stripped"
build_id=$(readelf -n "$bin" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
debug="$work/dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug"
[ -n "$build_id" ] && readelf -S "$debug" 2>/dev/null | grep -q '\.debug_info' ||
  fail "tarnel-dbgsym lacks the debug symbols of build id '$build_id'"
[ -f "$root/usr/share/man/man1/tarnel.1.gz" ] || fail "no compressed manual page"
[ -f "$root/usr/share/doc/tarnel/changelog.gz" ] || fail "no compressed changelog"
head -1 "$root/usr/share/doc/tarnel/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not machine-readable"
program_version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --version) ||
  fail "the unpacked tarnel --version failed"
echo "unpacked: $program_version"
desktop-file-validate "$root/usr/share/applications/tarnel.desktop" || fail "desktop entry"
grep -qx "Exec=/usr/bin/tarnel %u" "$root/usr/share/applications/tarnel.desktop" ||
  fail "the entry does not start /usr/bin/tarnel"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.tarnel.Browser.metainfo.xml" >/dev/null ||
  fail "appstreamcli"

# Installed by dpkg into a throwaway root, as `dpkg --root` keeps one (its
# dependencies are the system's, which this root's database does not know).
droot="$work/root"
mkdir -p "$droot/var/lib/dpkg/info" "$droot/var/lib/dpkg/updates"
touch "$droot/var/lib/dpkg/status"
env PATH=/usr/sbin:/usr/bin:/sbin:/bin dpkg --root="$droot" --force-depends --force-not-root \
  --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg --root -i"; }
installed="$droot/usr/bin/tarnel"
# A newer release, signed as releases are, on a loopback server that notes
# every request.
build=$(sed -n 's/.*(build \([0-9]*\)).*/\1/p' <<<"$program_version")
mkdir -p "$work/site/update"
printf '#!/bin/sh\ntouch %s/package-ran\n' "$work" > "$work/site/update/TarnelUpdate.exe"
minisign -G -f -W -p "$work/release.pub" -s "$work/release.key" >/dev/null
"$src/scripts/sign-release.sh" "$work/release.key" $((build + 1)) "$work/site/update" >/dev/null
python3 - "$work/site" "$work/port" "$work/requests" <<'PY' &
import http.server, sys, functools
site, port_file, log = sys.argv[1:4]
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        with open(log, "a") as f:
            f.write(self.path + "\n")
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                         functools.partial(Handler, directory=site))
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
__import__("os").rename(port_file + ".tmp", port_file)
server.serve_forever()
PY
server_pid=$!
for _ in $(seq 1 200); do [ -s "$work/port" ] && break; sleep 0.05; done
home="$work/home"
mkdir -p "$home/config/tarnel" "$home/data" "$home/cache"
cat > "$home/config/tarnel/registry.ini" <<INI
[HKEY_CURRENT_USER\\Software\\tarnel\\Settings]
UpdateBaseUrl=http://127.0.0.1:$(cat "$work/port")/update/
UpdatePublicKey=$(tail -1 "$work/release.pub")
INI
answer=$(env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/config" \
           XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" "$installed" --check-update) ||
  fail "the installed tarnel --check-update failed: $answer"
echo "installed by dpkg, --check-update says: $(tr '\n' ' ' <<<"$answer")"
grep -qx "服务器有最新版本更新包！" <<<"$answer" || fail "no newer version named"
grep -qx "请用系统的软件包管理器升级！" <<<"$answer" || fail "not told to use the package manager"
grep -q '^/update/setting.inf.minisig$' "$work/requests" || fail "the check asked for nothing"
grep -q 'TarnelUpdate' "$work/requests" && fail "the package was fetched"
[ -e "$work/package-ran" ] && fail "the package ran"
exit $failed
