#!/usr/bin/env bash
# Whole-program benchmark: from process start until every page given has
# loaded (each page reports its load to a loopback server), then the memory
# of the whole process tree (PSS summed over the browser and its engine
# processes), and the CPU time each kind of process used until then. The
# browser and the plain engine window run in turn, A B A B, in one private
# environment under Xvfb; medians and the median ratio A/B are printed.
# With SITES above 1 the pages are spread over that many loopback hosts
# (127.0.0.1, 127.0.0.2, ...), so each site gets page processes of its own.
# A start in which a page never reported its load (within 12 s) is counted
# and named at the end: every page has to load in every start.
#
#   bench/startup.sh BUILD_DIR [RUNS] [PAGES] [SITES]
set -u
build=${1:?build folder with tarnel and minimal_browser}
runs=${2:-10}
pages=${3:-1}
sites=${4:-1}
if ! [ "$sites" -ge 1 ] 2>/dev/null || [ "$sites" -gt 250 ]; then
  echo "SITES is a number from 1 to 250" >&2
  exit 2
fi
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
# One server for each site, all on the same port of their own loopback host.
import threading
servers = [http.server.ThreadingHTTPServer(('127.0.0.%d' % (i + 1), int(sys.argv[1])), H)
           for i in range(int(sys.argv[3]))]
for s in servers[1:]:
    threading.Thread(target=s.serve_forever, daemon=True).start()
servers[0].serve_forever()
PY
port=$((20000 + RANDOM % 20000))
python3 "$work/server.py" "$port" "$work/loads.log" "$sites" &
server=$!
sleep 0.5
urls=()
for i in $(seq 1 "$pages"); do
  urls+=("http://127.0.0.$((1 + (i - 1) % sites)):$port/p$i")
done

tree_pids() {  # a process and all its descendants
  local pids=("$1") p kids
  echo "$1"
  while [ ${#pids[@]} -gt 0 ]; do
    p=${pids[0]}; pids=("${pids[@]:1}")
    kids=$(pgrep -P "$p" 2>/dev/null)
    for k in $kids; do echo "$k"; pids+=("$k"); done
  done
}

tree_pss() {  # PSS in KiB of the processes given
  local total=0 p v
  for p in "$@"; do
    v=$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null)
    total=$((total + ${v:-0}))
  done
  echo "$total"
}

# CPU seconds (user and system) of the processes given, by kind: the window's
# own process, the page processes, the network process, and the sandbox's
# helpers (bwrap and its D-Bus proxies). A bwrap that becomes a page process
# counts as that page process: the kind is read from the name it has now.
tree_cpu() {
  local p
  for p in "$@"; do cat "/proc/$p/stat" 2>/dev/null; echo; done | awk -v hz="$(getconf CLK_TCK)" '
    /\)/ {
      comm = substr($0, index($0, "(") + 1); comm = substr(comm, 1, index(comm, ")") - 1)
      split(substr($0, index($0, ") ") + 2), f, " ")
      t = (f[12] + f[13]) / hz
      if (comm ~ /^WebKitWebProc/) page += t
      else if (comm ~ /^WebKitNetwork/) net += t
      else if (comm == "bwrap" || comm == "xdg-dbus-proxy") box += t
      else own += t
    }
    END { printf "%.2f %.2f %.2f %.2f\n", own, page, net, box }'
}

one_run() {  # prints "seconds pss_kib own page network sandbox" (the last four CPU seconds)
  : > "$work/loads.log"
  local start end pid cpu
  start=$(date +%s.%N)
  "$@" "${urls[@]}" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 600); do
    [ "$(wc -l < "$work/loads.log")" -ge "$pages" ] && break
    sleep 0.02
  done
  end=$(tail -n 1 "$work/loads.log" | cut -d' ' -f1)
  local missed="" i
  for i in $(seq 1 "$pages"); do
    grep -q " /loaded/p$i\$" "$work/loads.log" || missed="$missed p$i"
  done
  [ -n "$missed" ] && echo "$(basename "$1"):$missed" >> "$work/missed"
  # shellcheck disable=SC2046 # one word per process id
  cpu=$(tree_cpu $(tree_pids "$pid"))
  sleep 1  # let the engine settle before memory is read
  local pss
  # shellcheck disable=SC2046
  pss=$(tree_pss $(tree_pids "$pid"))
  pkill -P "$pid" 2>/dev/null; kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  sleep 0.3
  echo "$(echo "$end - $start" | bc) $pss $cpu"
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

export GDK_BACKEND=x11
: > "$work/a"; : > "$work/b"
one_run "$build/tarnel" >/dev/null; one_run "$build/minimal_browser" >/dev/null  # warm-up
: > "$work/missed"
for i in $(seq 1 "$runs"); do
  one_run "$build/tarnel" >> "$work/a"
  one_run "$build/minimal_browser" >> "$work/b"
done
ta=$(cut -d' ' -f1 "$work/a" | median); tb=$(cut -d' ' -f1 "$work/b" | median)
ma=$(cut -d' ' -f2 "$work/a" | median); mb=$(cut -d' ' -f2 "$work/b" | median)
paste -d' ' "$work/a" "$work/b" | awk '{print $1/$7, $2/$8}' > "$work/r"
rt=$(cut -d' ' -f1 "$work/r" | median); rm=$(cut -d' ' -f2 "$work/r" | median)
col() { cut -d' ' -f"$2" "$work/$1" | median; }
echo "pages=$pages sites=$sites runs=$runs"
echo "start to loaded (s): tarnel median $ta, plain engine window median $tb, ratio median $rt"
echo "PSS of process tree (KiB): tarnel median $ma, plain engine window median $mb, ratio median $rm"
echo "CPU until loaded (s), medians: own process / page processes / network process / sandbox helpers"
echo "  tarnel:              $(col a 3) / $(col a 4) / $(col a 5) / $(col a 6)"
echo "  plain engine window: $(col b 3) / $(col b 4) / $(col b 5) / $(col b 6)"
for kind in tarnel minimal_browser; do
  n=$(grep -c "^$kind:" "$work/missed")
  if [ "$n" -eq 0 ]; then
    echo "$kind: every page loaded in $runs of $runs starts"
  else
    echo "$kind: a page never loaded in $n of $runs starts:$(grep "^$kind:" "$work/missed" | cut -d: -f2 | tr '\n' ';')"
  fi
done
