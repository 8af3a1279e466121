#!/usr/bin/env bash
# Whole-program benchmark: a page with 300 requests that EasyList and
# EasyPrivacy block (100 ad images, 100 ad scripts, 100 tracking pixels,
# spread over five loopback "ad hosts" that answer each request after
# DELAY_MS, as a distant ad server would) loaded with blocking on and with
# the switch in the settings off, in turn, each run on a fresh profile whose
# cache holds the lists compiled by an earlier start. Printed: the medians of
# the time from start until the page's load event, of the page's own time
# from navigation to its load event, the median ratio on/off of each, and
# how many ad requests reached the servers in each mode.
#
#   tests/support/isolate.sh --wm bash bench/ad-page.sh BUILD_DIR [RUNS] [DELAY_MS]
set -u
build=$(cd "${1:?build folder with tarnel}" && pwd)
runs=${2:-10}
delay=${3:-50}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
# The private environment names no lists ("-"); this benchmark wants the
# program's own.
unset TARNEL_FILTER_LISTS

cp "$build/tarnel" "$work/tarnel"
bash "$here/blocking-peers.sh" --compile "$work/tarnel" "$work/filters" || exit 1

cat > "$work/server.py" <<'PY'
import http.server, sys, threading, time
port, log, delay = int(sys.argv[1]), sys.argv[2], float(sys.argv[3]) / 1000
PNG = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                    "1f15c4890000000d49444154789c63f8ffff3f0005fe02fea7d6a4e4000000"
                    "0049454e44ae426082")
ADS = 100
def page():
    h = "127.0.0.%d:" + str(port)
    parts = ["<!doctype html><meta charset=utf-8><title>广告页</title><h1>新闻</h1>",
             "<p>" + "正文 " * 300 + "</p>"]
    for i in range(ADS):
        parts.append("<img src='http://%s/ad/image/%d.png' width=30 height=20>" % (h % (2 + i % 5), i))
        parts.append("<script async src='http://%s/ad-scroll.js?n=%d'></script>" % (h % (2 + (i + 1) % 5), i))
        parts.append("<img src='http://%s/__utm.gif?n=%d' width=1 height=1>" % (h % (2 + (i + 2) % 5), i))
    parts.append("<script>addEventListener('load',()=>fetch('/loaded?ms='+Math.round(performance.now())))</script>")
    return "".join(parts).encode()
lock = threading.Lock()
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def reply(self, kind, body):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Cache-Control", "no-store")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        if self.path.startswith("/loaded"):
            with lock, open(log, "a") as f:
                f.write("%f %s\n" % (time.time(), self.path))
            self.send_response(204); self.end_headers(); return
        if self.path == "/page.html":
            return self.reply("text/html; charset=utf-8", page())
        if not self.path.startswith(("/ad/", "/ad-scroll.js", "/__utm.gif")):
            self.send_response(404); self.end_headers(); return
        with lock, open(log + ".ads", "a") as f:
            f.write(self.headers.get("Host", "") + self.path + "\n")
        time.sleep(delay)
        if self.path.startswith("/ad-scroll.js"):
            return self.reply("text/javascript", b"void 0;")
        return self.reply("image/png", PNG)
http.server.ThreadingHTTPServer.daemon_threads = True
servers = [http.server.ThreadingHTTPServer(("127.0.0.%d" % i, port), H) for i in range(1, 7)]
for s in servers[1:]:
    threading.Thread(target=s.serve_forever, daemon=True).start()
servers[0].serve_forever()
PY
port=$((20000 + RANDOM % 20000))
# A page closed under way leaves its requests' connections broken: not news.
python3 "$work/server.py" "$port" "$work/loads.log" "$delay" 2>/dev/null &
server=$!
sleep 0.5
url="http://127.0.0.1:$port/page.html"

one_run() {  # mode; prints "seconds page_ms ad_requests"
  local mode=$1 home=$work/run start end pid
  rm -rf "$home"
  mkdir -p "$home/.config/tarnel"
  # The private environment's registry store, which keeps every built-in
  # address on loopback.
  cp "${XDG_CONFIG_HOME:?run under tests/support/isolate.sh}/tarnel/registry.ini" \
    "$home/.config/tarnel/"
  # No offer to become the default browser.
  mkdir -p "$home/Documents/tarnel"
  printf '[TOOLS]\nSETDEFWND=1\n' > "$home/Documents/tarnel/config.ini"
  : > "$work/loads.log"
  : > "$work/loads.log.ads"
  start=$(date +%s.%N)
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
    XDG_DATA_HOME=$home/.local/share setsid \
    bash "$here/blocking-peers.sh" --run "$mode" "$work/tarnel" "$work/filters" "$home" "$url" \
    >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 1500); do
    [ -s "$work/loads.log" ] && break
    sleep 0.02
  done
  end=$(cut -d' ' -f1 "$work/loads.log")
  local ms
  ms=$(sed -n 's/.*ms=\([0-9]*\).*/\1/p' "$work/loads.log")
  kill -- -"$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  sleep 0.3
  [ "$mode" = on ] && cat "$work/loads.log.ads" >> "$work/through"
  echo "$(echo "${end:-0} - $start" | bc) ${ms:-0} $(wc -l < "$work/loads.log.ads")"
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

export GDK_BACKEND=x11
: > "$work/on"; : > "$work/off"
one_run on >/dev/null; one_run off >/dev/null  # warm-up
for _ in $(seq 1 "$runs"); do
  one_run on >> "$work/on"
  one_run off >> "$work/off"
done
paste -d' ' "$work/on" "$work/off" | awk '{print $1/$4, ($5 ? $2/$5 : 0)}' > "$work/ratio"
col() { cut -d' ' -f"$2" "$work/$1" | median; }
echo "runs=$runs ad requests=300 answered after ${delay} ms"
echo "start to load event (s): on median $(col on 1), off median $(col off 1), ratio on/off median $(col ratio 1)"
echo "navigation to load event (ms): on median $(col on 2), off median $(col off 2), ratio on/off median $(col ratio 2)"
echo "ad requests reaching the servers, medians: on $(col on 3), off $(col off 3)"
if [ -s "$work/through" ]; then
  echo "let through with blocking on, in all runs:"
  sort "$work/through" | uniq -c | sort -rn | head -n 5
fi
