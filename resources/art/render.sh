#!/usr/bin/env bash
# Renders the skin: regenerates the SVG sources from make_svgs.py, then writes
#   images/<id>.png, images/<id>@2x.png          bitmaps at 1x and 2x
#   images/icon<id>.png, images/icon<id>@2x.png  icons at 16 and 32 pixels
#   icons/hicolor/<N>x<N>/apps/tarnel.png, icons/hicolor/scalable/apps/tarnel.svg
#   pages/history.png, pages/bookmark.jpg        pictures of the generated pages
# Run by hand after changing the art, and commit what it writes. Needs
# python3, rsvg-convert (librsvg2-bin), ImageMagick's convert (for the JPEG
# only) and the font WenQuanYi Micro Hei (fonts-wqy-microhei) for the 2x
# main-menu label.
set -euo pipefail

art=$(cd "$(dirname "$0")" && pwd)
res=$(dirname "$art")
src="$art/svg"
images="$res/images"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

python3 "$art/make_svgs.py"

# Rasterise $1 at zoom $2 and repack it losslessly into $4 ($3: --opaque or --alpha).
render() {
    rsvg-convert --zoom "$2" "$1" -o "$tmp/out.png"
    python3 "$art/pngpack.py" "$3" "$tmp/out.png" "$4"
}

mkdir -p "$images"
rm -f "$images"/*.png

for svg in "$src"/*.svg; do
    name=$(basename "$svg" .svg)
    case "$name" in
        *@2x) ;;  # a hand-tuned 2x source, used below with its 1x sibling
        icon*)
            render "$svg" 1 --alpha "$images/$name.png"
            render "$svg" 2 --alpha "$images/$name@2x.png"
            ;;
        [0-9]*)
            render "$svg" 1 --opaque "$images/$name.png"
            hires="$src/$name@2x.svg"
            [ -e "$hires" ] || hires=$svg
            render "$hires" 2 --opaque "$images/$name@2x.png"
            ;;
    esac
done

# The desktop icon of the program.
for n in 16 24 32 48 64 128 256 512; do
    mkdir -p "$res/icons/hicolor/${n}x${n}/apps"
    render "$src/tarnel.svg" "$(awk "BEGIN { print $n / 16 }")" --alpha \
        "$res/icons/hicolor/${n}x${n}/apps/tarnel.png"
done
mkdir -p "$res/icons/hicolor/scalable/apps"
cp "$src/tarnel.svg" "$res/icons/hicolor/scalable/apps/tarnel.svg"

# Header pictures of the history and bookmark pages, drawn at twice the size
# the style sheet shows them.
render "$src/history.svg" 2 --opaque "$res/pages/history.png"
rsvg-convert --zoom 2 "$src/bookmark.svg" -o "$tmp/bookmark.png"
convert "$tmp/bookmark.png" -background white -flatten -strip -quality 92 \
    -sampling-factor 1x1 "$res/pages/bookmark.jpg"

echo "rendered into $images, $res/icons and $res/pages"
