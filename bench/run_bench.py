#!/usr/bin/env python3
"""What the whole program costs on a real desktop.

Starts the built program on a private X server (Xvfb with openbox), with client windows and a private
session bus, drives it through its automation URLs and an X client of its own (nokto_run_probe), and reports
one table: the CPU of the program and of the X server in four phases, resident memory, wake latency and
black-out latency. It reads CPU from /proc/PID/stat and memory from /proc/PID/status, and writes the table
as text and JSON under the build tree (bench-run/). It reports figures; it fails only when the program cannot
be driven (it does not start, the black does not come or go).

Several programs given with --program LABEL=PATH run side by side, each on its own X server, at the same
time, so that a loaded machine weighs on them alike.

    python3 bench/run_bench.py                      # the long run: 20 s phases, 20 and 100 clients
    python3 bench/run_bench.py --short              # a quick run (the test command runs this)
    python3 bench/run_bench.py --program before=/tmp/nokto-old --program after=build-test/nokto
"""

import argparse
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
TICKS = os.sysconf("SC_CLK_TCK")
FRAME_MS = 1000.0 / 60.0
SCREEN = (1280, 800)


class HarnessError(Exception):
    pass


def cpu_seconds(pid):
    """User plus system time of a process so far, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # Fields after the command: state is the first (field 3), utime and stime are fields 14 and 15.
    return (int(fields[11]) + int(fields[12])) / TICKS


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
    """One private desktop with the program running on it."""

    def __init__(self, label, nokto, probe, client, clients, workdir, wake_effect="instant", compositor=False,
                 gpu=True):
        self.label = label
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
        self.wake_effect = wake_effect
        self.compositor = compositor
        self.gpu = gpu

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
                        XDG_STATE_HOME=str(self.dir / "state"), XDG_CACHE_HOME=str(self.dir / "cache"))
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        if not self.gpu:
            # An EGL vendor list that names nothing: no GPU renderer starts, and a fade is the panels' own.
            self.env["__EGL_VENDOR_LIBRARY_FILENAMES"] = str(self.dir / "no-egl-vendors.json")
        settings = self.dir / "config" / "local.umbrafold"
        settings.mkdir()
        (settings / "defaults.json").write_text(
            json.dumps({"allowURLAutomation": True, "onboarded": True, "wakeEffect": self.wake_effect}))
        self.log = self.dir / "state" / "local.umbrafold" / "Umbrafold.log"

        read_fd, write_fd = os.pipe()
        self.xvfb = self.spawn(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                                "-nolisten", "tcp", "+extension", "RANDR", "+extension", "XInputExtension"],
                               pass_fds=(write_fd,))
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            display = f.readline().strip()
        if not display:
            raise HarnessError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + display
        if self.compositor:
            # Opacity, and so a fade, shows only under a compositing manager.
            self.spawn(["xcompmgr"])
        self.spawn(["openbox", "--sm-disable"])
        wait_until(10, lambda: b"window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True).stdout, "openbox")
        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE,
                         text=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        self.start_clients()
        self.app = self.spawn([self.nokto], stdout=open(self.dir / "nokto.out", "w"), stderr=subprocess.STDOUT)
        wait_until(30, lambda: self.log.exists() and "started; monitors: " in self.log.read_text(errors="replace"),
                   f"{self.label}: the program to start")

    def start_clients(self):
        # The first window is of a common size (the one pinned and moved); the others tile the screen.
        columns = 10
        rows = (self.clients + columns - 1) // columns
        width, height = SCREEN[0] // columns, max(20, (SCREEN[1] - 40) // max(rows, 1))
        for i in range(self.clients):
            x, y, w, h = (i % columns) * width, 30 + (i // columns) * height, width - 12, height - 30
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

    # --- driving

    def run(self, args, timeout=30):
        return subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=timeout)

    def url(self, command):
        result = self.run([self.nokto, "nokto://" + command])
        if result.returncode != 0:
            raise HarnessError(f"{self.label}: nokto://{command} failed: {result.stderr.strip()}")

    def black_out(self):
        self.url("blackout")
        if self.run([self.probe, "wait-black", "15"]).returncode != 0:
            raise HarnessError(f"{self.label}: the black did not map")

    def cycles(self, count, settle):
        result = self.run([self.probe, "cycles", str(count), str(settle), "15", self.nokto],
                          timeout=count * (settle + 40) + 30)
        if result.returncode != 0:
            raise HarnessError(f"{self.label}: black-out and wake cycles failed: {result.stderr.strip()}")
        rows = []
        for line in result.stdout.splitlines():
            parts = line.split()
            rows.append({parts[i]: float(parts[i + 1]) for i in range(2, len(parts), 2)})
        return rows

    def wake(self):
        self.url("dismiss")


class Result:
    def __init__(self):
        self.values = {}

    def set(self, key, value):
        self.values[key] = value


def measure_phase(session, seconds, during=None):
    """CPU of the program and the X server over one phase, as % of one core."""
    pids = {"program": session.app.pid, "xserver": session.xvfb.pid}
    start = {k: cpu_seconds(p) for k, p in pids.items()}
    began = time.monotonic()
    stop = threading.Event()
    worker = threading.Thread(target=during, args=(stop,)) if during else None
    if worker:
        worker.start()
    time.sleep(seconds)
    stop.set()
    if worker:
        worker.join()
    elapsed = time.monotonic() - began
    session.app_alive()
    return {k: 100.0 * (cpu_seconds(p) - start[k]) / elapsed for k, p in pids.items()}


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


def measure_session(session, args):
    r = {}
    session.start()
    time.sleep(args.settle)
    pid = session.app.pid
    r["rss_start_mib"] = memory_kib(pid, "VmRSS") / 1024
    # The resident set counts the pages of shared libraries (a GPU driver's among them); the anonymous
    # pages are the program's own heap and stacks.
    r["rss_anon_start_mib"] = memory_kib(pid, "RssAnon") / 1024

    phases = {}
    phases["waiting"] = measure_phase(session, args.phase_seconds)
    session.black_out()
    time.sleep(args.settle)
    phases["black_still"] = measure_phase(session, args.phase_seconds)
    phases["black_moving"] = measure_phase(session, args.phase_seconds, mover(session))
    # A pinned window lit: the first client comes forward and is pinned, then the black comes back.
    session.wake()
    time.sleep(args.settle)
    session.run(["xdotool", "windowactivate", "--sync", session.client_windows[0]])
    time.sleep(0.5)
    session.url("pin")
    wait_until(10, lambda: "pinned " in session.log.read_text(errors="replace"), f"{session.label}: the pin")
    session.black_out()
    time.sleep(args.settle)
    phases["black_pinned"] = measure_phase(session, args.phase_seconds)
    session.wake()
    time.sleep(args.settle)
    session.url("pin")  # the pin toggles off again
    r["phases"] = phases

    before_cycles = memory_kib(pid, "VmRSS") / 1024
    cycles = session.cycles(args.cycles, 2.3)
    session.app_alive()
    r["rss_before_cycles_mib"] = before_cycles
    r["rss_after_cycles_mib"] = memory_kib(pid, "VmRSS") / 1024
    r["rss_growth_mib"] = r["rss_after_cycles_mib"] - before_cycles
    r["rss_peak_mib"] = memory_kib(pid, "VmHWM") / 1024
    r["cycles"] = len(cycles)
    last = cycles[-args.wakes:]
    wakes = [c["wake_gone_ms"] for c in last]
    firsts = [c["wake_first_ms"] for c in last]
    blackouts = [c["blackout_ms"] for c in last]
    r["wake_ms"] = {"count": len(wakes), "median": statistics.median(wakes), "worst": max(wakes)}
    r["wake_first_ms"] = {"count": len(firsts), "median": statistics.median(firsts), "worst": max(firsts)}
    r["blackout_ms"] = {"count": len(blackouts), "median": statistics.median(blackouts), "worst": max(blackouts)}
    return r


def measure_fade(session, args):
    """Wake latency with the fading effect under a compositing manager: its first step and its end."""
    session.start()
    time.sleep(args.settle)
    # Under a compositing manager the GPU renderer is prewarmed at launch, and its driver counts here.
    rss_start_mib = memory_kib(session.app.pid, "VmRSS") / 1024
    rss_anon_start_mib = memory_kib(session.app.pid, "RssAnon") / 1024
    cycles = session.cycles(args.wakes, 2.3)
    firsts = [c["wake_first_ms"] for c in cycles]
    gone = [c["wake_gone_ms"] for c in cycles]
    r = {"wake_first_ms": {"count": len(firsts), "median": statistics.median(firsts), "worst": max(firsts)},
         "wake_gone_ms": {"count": len(gone), "median": statistics.median(gone), "worst": max(gone)},
         "rss_start_mib": rss_start_mib, "rss_anon_start_mib": rss_anon_start_mib}
    drawn = first_gpu_frames(session.log.read_text(errors="replace"))
    if drawn:
        r["wake_first_gpu_ms"] = {"count": len(drawn), "median": statistics.median(drawn), "worst": max(drawn)}
    return r


def first_gpu_frames(log):
    """The fading wakes' first GPU-drawn frames, in ms after their effect view was made, from the log."""
    pattern = re.compile(r"effect fade light .*, first GPU frame ([0-9.]+)ms")
    return [float(m.group(1)) for m in pattern.finditer(log)]


