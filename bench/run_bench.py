#!/usr/bin/env python3
"""What the whole program costs on a real desktop, side by side with a blank-only screen saver.

Starts the built program on a private X server (Xvfb with openbox), with client windows and a private session
bus, drives it through its automation URLs and an X client of its own (nokto_run_probe), and reports one table:
the CPU of the program, of the processes started on its behalf (the accessibility bus and the like: children of
the program or of its session bus) and of the X server, in phases of 60 s each measured three times (median, with
the lowest and highest), among them the black still, with a client moving and with windows made and destroyed at
a slow, a middle and a fast pace; the first minute after launch as a phase of its own, and a launch while the
window manager frames 500 new windows; the settings window open and untouched on its home, ready and counting
down, once its sky has stilled; resident memory at rest, after that window churn, with the settings window and
with the quick panel open, over 50 black-out and wake cycles, and after ten opens and closes of the settings
window;
wake and black-out latency with the default wake effect; and, where Xorg's dummy driver is installed, two
screens of 1920x1080 side by side (Xvfb has one RandR output): the black still over both and the wake. The
peer, xscreensaver in blank-only mode, runs at the same time on a desktop of its own with the same clients, and
each figure of the program is also given as a ratio to the peer's. CPU comes from the scheduler's per-thread counters (/proc/PID/task/*/schedstat, nanoseconds), memory
from /proc/PID/status, the program's wake-ups a second from its threads' voluntary context switches there. Every X server is started on a display number of a private range (5300 and up, checked
free, held by the server's own lock), never one the server picks itself, which could be one another desktop
session on the machine is about to take.

It reports figures; it fails only when the program cannot be driven (it does not start, the black does not
come or go). A peer that cannot be driven is reported, not failed.

    python3 bench/run_bench.py                      # the whole run: 20, 100 and 500 clients, 1920x1080 (about an hour)
    python3 bench/run_bench.py --short              # a quick run (the test command runs this; under 3 minutes)
    python3 bench/run_bench.py --program before=/tmp/nokto-old/bin/nokto --program after=build-test/nokto
    python3 bench/run_bench.py --clients two-screens   # two screens only (needs xserver-xorg-video-dummy)

A program is given by its `nokto` front, in a build folder or an install prefix (as `cmake --install build
--prefix /tmp/nokto-old` lays it out): the front runs the program it finds beside it.
"""

import argparse
import ctypes
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FRAME_MS = 1000.0 / 60.0
SCREEN = (1920, 1080)
# Windows made and destroyed a second in the churn phases: a slow, a middle and a fast pace.
CHURN_PACES = (0.2, 5, 50)
CHURN_WINDOWS = 6  # a slow pace's phase lasts long enough for at least this many windows
BUSY_WINDOWS = 500  # windows a busy window manager frames in the busy phase
# The harness's own display numbers: far above the ones desktops and test sessions take (from 0 up).
DISPLAYS = range(5300, 5900)
PEER = "peer"
_display_lock = threading.Lock()
_next_display = [DISPLAYS.start + (os.getpid() % 100) * 5]


class HarnessError(Exception):
    pass


def per_thread_values(pid, file, value):
    """`value` of /proc/PID/task/*/`file` (its text) for each thread of a process now running, by thread id
    (none for a process gone, nor for a thread gone meanwhile)."""
    values = {}
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return values
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/{file}") as f:
                values[task] = value(f.read())
        except (OSError, ValueError, IndexError):
            pass
    return values


def cpu_nanoseconds(pid):
    """Time each thread of a process has spent on a CPU, in nanoseconds.

    The scheduler's counters are in nanoseconds, where /proc/PID/stat counts ticks of 10 ms: a phase of 60 s
    at the peer's 0.02 % of a core is a tick or two."""
    return per_thread_values(pid, "schedstat", lambda text: int(text.split()[0]))


def voluntary_switches(pid):
    """The times each thread of a process gave up the CPU to wait: each such wait ends in a wake-up, whatever
    the load on the machine."""
    def switches(text):
        return sum(int(line.split()[1]) for line in text.splitlines() if line.startswith("voluntary_ctxt_switches:"))
    return per_thread_values(pid, "status", switches)


class ThreadCounters:
    """One per-thread counter of a process over a phase, followed thread by thread: a thread that ends during
    the phase (an idle pool thread let go) keeps what it counted up to the last look, where a sum over the
    threads still running would lose all it ever counted and could even drop below the start."""

    def __init__(self, pid, read, from_zero=False):
        self.pid, self.read = pid, read
        self.start = {} if from_zero else read(pid)
        self.last = dict(self.start)

    def look(self):
        self.last.update(self.read(self.pid))

    def grown(self):
        self.look()
        return sum(value - self.start.get(thread, 0) for thread, value in self.last.items())


def reaped_children_seconds(pid):
    """CPU time of the program's children that have ended and been waited for (a transfer's short-lived helper
    and the like), in seconds; in ticks of 10 ms, since their threads are gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[13]) + int(fields[14])) / os.sysconf("SC_CLK_TCK")
    except (OSError, ValueError, IndexError):
        return 0.0


def process_parents():
    """Every process's parent, from /proc."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, ValueError, IndexError):
                pass
    return parents


def descendants(roots):
    """The processes below any of `roots`."""
    parents = process_parents()
    found = set()
    changed = True
    while changed:
        changed = False
        for pid, parent in parents.items():
            if pid not in found and (parent in roots or parent in found):
                found.add(pid)
                changed = True
    return found - set(roots)


def start_xvfb(spawn, screen):
    """An Xvfb on a free display of the harness's range; its process and display number."""
    return start_server(spawn, lambda number, fd: [
        "Xvfb", f":{number}", "-displayfd", str(fd), "-screen", "0", f"{screen[0]}x{screen[1]}x24", "-nolisten",
        "tcp", "-maxclients", "2048", "+extension", "RANDR", "+extension", "XInputExtension"])


