#!/usr/bin/env bash
# Installs the Debian packages the browser needs to build and run (and, with
# --tests, to be tested). Installs nothing when everything is already there.
set -eu
packages=(
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libcurl4-openssl-dev libsqlite3-dev libsodium-dev
  libjson-glib-dev libxml2-dev
  libglib2.0-dev-bin fonts-wqy-microhei fonts-noto-cjk bubblewrap xdg-dbus-proxy
  libopencc-dev libpinyin15-dev libzbar-dev libqrencode-dev libsecret-1-dev
  # EasyList and EasyPrivacy, converted into the program at build time only.
  webext-ublock-origin-firefox
)
if [ "${1:-}" = "--tests" ]; then
  packages+=(libgtest-dev libgmock-dev googletest libbenchmark-dev xvfb xauth openbox xdotool wmctrl imagemagick minisign
             xdg-utils libglib2.0-bin python3 dbus-daemon gnome-keyring desktop-file-utils appstream groff-base
             poppler-utils clang-format clang libclang-rt-14-dev
             debhelper lintian dpkg-dev locales
             dbus fcitx5 fcitx5-chinese-addons fcitx5-frontend-gtk3)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
# The tests of the engine's menus run under a Chinese locale.
locale_missing=0
if [ "${1:-}" = "--tests" ] && ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
  locale_missing=1
fi
[ ${#missing[@]} -eq 0 ] && [ $locale_missing -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ $locale_missing -eq 1 ]; then
  echo "Generating the locale zh_CN.UTF-8"
  $sudo sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi
