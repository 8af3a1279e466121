#!/usr/bin/env python3
"""Hostile pages against the whole browser, for a bounded time.

Usage: hostile_pages.py BROWSER [SECONDS]   (SECONDS, or SOAK_SECONDS, or 60)

Runs inside tests/support/isolate.sh --wm. The browser is started on a page
of a loopback server and, for the time given, is fed pages that open windows
in a loop after a click, call window.external in loops, close themselves,
change their title every millisecond, allocate until their page process is
ended, and sit on fresh hosts (127.0.0.x) whose icon requests are never
answered; meanwhile page processes are killed at random. Every page is
opened by keys typed into the address box, and the request the server then
receives shows that they arrived. At the end the hostile pages are closed
and the browser must still answer, with its thread and descriptor counts
back near where they started (allowing for the page processes the engine
keeps a while for reuse, unless SOAK_STRICT_END=1 waits them out). It
prints the counts and the PSS of the browser's process tree before and
after, then closes the browser and checks that it exits with 0 and that
none of its processes is left.

SOAK_ACTIONS=name,... keeps only the actions named (of "hog", "popups",
"external", "close", "title", "fresh host", "kill"), to tell which of them
makes something grow; the browser's main heap is printed along with PSS.
"""
import http.server
import os
import random
import re
import signal
import socketserver
import subprocess
import sys
import threading
import time

# What the engine and GLib may add for good after the first hostile pages:
# GLib's pool threads, a queue of the engine's website data store, and the
# eight files its memory pressure monitor opens once memory runs short
# (/proc/meminfo, /proc/zoneinfo, the process's statm and cgroup, four of
# the cgroup's memory files; a plain engine window opens them too). Each
# page process alive adds one receive thread and about PROCESS_FDS
# descriptors (its socket, pipe, event and two process descriptors).
# The browser's own threads come back exactly (see OWN_THREAD_NAME).
PROCESS_FDS = 6
THREAD_MARGIN = 8
FD_MARGIN = 24
# A page process is ended once it uses its memory limit, which is at most
# this much; the browser looks again before it could get there, so what it
# may get further is only what it writes in a few milliseconds.
PAGE_MEMORY_LIMIT_MB = 3072
PAGE_MEMORY_SLACK_MB = 1536
# How long the engine keeps the process of a site left behind, for reuse,
# and how many such processes it keeps at most.
REUSE_SECONDS = 300
REUSE_MAX = 30
# The name the browser's own threads carry, the longest a site icon download
# may take, and how long an idle worker of its pools waits for a job before
# it ends (seconds).
OWN_THREAD_NAME = "tarnel"
ICON_TIMEOUT = 30
WORKER_IDLE = 10
# How far below the main window's top edge the address box lies.
ADDRESS_BOX_Y = 73
# The usual wait for something the browser is asked to do.
TIMEOUT = 30


# The browsers started, so that a failure leaves none of their processes.
started = []


def fail(message):
    print("FAIL: " + message, flush=True)
    # A picture of the screen, for whoever looks into the failure.
    shot = os.environ.get("SOAK_SCREENSHOT")
    if shot:
        subprocess.run(["import", "-window", "root", shot], capture_output=True)
    for b in started:
        b.remember()
        for p in b.left():
            try:
                os.kill(p, signal.SIGKILL)
            except OSError:
                pass
    raise SystemExit(1)


def log(message):
    print(message, flush=True)


# ---------------------------------------------------------------------------
# The loopback server: one port, bound on 127.0.0.1 and on each fresh host.

