#!/usr/bin/env bash
# Installs a desktop entry and the program's icons for the user, so the
# desktop can start the browser and offer it as the web browser; with
# --default it also becomes the default browser (xdg-settings).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
bin="$here/build/tarnel"
[ -x "$bin" ] || { echo "build the browser first (./run.sh)"; exit 1; }
data=${XDG_DATA_HOME:-$HOME/.local/share}
mkdir -p "$data/applications"
for size_dir in "$here"/resources/icons/hicolor/*; do
  name=$(basename "$size_dir")
  mkdir -p "$data/icons/hicolor/$name/apps"
  cp "$size_dir"/apps/tarnel.* "$data/icons/hicolor/$name/apps/"
done
cat > "$data/applications/tarnel.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Tarnel浏览器
Comment=网页浏览器
Exec="$bin" %u
Icon=tarnel
Terminal=false
Categories=Network;WebBrowser;
MimeType=text/html;application/xhtml+xml;x-scheme-handler/http;x-scheme-handler/https;
ENTRY
if [ "${1:-}" = "--default" ]; then
  xdg-settings set default-web-browser tarnel.desktop
fi
echo "installed $data/applications/tarnel.desktop"