# Xorg with the dummy driver: one RandR output per screen (Xvfb has only one), no input devices of its own (the
# harness drives the pointer through XTest), no virtual terminal switching.
XORG_DUMMY_CONF = """Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoAddGPU" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "{w}x{h}" 148.50 {w} 2008 2052 2200 {h} 1084 1089 1125 +hsync +vsync
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "{w}x{h}"
        Virtual {vw} {h}
    EndSubSection
EndSection
"""


def xorg_dummy_available():
    return shutil.which("Xorg") and shutil.which("xrandr") and Path("/usr/lib/xorg/modules/drivers/dummy_drv.so").exists()


def start_xorg_dummy(spawn, folder, screen, outputs):
    """Xorg with the dummy driver on a free display of the harness's range, its outputs side by side, each
    showing `screen`; its process and display number."""
    w, h = screen
    conf = folder / "xorg.conf"
    conf.write_text(XORG_DUMMY_CONF.format(w=w, h=h, vw=w * outputs))
    server, number = start_server(spawn, lambda number, fd: [
        "Xorg", f":{number}", "-displayfd", str(fd), "-config", str(conf), "-configdir", str(folder / "xorg.conf.d"),
        "-logfile", str(folder / "Xorg.log"), "-nolisten", "tcp", "-noreset", "-sharevts", "-novtswitch",
        "-maxclients", "2048"])
    # The first output is connected; the others take the mode and go to the right of the one before.
    env = {**os.environ, "DISPLAY": f":{number}"}
    for i in range(1, outputs):
        subprocess.run(["xrandr", "--addmode", f"DUMMY{i}", f"{w}x{h}"], env=env, capture_output=True)
        subprocess.run(["xrandr", "--output", f"DUMMY{i}", "--mode", f"{w}x{h}", "--right-of", f"DUMMY{i - 1}"],
                       env=env, capture_output=True)
    listed = subprocess.run(["xrandr", "--listmonitors"], env=env, capture_output=True, text=True).stdout
    if not listed.startswith(f"Monitors: {outputs}"):
        server.terminate()
        server.wait()
        raise HarnessError(f"Xorg's dummy driver did not give {outputs} outputs: {listed.strip()}")
    return server, number


def start_server(spawn, command):
    """An X server started with `command(number, displayfd)` on a free display of the harness's range."""
    for _ in range(len(DISPLAYS)):
        with _display_lock:
            number = _next_display[0]
            _next_display[0] = number + 1 if number + 1 < DISPLAYS.stop else DISPLAYS.start
        if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
            continue
        read_fd, write_fd = os.pipe()
        # With a display named, -displayfd only tells when the server accepts clients; a number taken since
        # the check makes the server refuse, and the next one is tried.
        xvfb = spawn(command(number, write_fd), pass_fds=(write_fd,))
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            ready = f.readline().strip()
        # A client must reach this server: a server of another session on the same number (one whose lock
        # file this machine's /tmp does not show) would answer the abstract socket instead.
        if ready and subprocess.run(["xprop", "-display", f":{number}", "-root", "-len", "1", "_XKB_RULES_NAMES"],
                                    capture_output=True).returncode == 0:
            return xvfb, number
        xvfb.terminate()
        xvfb.wait()
    raise HarnessError("no free display in the harness's range")


