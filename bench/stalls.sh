#!/usr/bin/env bash
# Whole-program measure of how long the browser's own code holds the
# interface thread. The browser runs with its stall probe on (every callback
# into its code is timed, and a 5 ms tick watches the main loop's gaps) in a
# private environment under Xvfb, through these scenarios:
#   ten-pages   ten pages with pictures and site icons load as tabs
#   history     the history page is built from 100 000 stored visits
#   clearing    those 100 000 visits are cleared from the clearing dialog
# For each, the longest callback, how many ran over 16 ms, the same by the
# interface thread's own CPU time (the clock also counts waiting: for the
# CPU while page processes start, for the X server), and the longest
# main-loop gap are printed.
#
#   bench/stalls.sh BUILD_DIR
set -u
build=$(cd "${1:?build folder with tarnel}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

run_scenario() {  # name, then the scenario body run in the private environment
  local name=$1
  shift
  local out
  out=$("$root/tests/support/isolate.sh" --wm bash -c "$*" 2>/dev/null | tail -n 1)
  printf '%-10s %s\n' "$name" "${out:-no figures}"
}

common='
set -u
port=$((20000 + RANDOM % 20000))
cat > "$HOME/server.py" <<"PY"
import http.server, sys, base64
png = base64.b64decode("iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAFUlEQVR42mP8z8BQz0AEYBxVSF+FAP5FDvcfRYWgAAAAAElFTkSuQmCC")
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        if self.path.startswith("/loaded"):
            open(sys.argv[2], "a").write(self.path + "\n")
            self.send_response(204); self.end_headers(); return
        if self.path.endswith(".png") or self.path.endswith(".ico"):
            body, kind = png, "image/png"
        else:
            body = ("<!doctype html><meta charset=utf-8><title>页 %s</title>"
                    "<link rel=icon href=/icon%s.png><body><h1>测试页面</h1>" % (self.path, self.path.strip("/")) +
                    "".join("<img src=/img%d.png width=64>" % i for i in range(20)) + "<p>" + "文字 " * 2000 +
                    "<script>addEventListener(\"load\",()=>fetch(\"/loaded\"+location.pathname))</script>").encode()
            kind = "text/html; charset=utf-8"
        self.send_response(200); self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body))); self.end_headers(); self.wfile.write(body)
http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), H).serve_forever()
PY
: > "$HOME/loads"
python3 "$HOME/server.py" "$port" "$HOME/loads" & server=$!
export TARNEL_STALL_PROBE="$HOME/stalls.json"
wait_for() {  # seconds, then a condition
  local limit=$1; shift
  for _ in $(seq 1 $((limit * 20))); do eval "$@" && return 0; sleep 0.05; done
  return 1
}
finish() {
  sleep 2
  kill "$pid"; wait "$pid" 2>/dev/null; kill "$server"
  cat "$HOME/stalls.json"
}
'

# The browser on one page, with a store of 100 000 visits read in.
with_history='
store="$XDG_DATA_HOME/tarnel/urlhistory.sqlite"
mkdir -p "$(dirname "$store")"
python3 - "$store" <<"PY"
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.executescript("CREATE TABLE urls(address TEXT PRIMARY KEY NOT NULL, title TEXT NOT NULL DEFAULT \"\","
                 " last_visit INTEGER NOT NULL, visit_count INTEGER NOT NULL DEFAULT 1);"
                 "CREATE INDEX urls_by_visit ON urls(last_visit);")
db.executemany("INSERT INTO urls VALUES(?,?,?,1)",
               (("http://site%d.test/page/%d" % (i % 997, i), "网页 %d" % i, 1700000000 + i) for i in range(100000)))
db.commit()
PY
wait_for 5 "curl -s -o /dev/null http://127.0.0.1:$port/"
'"$build"'/tarnel "http://127.0.0.1:$port/p1" >/dev/null 2>&1 & pid=$!
wait_for 60 "[ \$(wc -l < \$HOME/loads) -ge 1 ]"
# The stored records are read 5 s after the start.
sleep 6
xdotool search --sync --onlyvisible --pid "$pid" | head -n 1 | xargs -I{} xdotool windowactivate --sync {}
'

run_scenario ten-pages "$common"'
urls=(); for i in $(seq 1 10); do urls+=("http://127.0.0.1:$port/p$i"); done
wait_for 5 "curl -s -o /dev/null http://127.0.0.1:$port/"
'"$build"'/tarnel "${urls[@]}" >/dev/null 2>&1 & pid=$!
wait_for 120 "[ \$(wc -l < \$HOME/loads) -ge 10 ]"
finish'

run_scenario history "$common$with_history"'
xdotool key --clearmodifiers ctrl+h
wait_for 60 "find \$HOME \$XDG_DATA_HOME -name history.html 2>/dev/null | grep -q ."
finish'

run_scenario clearing "$common$with_history"'
xdotool key --clearmodifiers ctrl+shift+Delete
dialog=$(xdotool search --sync --onlyvisible --name "清除历史记录" | head -n 1)
# Waiting on the activation itself would never end for a dialog already active.
xdotool windowactivate "$dialog"
wait_for 10 "[ \"\$(xdotool getactivewindow)\" = \"$dialog\" ]"
# The history box, then the default button of the dialog.
xdotool key --clearmodifiers space Return
wait_for 60 "! xdotool search --onlyvisible --name \"清除历史记录\" >/dev/null"
left=$(python3 -c "import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute(\"SELECT count(*) FROM urls\").fetchone()[0])" "$store")
if [ "$left" != 0 ]; then
  kill "$pid" "$server"
  echo "the history was not cleared: $left visits left"
  exit 0
fi
finish'
