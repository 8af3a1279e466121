#!/usr/bin/env bash
# Checks the layering of src/ (and the resource tables) and lists every
# include that breaks it:
#   - only src/platform/ includes the toolkit: GTK, GDK, GLib, Pango, cairo,
#     WebKit, curl, SQLite, libsodium, OpenCC, libpinyin, zbar, libqrencode, libsecret;
#   - every folder includes only the folders its row of the table below
#     allows: the floors of the browser above the layer, each over the ones
#     below it, and the layer's rooms over its core.
# Usage: check-layers.sh [repository folder]; exits 1 when anything breaks.
set -euo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# Folder, then the folders its files may include (its own among them).
allowed=(
    "src/app                 app system web records navbar chrome common platform resources"
    "src/system              system common platform resources"
    "src/web                 web records navbar chrome common platform resources"
    "src/records             records navbar chrome common platform resources"
    "src/navbar              navbar chrome common platform resources"
    "src/chrome              chrome common platform resources"
    "src/common              common platform resources"
    "src/platform/engine     platform/engine platform/window platform/services platform/core resources"
    "src/platform/window     platform/window platform/core resources"
    "src/platform/services   platform/services platform/core"
    "src/platform/core       platform/core resources"
    "resources               resources common platform"
)

toolkit='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](gtk/|gdk/|gdk-pixbuf/|glib|gio/|pango/|cairo|webkit2/|jsc/|JavaScriptCore/|curl/|sqlite3|sodium|opencc|pinyin|zbar|qrencode|libsecret/|json-glib/|libxml/)'
quoted='^[[:space:]]*#[[:space:]]*include[[:space:]]*"'

failed=0

report() {
    local rule=$1 found=$2
    if [[ -n $found ]]; then
        echo "$rule:"
        echo "$found" | sed 's/^/  /'
        failed=1
    fi
}

mapfile -t sources < <(find src resources -name '*.h' -o -name '*.cpp' -o -name '*.c' | sort)
outside_platform=()
for f in "${sources[@]}"; do
    [[ $f == src/platform/* ]] || outside_platform+=("$f")
done

if [[ ${#outside_platform[@]} -gt 0 ]]; then
    report "toolkit headers outside src/platform/" \
        "$(grep -nE "$toolkit" "${outside_platform[@]}" /dev/null || true)"
fi

# A file includes out of place when a quoted include names none of the
# allowed folders (a folder also allows what lies below it: "platform"
# allows every room of the layer).
for row in "${allowed[@]}"; do
    read -r folder folders <<<"$row"
    mapfile -t files < <(find "$folder" -name '*.h' -o -name '*.cpp' -o -name '*.c' 2>/dev/null | sort)
    [[ ${#files[@]} -gt 0 ]] || continue
    pattern=$(echo "$folders" | tr ' ' '|')
    report "$folder/ includes more than ${folders// /, }" \
        "$(grep -nE "$quoted" "${files[@]}" /dev/null | grep -vE "\"($pattern)/" || true)"
done

# Every folder of src/ has its row, so a new one cannot slip past the table.
while read -r folder; do
    listed=0
    for row in "${allowed[@]}"; do
        [[ ${row%% *} == "$folder" ]] && listed=1
    done
    [[ $listed -eq 1 ]] || report "a folder without a row in the table" "$folder"
done < <(find src -mindepth 1 -maxdepth 2 -type d -not -path src/platform | sort)

if [[ $failed -ne 0 ]]; then
    exit 1
fi
echo "layers: ${#sources[@]} files, no include out of place"