PAGES = {
    "/home.html": "<title>home</title><p>soak home</p>",
    # One window per click is what the browser allows; the loop asks for
    # hundreds, and the timer keeps asking without a click. It tells when it
    # is in front again, once the window it opened has closed itself.
    "/popup.html": """<title>popup</title>
<body style="margin:0;height:100vh" onclick="burst()"><p>click me</p><script>
var n = 0;
function burst() { for (var i = 0; i < 300; i++) window.open('/child.html?' + (n++)); }
setInterval(function () { window.open('/blocked.html?' + (n++)); }, 20);
addEventListener('load', function () { fetch('/ready.html' + location.search); });
document.addEventListener('visibilitychange', function () {
  if (!document.hidden) fetch('/shown.html');
});
</script>""",
    # The popped-up window changes its title, then closes itself.
    "/child.html": """<title>child</title><script>
var n = 0;
var t = setInterval(function () { document.title = 'child ' + (n++); }, 1);
setTimeout(function () { clearInterval(t); window.close(); }, 300);
</script>""",
    "/blocked.html": """<title>blocked</title><script>
setTimeout(function () { window.close(); }, 300);
</script>""",
    # Every name, through the object and straight to its channel, with
    # objects, huge strings and nothing at all.
    "/external.html": """<title>external</title>
<body style="margin:0;height:100vh"><p>external</p><script>
var names = ['goNextPage', 'gbLastPage', 'addFavorite', 'AddFavorite', 'GoNextPage', 'x'];
var big = 'goNextPage'.repeat(100000);
setInterval(function () {
  for (var i = 0; i < 300; i++) {
    var name = names[i % names.length];
    try { window.external[name](i); } catch (e) {}
    try {
      var ch = window.webkit.messageHandlers.tarnelExternal;
      ch.postMessage(name); ch.postMessage({name: name}); ch.postMessage(null);
      if (i % 100 == 0) ch.postMessage(big);
    } catch (e) {}
  }
}, 5);
</script>""",
    "/close.html": """<title>close</title><script>
window.close(); setTimeout(function () { window.close(); }, 50);
</script>""",
    "/title.html": """<title>title</title><script>
var n = 0;
setInterval(function () { document.title = 'title ' + (n++); }, 1);
setInterval(function () { history.replaceState(null, '', '?' + n); }, 7);
</script>""",
    # 256 MiB of written memory per turn of the loop, kept, until the page's
    # process is ended. Turns this long keep their pace also in a tab in
    # the background, whose timers the engine slows down.
    "/hog.html": """<title>hog</title><script>
var kept = [], mb = 0;
function grow() {
  for (var i = 0; i < 4; i++) {
    var b = new ArrayBuffer(64 << 20);
    new Int32Array(b).fill(mb + 1);
    kept.push(b);
    mb += 64;
  }
  if (mb % 1024 == 0) fetch('/hog-progress?mb=' + mb).catch(function () {});
  setTimeout(grow, 0);
}
grow();
</script>""",
    # The same in one loop that never yields to the engine, begun as soon as
    # its tab goes to the background, so that it allocates while the other
    # one does.
    "/hog-loop.html": """<title>hog loop</title><script>
var kept = [];
document.addEventListener('visibilitychange', function () {
  if (!document.hidden) return;
  for (var mb = 0; ; mb += 64) {
    var b = new ArrayBuffer(64 << 20);
    new Int32Array(b).fill(mb + 1);
    kept.push(b);
  }
});
addEventListener('load', function () { fetch('/hog-loop-ready.html' + location.search); });
</script>""",
    "/fresh.html": "<title>fresh</title><p>a host seen for the first time</p>",
}


class Log:
    """The requests received, by path and query, for waiting on."""

    def __init__(self):
        self.cond = threading.Condition()
        self.seen = []

    def add(self, host, target):
        with self.cond:
            self.seen.append((host, target))
            self.cond.notify_all()

    def count(self, prefix):
        with self.cond:
            return sum(1 for _, t in self.seen if t.startswith(prefix))

    def wait_for(self, target, timeout=TIMEOUT, host="127.0.0.1"):
        end = time.monotonic() + timeout
        with self.cond:
            while True:
                if (host, target) in self.seen:
                    return True
                left = end - time.monotonic()
                if left <= 0:
                    return False
                self.cond.wait(left)


requests = Log()
stopping = threading.Event()


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        host = self.server.server_address[0]
        requests.add(host, self.path)
        path = self.path.split("?", 1)[0]
        if path == "/favicon.ico" and host != "127.0.0.1":
            # A host that takes the icon request and never answers.
            stopping.wait(120)
            return
        body = PAGES.get(path)
        if body is None and path.startswith("/alive/"):
            body = "<title>alive</title>"
        if body is None:
            self.send_error(404)
            return
        data = body.encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        try:
            self.wfile.write(data)
        except OSError:
            pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    block_on_close = False