ROWS = [
    # label, getter, format, target
    ("CPU waiting, program", lambda r: r["phases"]["waiting"]["program"], "{:.2f} %", "< 0.2 %"),
    ("CPU waiting, X server", lambda r: r["phases"]["waiting"]["xserver"], "{:.2f} %", ""),
    ("CPU black still, program", lambda r: r["phases"]["black_still"]["program"], "{:.2f} %", "< 1 % (20), < 2 % (100)"),
    ("CPU black still, X server", lambda r: r["phases"]["black_still"]["xserver"], "{:.2f} %", ""),
    ("CPU black, client moving, program", lambda r: r["phases"]["black_moving"]["program"], "{:.2f} %", ""),
    ("CPU black, client moving, X server", lambda r: r["phases"]["black_moving"]["xserver"], "{:.2f} %", ""),
    ("CPU black, pinned lit, program", lambda r: r["phases"]["black_pinned"]["program"], "{:.2f} %", ""),
    ("CPU black, pinned lit, X server", lambda r: r["phases"]["black_pinned"]["xserver"], "{:.2f} %", ""),
    ("RSS after start", lambda r: r["rss_start_mib"], "{:.1f} MiB", "< 40 MB"),
    ("RSS after start, anonymous pages", lambda r: r["rss_anon_start_mib"], "{:.1f} MiB", ""),
    ("RSS growth over the cycles", lambda r: r["rss_growth_mib"], "{:+.2f} MiB", "< 1 MB"),
    ("RSS peak", lambda r: r["rss_peak_mib"], "{:.1f} MiB", "< 40 MB"),
    ("Wake: pointer move to black gone, median", lambda r: r["wake_ms"]["median"], "{:.1f} ms", f"< {FRAME_MS:.1f} ms"),
    ("Wake: pointer move to black gone, worst", lambda r: r["wake_ms"]["worst"], "{:.1f} ms", ""),
    ("Wake: first visible step, median", lambda r: r["wake_first_ms"]["median"], "{:.1f} ms", f"< {FRAME_MS:.1f} ms"),
    ("Black-out by URL to black mapped, median", lambda r: r["blackout_ms"]["median"], "{:.1f} ms", "< 250 ms"),
    ("Black-out by URL to black mapped, worst", lambda r: r["blackout_ms"]["worst"], "{:.1f} ms", ""),
]


