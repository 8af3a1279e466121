#!/usr/bin/env bash
# Installs the program's icons and a desktop entry for the user, so the
# desktop can start the browser and offer it as the web browser; with
# --default it also becomes the default browser. The entry and the
# associations are written by the browser itself (tarnel --make-default), the
# same way its "设为默认浏览器" menu item writes them.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
bin="$here/build/tarnel"
[ -x "$bin" ] || { echo "build the browser first (./run.sh)"; exit 1; }
data=${XDG_DATA_HOME:-$HOME/.local/share}
for size_dir in "$here"/resources/icons/hicolor/*; do
  name=$(basename "$size_dir")
  mkdir -p "$data/icons/hicolor/$name/apps"
  cp "$size_dir"/apps/tarnel.* "$data/icons/hicolor/$name/apps/"
done
if [ "${1:-}" = "--default" ]; then
  "$bin" --make-default
else
  # The registration writes the entry first; pointed at a scratch settings
  # folder, the defaults it then sets are thrown away with that folder.
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  XDG_CONFIG_HOME="$scratch" XDG_CURRENT_DESKTOP="" "$bin" --make-default
fi
echo "installed $data/applications/tarnel.desktop"