servers = []


def serve(host, port):
    try:
        server = Server((host, port), Handler)
    except OSError:
        return None
    threading.Thread(target=server.serve_forever, daemon=True).start()
    servers.append(server)
    return server


def fresh_hosts():
    for a in range(0, 256):
        for b in range(2 if a == 0 else 1, 255):
            yield "127.0.%d.%d" % (a, b)


# ---------------------------------------------------------------------------
# The browser's processes.


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def children():
    """Parent pid -> child pids, for every process."""
    kids = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        stat = read("/proc/%s/stat" % name)
        close = stat.rfind(")")
        if close < 0:
            continue
        ppid = int(stat[close + 2:].split()[1])
        kids.setdefault(ppid, []).append(int(name))
    return kids


def tree(pid):
    kids = children()
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(kids.get(p, []))
    return found


def comm(pid):
    return read("/proc/%d/comm" % pid).strip()


def page_processes(pid):
    return [p for p in tree(pid) if comm(p).startswith("WebKitWebProces")]


def age(pid):
    """Seconds since the process started."""
    stat = read("/proc/%d/stat" % pid)
    fields = stat[stat.rfind(")") + 2:].split()
    if len(fields) < 20:
        return 0
    uptime = float(read("/proc/uptime").split()[0])
    return uptime - int(fields[19]) / os.sysconf("SC_CLK_TCK")


def status_kb(pid, key):
    m = re.search(r"^%s:\s+(\d+)" % key, read("/proc/%d/status" % pid), re.M)
    return int(m.group(1)) if m else 0


def pss_kb(pids):
    total = 0
    for p in pids:
        m = re.search(r"^Pss:\s+(\d+)", read("/proc/%d/smaps_rollup" % p), re.M)
        total += int(m.group(1)) if m else 0
    return total


def heap_kb(pid):
    """PSS of the process's main heap."""
    m = re.search(r"\[heap\]\n(?:.*\n)*?Pss:\s+(\d+)", read("/proc/%d/smaps" % pid))
    return int(m.group(1)) if m else 0


def tally(pid, folder, kind_of):
    """How many entries of /proc/PID/FOLDER there are of each kind."""
    kinds = {}
    try:
        entries = os.listdir("/proc/%d/%s" % (pid, folder))
    except OSError:
        return kinds
    for e in entries:
        try:
            kind = kind_of("/proc/%d/%s/%s" % (pid, folder, e))
        except OSError:
            continue
        kinds[kind] = kinds.get(kind, 0) + 1
    return kinds


def descriptor_kind(path):
    """socket, pipe, anon_inode:[eventfd], or the file's path."""
    target = os.readlink(path)
    if target.startswith("/") or target.startswith("anon_inode:"):
        return target
    return re.sub(r"[:\[].*", "", target)


def fd_kinds(pid):
    return tally(pid, "fd", descriptor_kind)


def thread_names(pid):
    return tally(pid, "task", lambda path: read(path + "/comm").strip())


def added(before, after):
    """What grew or shrank between two tallies, as one line."""
    change = {k: after.get(k, 0) - before.get(k, 0) for k in set(before) | set(after)}
    return ", ".join("%s %+d" % (k, v) for k, v in sorted(change.items()) if v) or "none"


def counts(pid):
    try:
        return len(os.listdir("/proc/%d/task" % pid)), len(os.listdir("/proc/%d/fd" % pid))
    except OSError:
        fail("the browser is gone")


# ---------------------------------------------------------------------------
# Input through the X server.


def xdotool(*args, check=True):
    r = subprocess.run(["timeout", "30", "xdotool"] + list(args), capture_output=True, text=True)
    if check and r.returncode != 0:
        fail("xdotool %s: %s" % (" ".join(args), r.stderr.strip()))
    return r.stdout