def memory_kib(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise HarnessError(f"no {key} for process {pid}")


def wait_until(seconds, check, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if check():
            return
        time.sleep(0.05)
    raise HarnessError(f"timed out waiting for {what}")


class Session:
    """One private desktop with the program (or the peer) running on it."""

    def __init__(self, label, nokto, probe, client, clients, workdir, wake_effect=None, compositor=False,
                 gpu=True, screens=1):
        self.label = label
        self.peer = label == PEER
        self.nokto = str(nokto)
        self.probe = str(probe)
        self.client = str(client)
        self.clients = clients
        self.dir = Path(tempfile.mkdtemp(prefix=f"nokto-bench-{label}-", dir=workdir))
        self.processes = []
        self.env = dict(os.environ)
        self.client_windows = []
        self.app = None
        self.xvfb = None
        self.bus = None
        self.wake_effect = wake_effect
        self.compositor = compositor
        self.gpu = gpu
        self.screens = screens

    # --- start and stop

    def spawn(self, args, **kwargs):
        p = subprocess.Popen(args, env=self.env, stdout=kwargs.pop("stdout", subprocess.DEVNULL),
                             stderr=kwargs.pop("stderr", subprocess.DEVNULL), **kwargs)
        self.processes.append(p)
        return p

    def start(self):
        runtime = self.dir / "runtime"
        runtime.mkdir(mode=0o700)
        for name in ("config", "state", "cache"):
            (self.dir / name).mkdir()
        self.env.update(XDG_RUNTIME_DIR=str(runtime), XDG_CONFIG_HOME=str(self.dir / "config"),
                        XDG_STATE_HOME=str(self.dir / "state"), XDG_CACHE_HOME=str(self.dir / "cache"),
                        HOME=str(self.dir))
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        if not self.gpu:
            # An EGL vendor list that names nothing: no GPU renderer starts, and a fade is the panels' own.
            self.env["__EGL_VENDOR_LIBRARY_FILENAMES"] = str(self.dir / "no-egl-vendors.json")
        settings = self.dir / "config" / "local.umbrafold"
        settings.mkdir()
        defaults = {"allowURLAutomation": True, "onboarded": True}
        if self.wake_effect:
            defaults["wakeEffect"] = self.wake_effect
        (settings / "defaults.json").write_text(json.dumps(defaults))
        # The peer: blank only, never locking, not blanking by itself while the waiting phases run.
        (self.dir / ".xscreensaver").write_text(
            "mode:\tblank\nlock:\tFalse\ntimeout:\t8:00:00\ncycle:\t0:00:00\nfade:\tFalse\nunfade:\tFalse\n"
            "splash:\tFalse\ndpmsEnabled:\tFalse\ngrabDesktopImages:\tFalse\n")
        self.log = self.dir / "state" / "local.umbrafold" / "Umbrafold.log"

        if self.screens > 1:
            self.xvfb, display = start_xorg_dummy(self.spawn, self.dir, SCREEN, self.screens)
        else:
            self.xvfb, display = start_xvfb(self.spawn, SCREEN)
        self.env["DISPLAY"] = f":{display}"
        if self.compositor:
            # Opacity, and so a fade, shows only under a compositing manager.
            self.spawn(["xcompmgr"])
        self.spawn(["openbox", "--sm-disable"], stdout=open(self.dir / "openbox.out", "w"), stderr=subprocess.STDOUT)
        wait_until(30, lambda: b"window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True).stdout, "openbox")
        self.bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                              stdout=subprocess.PIPE, text=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.stdout.readline().strip()
        self.start_clients()
        self.launch()

    def launch(self):
        """Starts the program (or the peer) and waits until it runs; the launch time is kept."""
        self.launched = time.monotonic()
        if self.peer:
            self.app = self.spawn(["xscreensaver", "-no-splash"], stdout=open(self.dir / "peer.out", "a"),
                                  stderr=subprocess.STDOUT)
            wait_until(30, lambda: self.run(["xscreensaver-command", "-time"]).returncode == 0,
                       "the peer to start")
            return
        self.app = self.spawn([self.nokto], stdout=open(self.dir / "nokto.out", "a"), stderr=subprocess.STDOUT)
        wait_until(30, lambda: self.log.exists() and self.log.read_text(errors="replace").count("started; monitors: ")
                   >= self.launches + 1, f"{self.label}: the program to start")
        self.launches += 1

    launches = 0

    def set_defaults(self, **values):
        """Changes settings as a user editing the file would; the program reads the change."""
        path = self.dir / "config" / "local.umbrafold" / "defaults.json"
        path.write_text(json.dumps({**json.loads(path.read_text()), **values}))

    def relaunch(self):
        """Quits the program and starts it again on the same desktop."""
        self.app.send_signal(signal.SIGTERM)
        try:
            self.app.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.app.kill()
            self.app.wait()
        self.processes.remove(self.app)
        self.launch()

    def start_clients(self):
        # The first window is of a common size (the one pinned and moved); the others tile the screen.
        columns = 10 if self.clients <= 100 else 25
        rows = (self.clients + columns - 1) // columns
        width, height = SCREEN[0] // columns, max(20, (SCREEN[1] - 40) // max(rows, 1))
        for i in range(self.clients):
            x, y, w, h = (i % columns) * width, 30 + (i // columns) * height, width - 12, max(10, height - 30)
            if i == 0:
                x, y, w, h = 200, 200, 400, 300
            colour = f"{(i * 37) % 200 + 40:02x}{(i * 71) % 200 + 40:02x}{(i * 113) % 200 + 40:02x}"
            p = self.spawn([self.client, colour, str(x), str(y), str(w), str(h), f"Client {i + 1}"],
                           stdout=subprocess.PIPE, text=True)
            self.client_windows.append(p.stdout.readline().strip())

    def stop(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
        for p in reversed(self.processes):
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()

    def app_alive(self):
        if self.app.poll() is not None:
            raise HarnessError(f"{self.label}: the program ended (status {self.app.returncode}); see {self.dir}")

    def helpers(self):
        """Processes started on the program's behalf: its children, and what its private session bus started
        for it (the accessibility bus and the like)."""
        return descendants({self.app.pid, self.bus.pid})

    # --- driving

    def run(self, args, timeout=30):
        return subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=timeout)

    def url(self, command):
        result = self.run([self.nokto, "nokto://" + command])
        if result.returncode != 0:
            raise HarnessError(f"{self.label}: nokto://{command} failed: {result.stderr.strip()}")

    def black_class(self):
        return "xscreensaver" if self.peer else "nokto"

    def black_out(self):
        if self.peer:
            self.run(["xscreensaver-command", "-activate"])
        else:
            self.url("blackout")
        if self.run([self.probe, "wait-black", "15", self.black_class()]).returncode != 0:
            raise HarnessError(f"{self.label}: the black did not map")

    def wake_input(self):
        """How the probe wakes the black: the peer takes no injected pointer motion as input (it stays black
        after XTest moves and wakes at a click), so it is clicked; the program wakes at a pointer move."""
        return "click" if self.peer else "move"

    def cycles(self, count, settle):
        command = ["/usr/bin/xscreensaver-command", "-activate"] if self.peer else [self.nokto, "nokto://blackout"]
        result = self.run([self.probe, "cycles", str(count), str(settle), "15", *command, self.black_class(),
                           self.wake_input()], timeout=count * (settle + 40) + 30)
        if result.returncode != 0:
            raise HarnessError(f"{self.label}: black-out and wake cycles failed: {result.stderr.strip()}")
        rows = []
        for line in result.stdout.splitlines():
            parts = line.split()
            if parts and parts[0] == "cycle":
                rows.append({parts[i]: float(parts[i + 1]) for i in range(2, len(parts), 2)})
        return rows

    def wake(self):
        if self.peer:
            self.run(["xscreensaver-command", "-deactivate"])
        else:
            self.url("dismiss")


def measure_phase(session, seconds, during=None, from_launch=False):
    """CPU over one phase as % of one core: the program, the processes started on its behalf, the X server.
    From the launch, the phase takes in the program's whole start. The threads are looked at twice a second,
    so one that ends meanwhile counts up to its last look."""
    helpers = session.helpers()
    groups = {"program": [session.app.pid], "helpers": sorted(helpers), "xserver": [session.xvfb.pid]}
    cpu = {pid: ThreadCounters(pid, cpu_nanoseconds, from_launch and pid == session.app.pid)
           for pids in groups.values() for pid in pids}
    switches = ThreadCounters(session.app.pid, voluntary_switches, from_launch)
    reaped = 0.0 if from_launch else reaped_children_seconds(session.app.pid)
    began = session.launched if from_launch else time.monotonic()
    stop = threading.Event()
    worker = threading.Thread(target=during, args=(stop,)) if during else None
    if worker:
        worker.start()
    while time.monotonic() < began + seconds:
        time.sleep(min(0.5, max(0.0, began + seconds - time.monotonic())))
        for counter in [*cpu.values(), switches]:
            counter.look()
    stop.set()
    if worker:
        worker.join()
    elapsed = time.monotonic() - began
    session.app_alive()
    # Helpers started during the phase count from their start; a child of the program that ended during it
    # counts through the time the program reaped (one of its session bus's that ended is lost with its time).
    groups["helpers"] = sorted(set(groups["helpers"]) | session.helpers())
    for pid in groups["helpers"]:
        cpu.setdefault(pid, ThreadCounters(pid, cpu_nanoseconds, from_zero=True))
    result = {name: 100.0 * sum(max(0, cpu[pid].grown()) for pid in pids) / 1e9 / elapsed
              for name, pids in groups.items()}
    result["helpers"] += 100.0 * max(0.0, reaped_children_seconds(session.app.pid) - reaped) / elapsed
    result["all"] = result["program"] + result["helpers"] + result["xserver"]
    result["wakeups"] = switches.grown() / elapsed
    result["helper_count"] = len(groups["helpers"])
    return result


def repeated(runs):
    """Median, lowest and highest of repeated phases, per measured group."""
    keys = [k for k in runs[0] if k != "helper_count"]
    out = {k: {"median": statistics.median(r[k] for r in runs), "low": min(r[k] for r in runs),
               "high": max(r[k] for r in runs), "runs": [r[k] for r in runs]} for k in keys}
    out["helper_count"] = max(r["helper_count"] for r in runs)
    return out


def mover(session):
    """Moves the first client window ten times a second with xdotool until stopped."""
    window = session.client_windows[0]

    def run(stop):
        step = 0
        next_move = time.monotonic()
        while not stop.is_set():
            x = 100 + (step % 20) * 15
            session.run(["xdotool", "windowmove", window, str(x), "200"])
            step += 1
            next_move += 0.1
            stop.wait(max(0.0, next_move - time.monotonic()))
    return run


def churner(session, per_second):
    """Makes, maps and destroys one window `per_second` times a second on the session's display until stopped."""
    display = session.env["DISPLAY"]

    def run(stop):
        churn(display, stop, per_second)
    return run


def xlib():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    for name in ("XMapWindow", "XDestroyWindow"):
        getattr(x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


def open_display(x11, display):
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise HarnessError(f"the window churn could not open display {display}")
    return dpy


def churn(display, stop, per_second):
    """Makes, maps and destroys one window `per_second` times a second until stopped; three stay mapped."""
    x11 = xlib()
    dpy = open_display(x11, display)
    root = x11.XDefaultRootWindow(dpy)
    made = []
    step, next_at = 0, time.monotonic()
    while not stop.is_set():
        w = x11.XCreateSimpleWindow(dpy, root, 50 + (step % 40) * 20, 100, 200, 150, 0, 0, 0x406080)
        x11.XMapWindow(dpy, w)
        made.append(w)
        if len(made) > 3:
            x11.XDestroyWindow(dpy, made.pop(0))
        x11.XFlush(dpy)
        step += 1
        next_at += 1.0 / per_second
        stop.wait(max(0.0, next_at - time.monotonic()))
    for w in made:
        x11.XDestroyWindow(dpy, w)
    x11.XCloseDisplay(dpy)


def launched_on_a_busy_desktop(session, args):
    """The program (or the peer) launched again while the window manager frames BUSY_WINDOWS new windows,
    measured from the launch; the windows go when the phase ends."""
    x11 = xlib()
    dpy = open_display(x11, session.env["DISPLAY"])
    root = x11.XDefaultRootWindow(dpy)
    made = []
    for i in range(BUSY_WINDOWS):
        w = x11.XCreateSimpleWindow(dpy, root, (i % 25) * 70, 40 + (i // 25) * 50, 60, 40, 0, 0, 0x604080)
        x11.XMapWindow(dpy, w)
        made.append(w)
    x11.XFlush(dpy)
    session.relaunch()
    result = measure_phase(session, args.phase_seconds, from_launch=True)
    for w in made:
        x11.XDestroyWindow(dpy, w)
    x11.XCloseDisplay(dpy)
    time.sleep(args.window_settle)
    return result


def churn_phase(pace):
    return f"black_churn_{pace:g}"


def churn_paces(args):
    # The quick run has no time for a slow pace.
    return CHURN_PACES[-1:] if args.short else CHURN_PACES


def churn_seconds(args, pace):
    return max(args.phase_seconds, CHURN_WINDOWS / pace)


def rss(session):
    """Resident memory of the program and of the processes started on its behalf, in MiB."""
    helpers = 0.0
    for pid in session.helpers():
        try:
            helpers += memory_kib(pid, "VmRSS") / 1024
        except (OSError, HarnessError):
            pass
    return {"program": memory_kib(session.app.pid, "VmRSS") / 1024,
            "program_anon": memory_kib(session.app.pid, "RssAnon") / 1024, "helpers": helpers}


def measure_session(session, args):
    r = {}
    session.start()
    wanted = args.phases
    phases = {}
    if "first_minute" in wanted:
        # The first minute after launch, a phase of its own: measured from the launch, once per launch.
        firsts = []
        for n in range(args.repeats):
            if n:
                session.relaunch()
            firsts.append(measure_phase(session, args.first_minute, from_launch=True))
        phases["first_minute"] = repeated(firsts)
    time.sleep(args.settle)
    r["rss_start"] = rss(session)
    pid = session.app.pid

    def measured(name, during=None, seconds=None, key=None):
        if name in wanted:
            phases[key or name] = repeated([measure_phase(session, seconds or args.phase_seconds, during and during())
                                            for _ in range(args.repeats)])

    measured("waiting")
    if "busy" in wanted:
        phases["busy"] = repeated([launched_on_a_busy_desktop(session, args) for _ in range(args.repeats)])
        pid = session.app.pid
    if wanted & {"black_still", "black_moving", "black_churn"}:
        session.black_out()
        time.sleep(args.settle)
        measured("black_still")
        measured("black_moving", lambda: mover(session))
        if "black_churn" in wanted:
            for pace in churn_paces(args):
                measured("black_churn", lambda: churner(session, pace), churn_seconds(args, pace), churn_phase(pace))
            r["rss_after_churn"] = rss(session)
        session.wake()
        time.sleep(args.settle)
    if not session.peer and "black_pinned" in wanted:
        # A pinned window lit: the first client comes forward and is pinned, then the black comes back.
        session.run(["xdotool", "windowactivate", "--sync", session.client_windows[0]])
        time.sleep(0.5)
        session.url("pin")
        wait_until(10, lambda: "pinned " in session.log.read_text(errors="replace"), f"{session.label}: the pin")
        session.black_out()
        time.sleep(args.settle)
        measured("black_pinned")
        session.wake()
        time.sleep(args.settle)
        session.url("pin")  # the pin toggles off again
    r["phases"] = phases

    if "cycles" in wanted:
        before_cycles = rss(session)["program"]
        cycles = session.cycles(args.cycles, 2.3)
        session.app_alive()
        r["rss_before_cycles_mib"] = before_cycles
        r["rss_after_cycles_mib"] = memory_kib(pid, "VmRSS") / 1024
        r["rss_growth_mib"] = r["rss_after_cycles_mib"] - before_cycles
        r["rss_peak_mib"] = memory_kib(pid, "VmHWM") / 1024
        r["cycles"] = len(cycles)
        last = cycles[-args.wakes:]
        for key, name in (("wake_gone_ms", "wake_ms"), ("wake_first_ms", "wake_first_ms"),
                          ("blackout_ms", "blackout_ms")):
            values = [c[key] for c in last]
            r[name] = latency(values)

    if not session.peer and wanted & {"settings_cycles", "settings_open"}:
        # The home page ready, its ring counting down: "only the video" needs the accessibility bus, which
        # this desktop has not, and would show the home asking for it instead.
        session.set_defaults(videoOnly=False)
        time.sleep(args.settle)
    # Before the window stays open for the phase below.
    if not session.peer and "settings_cycles" in wanted:
        r["settings_cycles_anon"] = settings_cycles(session, args)
    if not session.peer and "settings_open" in wanted:
        # The settings window open and untouched, then the quick panel open beside it.
        stilled = session.log.read_text(errors="replace").count(SKY_STILL)
        session.url("settings")
        time.sleep(args.window_settle)
        # Its sky moves until 20 s after the last input, as it should; the window is measured once that ends.
        try:
            wait_until(60, lambda: session.log.read_text(errors="replace").count(SKY_STILL) > stilled,
                       f"{session.label}: the settings sky to still")
            time.sleep(args.settle)
        except HarnessError as e:
            print(f"note: {e}; measured as it is", file=sys.stderr)
        r["rss_settings"] = rss(session)
        phases["settings_open"] = repeated([measure_phase(session, args.phase_seconds)])
        session.url("panel")
        time.sleep(args.window_settle)
        r["rss_panel"] = rss(session)
    return r


def settings_window(session):
    """The settings window's id, where one is shown."""
    found = session.run(["xdotool", "search", "--onlyvisible", "--name", "^Nokto$"]).stdout.split()
    return found[0] if found else None


def settings_cycles(session, args):
    """The program's anonymous memory (MiB) after each of SETTINGS_CYCLES opens and closes of the settings
    window."""
    anon = []
    for _ in range(SETTINGS_CYCLES):
        session.url("settings")
        wait_until(10, lambda: settings_window(session), f"{session.label}: the settings window to open")
        time.sleep(args.settle)
        window = settings_window(session)
        session.run(["xdotool", "windowactivate", "--sync", window])
        session.run(["xdotool", "key", "--clearmodifiers", "ctrl+w"])
        wait_until(10, lambda: not settings_window(session), f"{session.label}: the settings window to close")
        time.sleep(args.settle)
        anon.append(memory_kib(session.app.pid, "RssAnon") / 1024)
    return anon


SETTINGS_CYCLES = 10
ALL_PHASES = ("first_minute", "waiting", "busy", "black_still", "black_moving", "black_churn", "black_pinned",
              "cycles", "settings_open", "settings_cycles")


SKY_STILL = "settings sky: still"


def measure_fade(session, args):
    """Wake latency with the fading effect under a compositing manager: its first step and its end."""
    session.start()
    time.sleep(args.settle)
    # Under a compositing manager the GPU renderer is prewarmed at launch, and its driver counts here.
    r = {"rss_start": rss(session)}
    cycles = session.cycles(args.wakes, 2.3)
    for key, name in (("wake_first_ms", "wake_first_ms"), ("wake_gone_ms", "wake_gone_ms")):
        values = [c[key] for c in cycles]
        r[name] = latency(values)
    log = session.log.read_text(errors="replace") if not session.peer else ""
    r["watchdog_lines"] = log.count("watchdog cleared")
    drawn = first_gpu_frames(log)
    if drawn:
        r["wake_first_gpu_ms"] = latency(drawn)
    return r


def measure_two_screens(session, args):
    """Two screens side by side (Xorg's dummy driver): the black still over both, and the wake."""
    session.start()
    time.sleep(args.settle)
    r = {"rss_start": rss(session)}
    if not session.peer:
        started = re.search(r"started; monitors: ([^;]*);", session.log.read_text(errors="replace"))
        r["monitors"] = started.group(1) if started else "?"
    session.black_out()
    time.sleep(args.settle)
    r["phases"] = {"black_still": repeated([measure_phase(session, args.phase_seconds) for _ in range(args.repeats)])}
    session.wake()
    time.sleep(args.settle)
    cycles = session.cycles(args.cycles, 2.3)
    session.app_alive()
    r["cycles"] = len(cycles)
    last = cycles[-args.wakes:]
    for key, name in (("wake_gone_ms", "wake_ms"), ("wake_first_ms", "wake_first_ms"), ("blackout_ms", "blackout_ms")):
        values = [c[key] for c in last]
        r[name] = latency(values)
    return r


def latency(values):
    """How many, their median and the worst of a list of latencies."""
    return {"count": len(values), "median": statistics.median(values), "worst": max(values)}


def first_gpu_frames(log):
    """The fading wakes' first GPU-drawn frames, in ms after their effect view was made, from the log."""
    pattern = re.compile(r"effect fade light .*, first GPU frame ([0-9.]+)ms")
    return [float(m.group(1)) for m in pattern.finditer(log)]


def phase_row(name, phase, group):
    return (f"CPU {name}, {group}", lambda r: r["phases"].get(phase, {}).get(group), "%")


PHASES = [("first minute", "first_minute"), ("waiting", "waiting"),
          (f"from launch, the window manager framing {BUSY_WINDOWS} new windows", "busy"), ("black still", "black_still"),
          ("black, client moving", "black_moving"),
          *((f"black, a window made and destroyed {pace:g} times a second", churn_phase(pace)) for pace in CHURN_PACES),
          ("black, pinned lit", "black_pinned"), ("settings window open", "settings_open")]

def wakeups_row(name, phase):
    return (f"Wake-ups a second {name}, program", lambda r: r["phases"].get(phase, {}).get("wakeups"), "/s")


def per_churned_window(pace):
    """The program's wake-ups per window made and destroyed in the churn phase of that pace (all of its
    wake-ups over the phase, the few it has at rest included)."""
    def get(r):
        wakeups = r["phases"].get(churn_phase(pace), {}).get("wakeups")
        if not wakeups:
            return None
        return {k: (v / pace if k != "runs" else [x / pace for x in v]) for k, v in wakeups.items()}
    return get


def settings_cycles_growth(r):
    """The program's anonymous memory after the last open and close of the settings window, over the first."""
    anon = r.get("settings_cycles_anon")
    return anon[-1] - anon[0] if anon else None


ROWS = [row for name, phase in PHASES for row in
        (phase_row(name, phase, "program"), phase_row(name, phase, "helpers"), phase_row(name, phase, "xserver"),
         phase_row(name, phase, "all"), wakeups_row(name, phase))]
ROWS += [
    *((f"Wake-ups per window made and destroyed {pace:g} a second, program", per_churned_window(pace), "/window")
      for pace in CHURN_PACES),
    (f"Anonymous memory after {SETTINGS_CYCLES} opens and closes of the settings window, over the first",
     settings_cycles_growth, "MiB+"),
    ("RSS after start", lambda r: r["rss_start"]["program"], "MiB"),
    ("RSS after start, anonymous pages", lambda r: r["rss_start"]["program_anon"], "MiB"),
    ("RSS after start, processes on its behalf", lambda r: r["rss_start"]["helpers"], "MiB"),
    ("RSS with the settings window open", lambda r: r.get("rss_settings", {}).get("program"), "MiB"),
    ("RSS with the settings window and the quick panel open", lambda r: r.get("rss_panel", {}).get("program"), "MiB"),
    ("RSS after the window churn", lambda r: r.get("rss_after_churn", {}).get("program"), "MiB"),
    ("RSS growth over the cycles", lambda r: r["rss_growth_mib"], "MiB+"),
    ("RSS peak", lambda r: r["rss_peak_mib"], "MiB"),
    ("Wake: pointer move (the peer: click) to black gone, median", lambda r: r["wake_ms"]["median"], "ms"),
    ("Wake: pointer move (the peer: click) to black gone, worst", lambda r: r["wake_ms"]["worst"], "ms"),
    ("Wake: first visible step, median", lambda r: r["wake_first_ms"]["median"], "ms"),
    ("Black-out command to black mapped, median", lambda r: r["blackout_ms"]["median"], "ms"),
    ("Black-out command to black mapped, worst", lambda r: r["blackout_ms"]["worst"], "ms"),
]

# The fading wake drawn by the GPU renderer's effect panels, and the panels' own fade where no renderer starts.
FADES = {"fade": "drawn by the GPU renderer where it starts (on a graphics card; elsewhere the panels' own fade)",
         "fade-plain": "the panels' own fade (no GPU renderer)"}

FADE_ROWS = [
    ("Fading wake: first step, median", lambda r: r["wake_first_ms"]["median"], "ms"),
    ("Fading wake: first step, worst", lambda r: r["wake_first_ms"]["worst"], "ms"),
    ("Fading wake: black gone, median", lambda r: r["wake_gone_ms"]["median"], "ms"),
    # Only where the renderer draws the fade; from the effect's first step to its first frame on screen.
    ("Fading wake: first GPU frame, median", lambda r: r.get("wake_first_gpu_ms", {}).get("median"), "ms"),
    ("Fading wake: first GPU frame, worst", lambda r: r.get("wake_first_gpu_ms", {}).get("worst"), "ms"),
    ("RSS after start", lambda r: r["rss_start"]["program"], "MiB"),
    ("RSS after start, anonymous pages", lambda r: r["rss_start"]["program_anon"], "MiB"),
    ("Effects ended by the watchdog (no end from the display)", lambda r: r.get("watchdog_lines"), "lines"),
]

# Two screens side by side: only where Xorg's dummy driver is installed (the full run; the short one has none).
TWO_SCREENS = "two-screens"

TWO_SCREEN_ROWS = [
    *(phase_row("black still", "black_still", group) for group in ("program", "helpers", "xserver", "all")),
    ("Wake: pointer move (the peer: click) to black gone, median", lambda r: r["wake_ms"]["median"], "ms"),
    ("Wake: pointer move (the peer: click) to black gone, worst", lambda r: r["wake_ms"]["worst"], "ms"),
    ("Wake: first visible step, median", lambda r: r["wake_first_ms"]["median"], "ms"),
    ("Black-out command to black mapped, median", lambda r: r["blackout_ms"]["median"], "ms"),
    ("Black-out command to black mapped, worst", lambda r: r["blackout_ms"]["worst"], "ms"),
    ("RSS after start", lambda r: r["rss_start"]["program"], "MiB"),
]


def formatted(value, unit):
    if value is None:
        return "n/a"
    if isinstance(value, dict) and unit in ("/s", "/window"):  # wake-ups of a repeated phase
        if len(value["runs"]) == 1:
            return f"{value['median']:.1f} {unit}"
        return f"{value['median']:.1f} {unit} ({value['low']:.1f}-{value['high']:.1f})"
    if isinstance(value, dict):  # a repeated phase: median (lowest to highest)
        if len(value["runs"]) == 1:
            return f"{value['median']:.3f} %"
        return f"{value['median']:.3f} % ({value['low']:.3f}-{value['high']:.3f})"
    if unit == "lines":
        return f"{value}"
    if unit == "MiB+":
        return f"{value:+.2f} MiB"
    return f"{value:.1f} {unit}"


def number(value):
    return value["median"] if isinstance(value, dict) else value


def ratio(value, peer):
    """The program's figure over the peer's, for the row's ratio column."""
    if value is None or peer is None:
        return ""
    a, b = number(value), number(peer)
    if b is None or a is None:
        return ""
    if b <= 1e-4:
        return "peer 0"
    return f"x{a / b:.1f}"


def table(results, args):
    labels = list(results)
    programs = [label for label in labels if label != PEER]
    lines = []
    header = ["", *labels, *(f"{label}/peer" for label in programs if PEER in labels)]
    for clients in args.runs:
        first = results[programs[0]].get(clients)
        cycles = first.get("cycles", 0) if first else 0
        if clients in FADES:
            lines.append(f"Wake effect \"fade\" under a compositing manager (xcompmgr), {FADES[clients]}, "
                         f"20 client windows, {args.wakes} wakes")
        elif clients == TWO_SCREENS:
            monitors = first.get("monitors", "?") if first else "?"
            lines.append(f"Two screens of {SCREEN[0]}x{SCREEN[1]} side by side (Xorg, dummy driver; the program saw: "
                         f"{monitors}), 20 client windows; the black still in phases of {args.phase_seconds:g} s "
                         f"measured {args.repeats} times; {cycles} black-out and wake cycles with the default wake "
                         f"effect, latencies over the last {args.wakes}")
        else:
            lines.append(f"{clients} client windows on {SCREEN[0]}x{SCREEN[1]}; phases of {args.phase_seconds:g} s "
                         f"measured {args.repeats} times (median, lowest-highest); the first minute after each of "
                         f"{args.repeats} launches; {cycles} black-out and wake cycles with the default wake effect, "
                         f"latencies over the last {args.wakes}; CPU as % of one core; \"helpers\": processes "
                         f"started on the program's behalf; \"all\": the program, its helpers and the X server")
        body = []
        rows = FADE_ROWS if clients in FADES else TWO_SCREEN_ROWS if clients == TWO_SCREENS else ROWS
        for name, get, unit in rows:
            row = [name]
            values = {}
            for label in labels:
                r = results[label].get(clients)
                if not r or "error" in r:
                    row.append("failed" if r else "n/a")
                    continue
                try:
                    values[label] = get(r)
                except (KeyError, TypeError):
                    values[label] = None
                row.append(formatted(values[label], unit))
            if PEER in labels:
                row += [ratio(values.get(label), values.get(PEER)) for label in programs]
            body.append(row)
        widths = [max(len(str(row[i])) for row in [header, *body]) for i in range(len(header))]
        for row in [header, *body]:
            lines.append("  ".join(str(c).ljust(widths[i]) if i == 0 else str(c).rjust(widths[i])
                                   for i, c in enumerate(row)).rstrip())
        for label in labels:
            r = results[label].get(clients)
            if r and "error" in r:
                lines.append(f"{label}: {r['error']}")
        lines.append("")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(ROOT / "build-test"), help="the build tree (default build-test)")
    parser.add_argument("--program", action="append", default=[], metavar="LABEL=PATH",
                        help="a program to measure (default: the build tree's nokto); several run side by side")
    parser.add_argument("--clients",
                        help="client window counts, comma separated (default 20,100,500); \"fade\" or "
                             "\"fade-plain\" among them selects only those fading-wake runs, \"two-screens\" the "
                             "run on two screens (Xorg's dummy driver; part of the whole run where installed)")
    parser.add_argument("--phase-seconds", type=float, default=60.0, help="length of each CPU phase (default 60)")
    parser.add_argument("--repeats", type=int, default=3, help="times each phase is measured (default 3)")
    parser.add_argument("--first-minute", type=float, default=60.0,
                        help="length of the phase from the launch (default 60)")
    parser.add_argument("--cycles", type=int, default=50, help="black-out and wake cycles (default 50)")
    parser.add_argument("--wakes", type=int, default=20, help="latencies over the last this many cycles (default 20)")
    parser.add_argument("--settle", type=float, default=2.0, help="seconds to settle before each phase (default 2)")
    parser.add_argument("--window-settle", type=float, default=10.0,
                        help="seconds after opening the settings window or the quick panel (default 10)")
    parser.add_argument("--short", action="store_true",
                        help="a quick run: 20 clients, 2 s phases measured once, 3 cycles")
    parser.add_argument("--no-peer", dest="peer", action="store_false",
                        help="leave out the peer (xscreensaver in blank-only mode)")
    parser.add_argument("--no-fade", dest="fade", action="store_false",
                        help="skip the wakes with the fading effect under a compositing manager")
    parser.add_argument("--out", help="output folder (default BUILD/bench-run)")
    parser.add_argument("--phases", default=",".join(ALL_PHASES),
                        help="the phases of a client count to measure, comma separated (default all: "
                             + ",".join(ALL_PHASES) + ")")
    parser.add_argument("--screen", default="1920x1080", help="the screen's size (default 1920x1080)")
    args = parser.parse_args()
    args.phases = set(args.phases.split(","))
    if args.phases - set(ALL_PHASES):
        raise SystemExit(f"run_bench: unknown phases {', '.join(sorted(args.phases - set(ALL_PHASES)))}")
    global SCREEN
    SCREEN = tuple(int(n) for n in args.screen.split("x"))
    # The two-screen run comes with the whole run, or when named.
    two_screens = not args.short and not args.clients
    if args.short:
        args.clients = args.clients or "20"
        args.phase_seconds, args.cycles, args.wakes, args.settle = 2.0, 3, 3, 1.0
        args.repeats, args.first_minute, args.window_settle = 1, 3.0, 2.0
        args.phases -= {"settings_cycles"}
    args.clients = args.clients or "20,100,500"
    names = args.clients.split(",")
    fades = [n for n in names if n in FADES]
    two_screens = two_screens or TWO_SCREENS in names
    args.clients = [int(n) for n in names if n not in FADES and n != TWO_SCREENS]
    build = Path(args.build).resolve()
    probe = build / "bench" / "nokto_run_probe"
    client = build / "tests" / "nokto_x11_client"
    programs = {}
    for given in args.program or [f"nokto={build / 'nokto'}"]:
        label, _, path = given.partition("=")
        if label == PEER:
            raise SystemExit(f"run_bench: \"{PEER}\" names the peer; give the program another label")
        programs[label] = Path(path).resolve()
    for tool in ["Xvfb", "openbox", "xdotool", "xprop", "dbus-daemon"]:
        if not shutil.which(tool):
            raise SystemExit(f"run_bench: {tool} is missing (scripts/install-deps.sh installs it)")
    for path in [probe, client, *programs.values()]:
        if not path.exists():
            raise SystemExit(f"run_bench: {path} is missing; build first")
    peer = args.peer and shutil.which("xscreensaver") and shutil.which("xscreensaver-command")
    if args.peer and not peer:
        if not args.short:
            raise SystemExit("run_bench: xscreensaver is missing (scripts/install-deps.sh installs it); "
                             "--no-peer measures without the peer")
        print("run_bench: xscreensaver is not installed; the short run goes without the peer")
    out = Path(args.out) if args.out else build / "bench-run"
    out.mkdir(parents=True, exist_ok=True)
    workdir = tempfile.mkdtemp(prefix="nokto-bench-")

    labels = {**programs, **({PEER: shutil.which("xscreensaver")} if peer else {})}
    results = {label: {} for label in labels}
    failed = False
    load_at_start = os.getloadavg()
    # Only the fading wakes named in --clients run; where none is named, both follow the client counts.
    if args.fade and shutil.which("xcompmgr"):
        fades = fades or ([] if names == [TWO_SCREENS] else list(FADES))
    else:
        fades = []
    if two_screens and not xorg_dummy_available():
        print("run_bench: Xorg with the dummy driver (xserver-xorg-video-dummy) or xrandr is missing; "
              "no two-screen run")
        two_screens = False
    runs = args.runs = [*args.clients, *fades, *([TWO_SCREENS] if two_screens else [])]
    for clients in runs:
        # The fading wakes are the program's own: the peer has none to compare.
        if clients in FADES:
            sessions = {label: Session(label, path, probe, client, 20, workdir, "fade", True, clients == "fade")
                        for label, path in programs.items()}
        elif clients == TWO_SCREENS:
            sessions = {label: Session(label, path, probe, client, 20, workdir, screens=2)
                        for label, path in labels.items()}
        else:
            sessions = {label: Session(label, path, probe, client, clients, workdir)
                        for label, path in labels.items()}

        def measure(label):
            try:
                run = (measure_fade if clients in FADES else measure_two_screens if clients == TWO_SCREENS
                       else measure_session)
                results[label][clients] = run(sessions[label], args)
            except (HarnessError, subprocess.TimeoutExpired, OSError) as error:
                results[label][clients] = {"error": str(error)}
            finally:
                sessions[label].stop()

        threads = [threading.Thread(target=measure, args=(label,)) for label in sessions]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        failed = failed or any("error" in results[label][clients] for label in programs)

    text = table(results, args)
    uptime_load = os.getloadavg()
    text += (f"machine: {os.cpu_count()} cores, load average {load_at_start[0]:.1f} {load_at_start[1]:.1f} "
             f"{load_at_start[2]:.1f} at the start, {uptime_load[0]:.1f} {uptime_load[1]:.1f} "
             f"{uptime_load[2]:.1f} at the end\n")
    print(text)
    (out / "run-bench.txt").write_text(text)
    (out / "run-bench.json").write_text(json.dumps(
        {"settings": {k: sorted(v) if isinstance(v, set) else v for k, v in vars(args).items()}, "programs": {k: str(v) for k, v in labels.items()},
         "load_average": uptime_load, "load_average_at_start": load_at_start,
         "results": {l: {str(c): r for c, r in v.items()} for l, v in results.items()}},
        indent=2))
    print(f"written: {out / 'run-bench.txt'} and {out / 'run-bench.json'}")
    if failed:
        print(f"run_bench: the program could not be driven; its files stay in {workdir}", file=sys.stderr)
        return 1
    shutil.rmtree(workdir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
