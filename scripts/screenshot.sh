#!/usr/bin/env bash
# Makes the README's screenshot: the release build on a private display
# (1280x800), showing a page served from loopback, in docs/screenshot.png.
# Usage: scripts/screenshot.sh   (after ./run.sh or a release build in build/)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
[ -x "$here/build/tarnel" ] || { echo "build the browser first (./run.sh)"; exit 1; }
exec "$here/tests/support/isolate.sh" --wm bash -c '
  set -euo pipefail
  here=$1
  site=$(mktemp -d)
  cat > "$site/index.html" <<HTML
<!DOCTYPE html><html><head><meta charset="utf-8"><title>欢迎使用 Tarnel浏览器</title>
<style>body{font-family:sans-serif;margin:40px 60px;color:#223}h1{color:#1a5fb4}
li{margin:6px 0}</style></head><body>
<h1>欢迎使用 Tarnel浏览器</h1>
<p>一个窗口, 多个网页. 地址栏记住输入过的网址, 搜索框可以选择搜索引擎.</p>
<ul><li>Ctrl+N 新建网页, Ctrl+W 关闭网页</li><li>Ctrl+H 历史记录, Ctrl+I 书签管理器</li>
<li>回收站: 找回刚关闭的网页</li><li>Ctrl+Shift+Delete 清除上网记录</li></ul>
</body></html>
HTML
  sed "s/<title>[^<]*</<title>快捷键一览</" "$site/index.html" >"$site/news.html"
  python3 -m http.server --bind 127.0.0.1 0 --directory "$site" >"$site/server.log" 2>&1 &
  server=$!
  port=""
  for _ in $(seq 100); do
    port=$(sed -n "s/.*port \([0-9]*\).*/\1/p" "$site/server.log" | head -1)
    [ -n "$port" ] && break
    sleep 0.1
  done
  "$here/build/tarnel" "http://127.0.0.1:$port/" "http://127.0.0.1:$port/news.html" &
  browser=$!
  id=$(xdotool search --sync --onlyvisible --name "^Tarnel浏览器$" | head -1)
  xdotool windowactivate --sync "$id"
  # Both pages were fetched; then give the engine a moment to paint them.
  for _ in $(seq 300); do
    grep -q "GET /news.html" "$site/server.log" && grep -q "GET / " "$site/server.log" && break
    sleep 0.1
  done
  sleep 2
  import -window root "$here/docs/screenshot.png"
  kill "$browser" "$server"
  rm -rf "$site"
' bash "$here"