def area(wid):
    geo = xdotool("getwindowgeometry", "--shell", wid, check=False)
    v = dict(line.split("=", 1) for line in geo.split() if "=" in line)
    return int(v.get("WIDTH", 0)) * int(v.get("HEIGHT", 0))


class Browser:
    def __init__(self, binary, port):
        self.port = port
        self.proc = subprocess.Popen([binary, self.url("/home.html")], stderr=subprocess.PIPE,
                                     text=True, errors="replace")
        self.pid = self.proc.pid
        self.seen = {self.pid}
        started.append(self)
        self.memory_ends = 0
        threading.Thread(target=self.read_errors, daemon=True).start()
        self.window = ""
        end = time.monotonic() + TIMEOUT
        while not self.window and time.monotonic() < end:
            self.alive()
            # Pop-ups without a title of their own carry the same name: the
            # main window is the largest.
            sizes = [(area(w), w) for w in self.windows()]
            if sizes:
                self.window = max(sizes)[1]
            else:
                time.sleep(0.1)
        if not self.window:
            fail("no window titled Tarnel浏览器")
        self.boxes = set()
        self.typed = 0
        self.tabs = 1

    def left(self):
        """The browser's processes seen so far that are still there."""
        return [p for p in self.seen if os.path.exists("/proc/%d" % p)
                and comm(p).startswith(("tarnel", "WebKit", "bwrap", "xdg-dbus"))]

    def read_errors(self):
        """Passes the browser's error output on, counting the page processes
        ended for their memory, by the browser or by the engine (both say so
        there)."""
        for line in self.proc.stderr:
            if "a11y bus" not in line and line.strip():
                sys.stderr.write(line)
            if "Unable to shrink memory footprint" in line or re.search(
                    r"tarnel: page process \d+ ended at", line):
                self.memory_ends += 1

    def url(self, path, host="127.0.0.1"):
        return "http://%s:%d%s" % (host, self.port, path)

    def alive(self):
        if self.proc.poll() is not None:
            fail("the browser ended with %d" % self.proc.returncode)

    def remember(self):
        self.seen.update(tree(self.pid))

    def windows(self):
        return xdotool("search", "--onlyvisible", "--pid", str(self.pid), "--name",
                       "^Tarnel浏览器$", check=False).split()

    def dismiss_boxes(self):
        """Closes the message boxes the pages raised, as the window manager's
        close button would: the windows it manages for the browser, but the
        main window (pop-ups are not managed)."""
        listed = subprocess.run(["wmctrl", "-l", "-p"], capture_output=True, text=True).stdout
        for line in listed.splitlines():
            fields = line.split(None, 4)
            if len(fields) >= 3 and fields[2] == str(self.pid) and int(fields[0], 16) != int(
                    self.window):
                subprocess.run(["wmctrl", "-i", "-c", fields[0]], capture_output=True)
                self.boxes.add(fields[0])

    def geometry(self):
        geo = xdotool("getwindowgeometry", "--shell", self.window)
        v = dict(line.split("=", 1) for line in geo.split() if "=" in line)
        return int(v["X"]), int(v["Y"]), int(v["WIDTH"]), int(v["HEIGHT"])

    def focus(self):
        """Puts the focus into the address box with a click: a key pressed
        on a page counts as the person acting on it, and lets a page that
        calls window.external show one more box."""
        self.dismiss_boxes()
        xdotool("windowactivate", "--sync", self.window, check=False)
        x, y, w, _ = self.geometry()
        xdotool("mousemove", str(x + w * 2 // 5), str(y + ADDRESS_BOX_Y), "click", "1")

    def type_address(self, token, host="127.0.0.1"):
        """Types an address into the address box and waits for the server
        to be asked for it: the keys arrived and the browser acted on them.
        A message box a page raised meanwhile takes the keys (it is modal),
        so they are typed again once it is closed."""
        end = time.monotonic() + TIMEOUT
        while True:
            self.focus()
            boxes = len(self.boxes)
            xdotool("key", "--clearmodifiers", "ctrl+l")
            xdotool("type", "--clearmodifiers", "--delay", "20", self.url(token, host))
            xdotool("key", "Return")
            self.typed += 1
            while time.monotonic() < end:
                if requests.wait_for(token, 1, host):
                    return
                self.alive()
                self.dismiss_boxes()
                if len(self.boxes) > boxes:
                    break
            else:
                fail("typed address %s never arrived; the last requests: %s"
                     % (token, requests.seen[-5:]))

    def open_tab(self, path, host="127.0.0.1"):
        token = "%s%st=%d" % (path, "&" if "?" in path else "?", self.typed)
        self.focus()
        xdotool("key", "--clearmodifiers", "ctrl+t")
        self.tabs += 1
        self.type_address(token, host)
        return token

    def answers(self):
        self.type_address("/alive/%d" % self.typed)

    def wait_for_box(self):
        """Waits for a message box and closes it."""
        boxes = len(self.boxes)
        if not wait_until(lambda: (self.dismiss_boxes(), len(self.boxes) > boxes)[1]):
            fail("no message box showed")

    def click_page(self):
        x, y, w, h = self.geometry()
        self.focus()
        xdotool("mousemove", str(x + w // 2), str(y + h * 2 // 3), "click", "1")

    def close_tabs(self):
        """Closes every tab: the last one closed is replaced by a blank page."""
        for _ in range(self.tabs + 1):
            self.focus()
            xdotool("key", "--clearmodifiers", "ctrl+w")
        self.tabs = 1


def wait_until(check, timeout=TIMEOUT):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if check():
            return True
        time.sleep(0.2)
    return check()


# ---------------------------------------------------------------------------


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    binary = sys.argv[1]
    seconds = int(sys.argv[2] if len(sys.argv) > 2 else os.environ.get("SOAK_SECONDS", "60"))
    seed = int(os.environ.get("SOAK_SEED", str(int(time.time()))))
    rng = random.Random(seed)
    log("soak: %d s, seed %d" % (seconds, seed))

    first = serve("127.0.0.1", 0)
    if not first:
        fail("the loopback server did not start")
    port = first.server_address[1]
    hosts = fresh_hosts()

    b = Browser(binary, port)
    if not requests.wait_for("/home.html"):
        fail("the start page was never asked for")
    b.answers()
    time.sleep(1)
    threads0, fds0 = counts(b.pid)
    kinds0 = fd_kinds(b.pid)
    names0 = thread_names(b.pid)
    pages0 = len(page_processes(b.pid))
    log("before: threads %d, descriptors %d, PSS %d KiB (browser %d KiB, its heap %d KiB, "
        "%d page processes)" % (threads0, fds0, pss_kb(tree(b.pid)), pss_kb([b.pid]),
                                heap_kb(b.pid), len(page_processes(b.pid))))

    kills = 0
    fresh = 0
    clicks = 0
    largest_mb = 0

    def watch():
        """Samples the page processes for the largest."""
        nonlocal largest_mb
        b.alive()
        b.remember()
        for p in page_processes(b.pid):
            largest_mb = max(largest_mb, status_kb(p, "VmHWM") // 1024)

    hogs = []

    def hog():
        """Opens two pages in two tabs that allocate at once until their
        processes are ended, and waits for both ends: one allocating in a
        loop that never yields, in the background, and one between the turns
        of its event loop, in front (the engine slows the timers of pages in
        the background). Meanwhile each page process's peak is read often
        enough to see how far it got before its end."""
        nonlocal largest_mb
        hogs.append(time.monotonic())
        ends = b.memory_ends + 2
        token = b.open_tab("/hog-loop.html")
        if not requests.wait_for(token.replace("/hog-loop.html", "/hog-loop-ready.html")):
            fail("the page that allocates in one loop did not load")
        b.open_tab("/hog.html")
        end = time.monotonic() + 120
        pages, listed = [], 0
        while b.memory_ends < ends:
            now = time.monotonic()
            if now > end:
                fail("the memory hogs' page processes were never ended (largest %d MiB)"
                     % largest_mb)
            if now - listed > 0.5:
                b.alive()
                b.remember()
                pages, listed = page_processes(b.pid), now
            for p in pages:
                largest_mb = max(largest_mb, status_kb(p, "VmHWM") // 1024)
            time.sleep(0.005)

    def popups():
        nonlocal clicks
        token = b.open_tab("/popup.html")
        # Clicked once its handler is there.
        if not requests.wait_for(token.replace("/popup.html", "/ready.html")):
            fail("the page that opens windows did not load")
        def windows():
            return requests.count("/child.html") + requests.count("/blocked.html")

        for _ in range(rng.randint(1, 3)):
            opened = windows()
            shown = requests.count("/shown.html")
            b.click_page()
            clicks += 1
            # The click's one window goes to whichever of the page's scripts
            # asks first while the click counts: the loop in its handler, or
            # the timer when it fires between the press and the click.
            if not wait_until(lambda: windows() > opened, 10):
                fail("a click on the page opened no window")
            b.tabs += 1
            # The next click is for the page, not for the window.
            if not wait_until(lambda: requests.count("/shown.html") > shown, 10):
                fail("the window a click opened did not close and give the page back")

    def external():
        # The first call shows a box, and a click on the page allows one more.
        b.open_tab("/external.html")
        b.wait_for_box()
        b.click_page()
        b.wait_for_box()

    def kill_one():
        nonlocal kills
        # Only processes that are up: one killed while the engine waits for
        # it to report in takes the whole browser down with it (the engine
        # aborts), which is the engine's fault and no page's.
        pages = [p for p in page_processes(b.pid) if age(p) > 2]
        if pages:
            try:
                os.kill(rng.choice(pages), signal.SIGKILL)
                kills += 1
            except OSError:
                pass

    def fresh_host():
        nonlocal fresh
        for host in hosts:
            if serve(host, port):
                b.open_tab("/fresh.html", host)
                if not requests.wait_for("/favicon.ico", host=host):
                    fail("no icon request went to %s" % host)
                fresh += 1
                return
        fail("no fresh host left")

    actions = [
        ("popups", popups, 3),
        ("external", external, 2),
        ("close", lambda: b.open_tab("/close.html"), 2),
        ("title", lambda: b.open_tab("/title.html"), 2),
        ("fresh host", fresh_host, 3),
        ("kill", kill_one, 3),
        ("answers", b.answers, 2),
    ]
    hogging = True
    if os.environ.get("SOAK_ACTIONS"):
        wanted = [n.strip() for n in os.environ["SOAK_ACTIONS"].split(",")]
        unknown = set(wanted) - {n for n, _, _ in actions} - {"hog"}
        if unknown:
            fail("no such action: %s" % ", ".join(sorted(unknown)))
        hogging = "hog" in wanted
        actions = [a for a in actions if a[0] in wanted]
        if not actions:
            actions = [("answers", b.answers, 1)]
    weighted = [(n, a) for n, a, w in actions for _ in range(w)]

    start = time.monotonic()
    deadline = start + seconds
    rounds = 0
    first_pass = []
    next_report = start + 60
    while time.monotonic() < deadline:
        rounds += 1
        # A memory hog first, and again every few minutes.
        if hogging and (not hogs or time.monotonic() - hogs[-1] > 180):
            t0 = time.monotonic()
            hog()
            log("%6.1f s  hog (%.1f s)" % (t0 - start, time.monotonic() - t0))
        # Every kind once, in a random order, then at random.
        if not first_pass:
            first_pass = [(n, a) for n, a, _ in actions]
            rng.shuffle(first_pass)
            first_pass.append(None)
        pick = first_pass.pop(0) if first_pass[0] else None
        name, action = pick or rng.choice(weighted)
        t0 = time.monotonic()
        action()
        watch()
        log("%6.1f s  %s (%.1f s)" % (t0 - start, name, time.monotonic() - t0))
        if time.monotonic() >= next_report:
            next_report += 60
            threads, fds = counts(b.pid)
            log("%6.1f s  threads %d, descriptors %d, PSS %d KiB, browser's heap %d KiB, "
                "page processes %d" % (time.monotonic() - start, threads, fds, pss_kb(tree(b.pid)),
                                       heap_kb(b.pid), len(page_processes(b.pid))))
        # Too many open pages only make the machine slow.
        if b.tabs > 12:
            b.close_tabs()
            b.answers()
        time.sleep(rng.uniform(0.1, 0.6))
    log("soak over after %.0f s: %d actions, %d clicks, %d fresh hosts, %d page processes killed, "
        "%d ended for their memory (largest %d MiB), %d message boxes answered, %d addresses typed, "
        "windows opened by the click handler %d and by the timer %d"
        % (time.monotonic() - start, rounds, clicks, fresh, kills, b.memory_ends, largest_mb,
           len(b.boxes), b.typed, requests.count("/child.html"), requests.count("/blocked.html")))
    if largest_mb > PAGE_MEMORY_LIMIT_MB + PAGE_MEMORY_SLACK_MB:
        fail("a page process grew to %d MiB" % largest_mb)

    # The hostile pages go; the browser must answer and come back to about
    # where it started.
    b.close_tabs()
    b.answers()
    # The engine keeps the process of a site whose last page closed for
    # reuse, one a site, for five minutes; each costs the browser a thread
    # and three descriptors meanwhile. SOAK_STRICT_END=1 waits them out.
    if os.environ.get("SOAK_STRICT_END") == "1":
        kept, wait = 0, REUSE_SECONDS + TIMEOUT
    else:
        kept, wait = min(REUSE_MAX, 1 + fresh), TIMEOUT
    log("waiting for the page processes to end (the engine may keep %d for reuse)" % kept)
    settled = wait_until(lambda: len(page_processes(b.pid)) <= 2 + kept, wait)
    # What the page processes still alive beyond the start's cost the
    # browser is the engine's, and is allowed for as it is counted.
    def allowed():
        extra = max(0, len(page_processes(b.pid)) - pages0)
        return THREAD_MARGIN + extra, FD_MARGIN + PROCESS_FDS * extra

    back = wait_until(lambda: counts(b.pid)[0] <= threads0 + allowed()[0]
                      and counts(b.pid)[1] <= fds0 + allowed()[1])
    # The browser's own threads keep its name (the engine, GLib and the
    # page memory watch name theirs): they must come back to their start
    # count exactly, once a site icon download stalled by a fresh host has
    # timed out and its worker has had no job for its idle time.
    own0 = names0.get(OWN_THREAD_NAME, 0)
    own_back = wait_until(lambda: thread_names(b.pid).get(OWN_THREAD_NAME, 0) <= own0,
                          ICON_TIMEOUT + WORKER_IDLE + TIMEOUT)
    b.answers()
    threads1, fds1 = counts(b.pid)
    log("after: threads %d, descriptors %d, PSS %d KiB (browser %d KiB, its heap %d KiB, "
        "%d page processes)" % (threads1, fds1, pss_kb(tree(b.pid)), pss_kb([b.pid]),
                                heap_kb(b.pid), len(page_processes(b.pid))))
    log("threads added: " + added(names0, thread_names(b.pid)))
    log("descriptors added: " + added(kinds0, fd_kinds(b.pid)))
    if not settled:
        fail("page processes of closed pages stay: %s" % page_processes(b.pid))
    if not own_back:
        fail("the browser's own threads %d -> %d"
             % (own0, thread_names(b.pid).get(OWN_THREAD_NAME, 0)))
    if not back:
        fail("threads %d -> %d, descriptors %d -> %d (margins %d, %d)"
             % ((threads0, threads1, fds0, fds1) + allowed()))

    b.remember()
    b.focus()
    xdotool("key", "--clearmodifiers", "alt+F4")
    try:
        rc = b.proc.wait(TIMEOUT)
    except subprocess.TimeoutExpired:
        b.proc.kill()
        fail("the browser did not end on Alt+F4")
    if rc != 0:
        fail("exit code %d, expected 0" % rc)
    if not wait_until(lambda: not b.left()):
        fail("processes left behind: %s" % b.left())
    stopping.set()
    log("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
