#!/usr/bin/env python3
"""What the program costs at rest, phase by phase, on a private desktop.

Starts each given program on its own Xvfb with openbox, client windows and a private session bus (all
programs side by side, so a loaded machine weighs on them alike), and reports CPU as a share of one core
(user plus system time from /proc/PID/stat) for the program and its X server:

    first minute   waiting (no black): from launch, start-up included, and the minute after it started
    waiting        the next --phase seconds
    black still    the black shown, nothing moving
    churn          while black, an X client makes and destroys a window 50 times a second
and resident memory (VmRSS) at rest, after the churn and once it settled again.

    python3 bench/rest_cost.py --program before=/tmp/nokto-old --program after=build-test/nokto
"""

import argparse
import ctypes
import json
import os
import signal
import subprocess
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
TICKS = os.sysconf("SC_CLK_TCK")
SCREEN = (1280, 800)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def wait_until(seconds, check, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if check():
            return
        time.sleep(0.05)
    raise RuntimeError(f"timed out waiting for {what}")


class Desktop:
    def __init__(self, label, nokto, build, clients):
        self.label, self.nokto, self.build, self.clients = label, str(nokto), build, clients
        self.dir = Path(tempfile.mkdtemp(prefix=f"nokto-rest-{label}-"))
        self.env = dict(os.environ)
        self.processes = []

    def spawn(self, args, **kw):
        p = subprocess.Popen(args, env=self.env, stdout=kw.pop("stdout", subprocess.DEVNULL),
                             stderr=kw.pop("stderr", subprocess.DEVNULL), **kw)
        self.processes.append(p)
        return p

    def start(self):
        runtime = self.dir / "runtime"
        runtime.mkdir(mode=0o700)
        for name in ("config", "state", "cache"):
            (self.dir / name).mkdir()
        self.env.update(XDG_RUNTIME_DIR=str(runtime), XDG_CONFIG_HOME=str(self.dir / "config"),
                        XDG_STATE_HOME=str(self.dir / "state"), XDG_CACHE_HOME=str(self.dir / "cache"))
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        settings = self.dir / "config" / "local.umbrafold"
        settings.mkdir()
        (settings / "defaults.json").write_text(json.dumps({"allowURLAutomation": True, "onboarded": True}))
        self.log = self.dir / "state" / "local.umbrafold" / "Umbrafold.log"
        read_fd, write_fd = os.pipe()
        self.xvfb = self.spawn(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                                "-nolisten", "tcp", "-maxclients", "2048", "+extension", "RANDR",
                                "+extension", "XInputExtension"],
                               pass_fds=(write_fd,))
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            self.env["DISPLAY"] = ":" + f.readline().strip()
        self.spawn(["openbox", "--sm-disable"])
        wait_until(10, lambda: b"window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True).stdout, "openbox")
        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE,
                         text=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        client = self.build / "tests" / "nokto_x11_client"
        columns = 20
        rows = (self.clients + columns - 1) // columns
        width, height = SCREEN[0] // columns, max(12, (SCREEN[1] - 40) // max(rows, 1))
        for i in range(self.clients):
            x, y = (i % columns) * width, 30 + (i // columns) * height
            p = self.spawn([str(client), f"{(i * 37) % 200 + 40:02x}4080", str(x), str(y), str(width - 4),
                            str(max(8, height - 4)), f"Client {i + 1}"], stdout=subprocess.PIPE, text=True)
            p.stdout.readline()
        self.app = self.spawn([self.nokto], stdout=open(self.dir / "nokto.out", "w"), stderr=subprocess.STDOUT)
        self.started = time.monotonic()
        wait_until(60, lambda: self.log.exists() and "started; monitors: " in self.log.read_text(errors="replace"),
                   f"{self.label}: the program to start")
        self.ready = time.monotonic()
        self.cpu_at_ready = self.cpu()

    def stop(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
        for p in reversed(self.processes):
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()

    def url(self, command):
        subprocess.run([self.nokto, "nokto://" + command], env=self.env, capture_output=True, timeout=30)

    def black_out(self):
        self.url("blackout")
        probe = self.build / "bench" / "nokto_run_probe"
        if subprocess.run([str(probe), "wait-black", "15"], env=self.env).returncode != 0:
            raise RuntimeError(f"{self.label}: the black did not map")

    def cpu(self):
        return cpu_seconds(self.app.pid), cpu_seconds(self.xvfb.pid)


def churn(display, stop):
    """Makes, maps and destroys one window 50 times a second until stopped."""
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
    dpy = x11.XOpenDisplay(display.encode())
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
        next_at += 0.02
        stop.wait(max(0.0, next_at - time.monotonic()))
    for w in made:
        x11.XDestroyWindow(dpy, w)
    x11.XFlush(dpy)


def phase(desktops, seconds, during=None, record=None):
    recorders = []
    if record:
        # perf's own start-up comes before the phase is measured.
        recorders = [subprocess.Popen(["perf", "record", "-g", "-q", "-o", f"{record}-{d.label}.data", "-p",
                                       str(d.app.pid)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                     for d in desktops]
        time.sleep(1)
    start = {d.label: d.cpu() for d in desktops}
    began = time.monotonic()
    stop = threading.Event()
    workers = [threading.Thread(target=during, args=(d.env["DISPLAY"], stop)) for d in desktops] if during else []
    for w in workers:
        w.start()
    time.sleep(seconds)
    stop.set()
    for w in workers:
        w.join()
    elapsed = time.monotonic() - began
    for r in recorders:
        r.send_signal(signal.SIGINT)
        r.wait()
    out = {}
    for d in desktops:
        p, x = d.cpu()
        out[d.label] = (100 * (p - start[d.label][0]) / elapsed, 100 * (x - start[d.label][1]) / elapsed)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", action="append", default=[], metavar="LABEL=PATH")
    parser.add_argument("--build", default=str(ROOT / "build-test"))
    parser.add_argument("--clients", type=int, default=20)
    parser.add_argument("--phase", type=float, default=60.0, help="seconds of each later phase (default 60)")
    parser.add_argument("--churn", type=float, default=30.0, help="seconds of window churn (default 30)")
    parser.add_argument("--skip-first-minute", action="store_true")
    parser.add_argument("--perf", metavar="PREFIX", help="record each later phase with perf into PREFIX-PHASE-LABEL.data")
    args = parser.parse_args()
    build = Path(args.build).resolve()
    programs = [p.partition("=") for p in args.program] or [("nokto", "=", str(build / "nokto"))]
    desktops = [Desktop(label, Path(path).resolve(), build, args.clients) for label, _, path in programs]
    rows = {}
    try:
        for d in desktops:
            d.start()
        if not args.skip_first_minute:
            # From launch (its start-up included), and the minute after it said it started.
            time.sleep(max(0.0, 60 - (time.monotonic() - max(d.ready for d in desktops))))
            rows["first minute, launch"] = {d.label: (100 * d.cpu()[0] / (time.monotonic() - d.started), None)
                                            for d in desktops}
            rows["first minute, ready"] = {d.label: tuple(100 * (a - b) / (time.monotonic() - d.ready)
                                                          for a, b in zip(d.cpu(), d.cpu_at_ready))
                                           for d in desktops}
        rows["rss at rest MiB"] = {d.label: (rss_mib(d.app.pid), None) for d in desktops}
        record = (lambda name: f"{args.perf}-{name}") if args.perf else (lambda name: None)
        rows["waiting"] = phase(desktops, args.phase, record=record("waiting"))
        for d in desktops:
            d.black_out()
        time.sleep(3)
        rows["black still"] = phase(desktops, args.phase, record=record("still"))
        rows["churn 50/s"] = phase(desktops, args.churn, churn, record("churn"))
        rows["rss after churn MiB"] = {d.label: (rss_mib(d.app.pid), None) for d in desktops}
        time.sleep(10)
        rows["rss 10 s later MiB"] = {d.label: (rss_mib(d.app.pid), None) for d in desktops}
    finally:
        for d in desktops:
            d.stop()
    labels = [d.label for d in desktops]
    print(f"{args.clients} client windows; phases of {args.phase:g} s, churn {args.churn:g} s; load "
          f"{os.getloadavg()[0]:.1f}; CPU in % of one core as program / X server")
    print(f"{'':22}" + "".join(f"{label:>24}" for label in labels))
    for name, row in rows.items():
        cells = []
        for label in labels:
            p, x = row[label]
            cells.append(f"{p:.3f}" if x is None else f"{p:.3f} / {x:.3f}")
        print(f"{name:22}" + "".join(f"{c:>24}" for c in cells))


if __name__ == "__main__":
    main()