# The fading wake drawn by the GPU renderer's effect panels, and the panels' own fade where no renderer starts.
FADES = {"fade": "drawn by the GPU renderer", "fade-plain": "the panels' own fade (no GPU renderer)"}

FADE_ROWS = [
    ("Fading wake: first step, median", lambda r: r["wake_first_ms"]["median"], "{:.1f} ms", f"< {FRAME_MS:.1f} ms"),
    ("Fading wake: first step, worst", lambda r: r["wake_first_ms"]["worst"], "{:.1f} ms", ""),
    ("Fading wake: black gone, median", lambda r: r["wake_gone_ms"]["median"], "{:.1f} ms", ""),
    # Only where the renderer draws the fade; from the effect's first step to its first frame on screen.
    ("Fading wake: first GPU frame, median", lambda r: r.get("wake_first_gpu_ms", {}).get("median"), "{:.1f} ms",
     f"< {FRAME_MS:.1f} ms"),
    ("Fading wake: first GPU frame, median, in frames",
     lambda r: r.get("wake_first_gpu_ms", {}).get("median", 0) / FRAME_MS or None, "{:.2f} of 16.7 ms", "< 1"),
    ("Fading wake: first GPU frame, worst", lambda r: r.get("wake_first_gpu_ms", {}).get("worst"), "{:.1f} ms", ""),
    ("RSS after start", lambda r: r["rss_start_mib"], "{:.1f} MiB", "< 40 MB"),
    ("RSS after start, anonymous pages", lambda r: r["rss_anon_start_mib"], "{:.1f} MiB", ""),
]


