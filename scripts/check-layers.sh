#!/usr/bin/env bash
# Checks the layering of src/ (and the resource tables) and lists every
# include that breaks it:
#   - only src/platform/ includes the toolkit: GTK, GDK, GLib, Pango, cairo,
#     WebKit, curl, SQLite, libsodium;
#   - src/platform/ includes nothing of the browser's own folders;
#   - src/common/ includes only common/ and platform/;
#   - chrome/, navbar/, web/, records/ and system/ never include app/;
#   - resources/ includes only resources/, common/ and platform/.
# Usage: check-layers.sh [repository folder]; exits 1 when anything breaks.
set -euo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

toolkit='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](gtk/|gdk/|gdk-pixbuf/|glib|gio/|pango/|cairo|webkit2/|jsc/|JavaScriptCore/|curl/|sqlite3|sodium)'
quoted='^[[:space:]]*#[[:space:]]*include[[:space:]]*"'

failed=0

# Lines of the given files that include a quoted header outside the allowed
# folders (a pattern such as "platform|resources").
quoted_outside() {
    local allowed=$1
    shift
    [[ $# -gt 0 ]] || return 0
    grep -nE "$quoted" "$@" /dev/null | grep -vE "\"($allowed)/" || true
}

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

mapfile -t platform < <(find src/platform -name '*.h' -o -name '*.cpp' | sort)
report "src/platform/ includes the browser's own folders" \
    "$(quoted_outside 'platform|resources' "${platform[@]}")"

mapfile -t common < <(find src/common -name '*.h' -o -name '*.cpp' 2>/dev/null | sort)
report "src/common/ includes more than common/ and platform/" \
    "$(quoted_outside 'common|platform' "${common[@]}")"

mapfile -t middle < <(find src/chrome src/navbar src/web src/records src/system \
    -name '*.h' -o -name '*.cpp' 2>/dev/null | sort)
if [[ ${#middle[@]} -gt 0 ]]; then
    report "chrome/, navbar/, web/, records/ or system/ include app/" \
        "$(grep -nE "${quoted}app/" "${middle[@]}" /dev/null || true)"
fi

mapfile -t tables < <(find resources -name '*.h' | sort)
report "resources/ includes more than resources/, common/ and platform/" \
    "$(quoted_outside 'resources|common|platform' "${tables[@]}")"

if [[ $failed -ne 0 ]]; then
    exit 1
fi
echo "layers: ${#sources[@]} files, no include out of place"
