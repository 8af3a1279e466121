#!/usr/bin/env bash
# Whole-program benchmark: from process start until every page given has
# loaded (each page reports its load to a loopback server), then the memory
# of the whole process tree (PSS summed over the browser and its engine
# processes). The browser and the plain engine window run in turn, A B A B,
# in one private environment under Xvfb; medians and the median ratio A/B are
# printed.
#
#   bench/startup.sh BUILD_DIR [RUNS] [PAGES]
set -u
build=${1:?build folder with tarnel and minimal_browser}
runs=${2:-10}
pages=${3:-1}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT

# The pages and the server that notes each load.
cat > "$work/server.py" <<'PY'
import http.server, sys, time
log = sys.argv[2]
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        if self.path.startswith('/loaded'):
            with open(log, 'a') as f: f.write('%f %s\n' % (time.time(), self.path))
            self.send_response(204); self.end_headers(); return
        body = ("<!doctype html><meta charset=utf-8><title>页 %s</title>"
                "<body><h1>测试页面 %s</h1><p>" % (self.path, self.path) + "文字 " * 400 +
                "</p><script>addEventListener('load',()=>fetch('/loaded'+location.pathname))</script>")
        b = body.encode('utf-8')
        self.send_response(200); self.send_header('Content-Type', 'text/html; charset=utf-8')
        self.send_header('Content-Length', str(len(b))); self.end_headers(); self.wfile.write(b)
http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), H).serve_forever()
PY
port=$((20000 + RANDOM % 20000))
python3 "$work/server.py" "$port" "$work/loads.log" &
server=$!
sleep 0.5
urls=()
for i in $(seq 1 "$pages"); do urls+=("http://127.0.0.1:$port/p$i"); done

tree_pss() {  # PSS in KiB of a process and all its descendants
  local root=$1 total=0 pids=("$1") p kids
  local all=("$root")
  while [ ${#pids[@]} -gt 0 ]; do
    p=${pids[0]}; pids=("${pids[@]:1}")
    kids=$(pgrep -P "$p" 2>/dev/null)
    for k in $kids; do all+=("$k"); pids+=("$k"); done
  done
  for p in "${all[@]}"; do
    v=$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null)
    total=$((total + ${v:-0}))
  done
  echo "$total"
}

one_run() {  # prints "seconds pss_kib"
  : > "$work/loads.log"
  local start end pid
  start=$(date +%s.%N)
  "$@" "${urls[@]}" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 600); do
    [ "$(wc -l < "$work/loads.log")" -ge "$pages" ] && break
    sleep 0.02
  done
  end=$(tail -n 1 "$work/loads.log" | cut -d' ' -f1)
  sleep 1  # let the engine settle before memory is read
  local pss
  pss=$(tree_pss "$pid")
  pkill -P "$pid" 2>/dev/null; kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  sleep 0.3
  echo "$(echo "$end - $start" | bc) $pss"
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

export GDK_BACKEND=x11
: > "$work/a"; : > "$work/b"
one_run "$build/tarnel" >/dev/null; one_run "$build/minimal_browser" >/dev/null  # warm-up
for i in $(seq 1 "$runs"); do
  one_run "$build/tarnel" >> "$work/a"
  one_run "$build/minimal_browser" >> "$work/b"
done
ta=$(cut -d' ' -f1 "$work/a" | median); tb=$(cut -d' ' -f1 "$work/b" | median)
ma=$(cut -d' ' -f2 "$work/a" | median); mb=$(cut -d' ' -f2 "$work/b" | median)
paste -d' ' "$work/a" "$work/b" | awk '{print $1/$3, $2/$4}' > "$work/r"
rt=$(cut -d' ' -f1 "$work/r" | median); rm=$(cut -d' ' -f2 "$work/r" | median)
echo "pages=$pages runs=$runs"
echo "start to loaded (s): tarnel median $ta, plain engine window median $tb, ratio median $rt"
echo "PSS of process tree (KiB): tarnel median $ma, plain engine window median $mb, ratio median $rm"