def table(results, args):
    labels = list(results)
    lines = []
    header = ["", *labels, "target"]
    for clients in args.runs:
        first = results[labels[0]].get(clients)
        cycles = first.get("cycles", 0) if first else 0
        if clients in FADES:
            lines.append(f"Wake effect \"fade\" under a compositing manager (xcompmgr), {FADES[clients]}, "
                         f"20 client windows, {args.wakes} wakes")
        else:
            lines.append(f"{clients} client windows; phases of {args.phase_seconds:g} s; {cycles} black-out and wake "
                         f"cycles, latencies over the last {args.wakes}; CPU as % of one core")
        body = []
        for name, get, fmt, target in (FADE_ROWS if clients in FADES else ROWS):
            row = [name]
            for label in labels:
                r = results[label].get(clients)
                value = get(r) if r and "error" not in r else "failed"
                row.append("n/a" if value is None else value if value == "failed" else fmt.format(value))
            row.append(target)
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
    parser.add_argument("--clients", default="20,100",
                        help="client window counts, comma separated (default 20,100); \"fade\" or \"fade-plain\" "
                             "among them selects only those fading-wake runs")
    parser.add_argument("--phase-seconds", type=float, default=20.0, help="length of each CPU phase (default 20)")
    parser.add_argument("--cycles", type=int, default=50, help="black-out and wake cycles (default 50)")
    parser.add_argument("--wakes", type=int, default=20, help="latencies over the last this many cycles (default 20)")
    parser.add_argument("--settle", type=float, default=2.0, help="seconds to settle before each phase (default 2)")
    parser.add_argument("--short", action="store_true", help="a quick run: 20 clients, 2 s phases, 3 cycles")
    parser.add_argument("--no-fade", dest="fade", action="store_false",
                        help="skip the wakes with the fading effect under a compositing manager")
    parser.add_argument("--out", help="output folder (default BUILD/bench-run)")
    args = parser.parse_args()
    if args.short:
        args.clients, args.phase_seconds, args.cycles, args.wakes, args.settle = "20", 2.0, 3, 3, 1.0
    names = args.clients.split(",")
    fades = [n for n in names if n in FADES]
    args.clients = [int(n) for n in names if n not in FADES]
    build = Path(args.build).resolve()
    probe = build / "bench" / "nokto_run_probe"
    client = build / "tests" / "nokto_x11_client"
    programs = {}
    for given in args.program or [f"nokto={build / 'nokto'}"]:
        label, _, path = given.partition("=")
        programs[label] = Path(path).resolve()
    for tool in ["Xvfb", "openbox", "xdotool", "xprop", "dbus-daemon"]:
        if not shutil.which(tool):
            raise SystemExit(f"run_bench: {tool} is missing (scripts/install-deps.sh installs it)")
    for path in [probe, client, *programs.values()]:
        if not path.exists():
            raise SystemExit(f"run_bench: {path} is missing; build first")
    out = Path(args.out) if args.out else build / "bench-run"
    out.mkdir(parents=True, exist_ok=True)
    workdir = tempfile.mkdtemp(prefix="nokto-bench-")

    results = {label: {} for label in programs}
    failed = False
    load_at_start = os.getloadavg()
    # Only the fading wakes named in --clients run; where none is named, both follow the client counts.
    if args.fade and shutil.which("xcompmgr"):
        fades = fades or list(FADES)
    else:
        fades = []
    runs = args.runs = [*args.clients, *fades]
    for clients in runs:
        if clients in FADES:
            sessions = {label: Session(label, path, probe, client, 20, workdir, "fade", True, clients == "fade")
                        for label, path in programs.items()}
        else:
            sessions = {label: Session(label, path, probe, client, clients, workdir) for label, path in programs.items()}

        def measure(label):
            try:
                run = measure_fade if clients in FADES else measure_session
                results[label][clients] = run(sessions[label], args)
            except (HarnessError, subprocess.TimeoutExpired, OSError) as error:
                results[label][clients] = {"error": str(error)}
            finally:
                sessions[label].stop()

        threads = [threading.Thread(target=measure, args=(label,)) for label in programs]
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
        {"settings": {k: v for k, v in vars(args).items()}, "programs": {k: str(v) for k, v in programs.items()},
         "load_average": uptime_load, "load_average_at_start": load_at_start, "results": {l: {str(c): r for c, r in v.items()} for l, v in results.items()}},
        indent=2))
    print(f"written: {out / 'run-bench.txt'} and {out / 'run-bench.json'}")
    if failed:
        print(f"run_bench: the program could not be driven; its files stay in {workdir}", file=sys.stderr)
        return 1
    shutil.rmtree(workdir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
