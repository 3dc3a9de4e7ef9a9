#!/usr/bin/env python3
"""Launch to first window of the program, on a fresh and on a reused rclone.

Each launch runs the program headless (offscreen) with a home folder of its own and takes the time
from the launch to the first frame Qt flushes to the window (Qt's widget painting log, read from the
program's standard error as it arrives). Beside it, rclone's own readiness: the time from launching
`rclone rcd` to its first answer on core/version.

  first run: every launch gets a new home folder, as on a first start; the program starts its own
          rclone, which ends with it.
  fresh:  one home folder with what an earlier run left, and no rclone running: the usual start
          (the program ends its rclone when it quits).
  reused: one home folder whose rclone is kept after quitting (qelto.killRcloneWithApp off); after
          a first launch that starts it, every launch finds it running and reuses it.

Usage: bench/startup_time.py [--program build/vantyx] [--runs 10]
"""
import argparse
import base64
import os
import secrets
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

FIRST_FLUSH = b"Painting and flushing dirty top level"


def home_env(home):
    env = dict(os.environ)
    env.update(
        HOME=home,
        XDG_CONFIG_HOME=os.path.join(home, ".config"),
        XDG_DATA_HOME=os.path.join(home, ".local/share"),
        XDG_CACHE_HOME=os.path.join(home, ".cache"),
        XDG_RUNTIME_DIR=os.path.join(home, "run"),
        QT_QPA_PLATFORM="offscreen",
        QT_LOGGING_RULES="qt.widgets.painting=true",
    )
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    return env


def rclones_of(home):
    """The rclone processes started with this home folder (they inherit it from the program)."""
    pids = []
    needle = ("HOME=" + home).encode() + b"\0"
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/comm", "rb") as f:
                if f.read().strip() != b"rclone":
                    continue
            with open(f"/proc/{entry}/environ", "rb") as f:
                if needle in f.read() + b"\0":
                    pids.append(int(entry))
        except OSError:
            pass
    return pids


def end_rclones(home):
    for pid in rclones_of(home):
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass


FAILURES = []


def wait_until_gone(home, bound=10.0):
    """Until the rclone of the last launch has ended with it, so that the next one starts its own."""
    deadline = time.monotonic() + bound
    while rclones_of(home) and time.monotonic() < deadline:
        time.sleep(0.02)
    end_rclones(home)


def launch(program, env, timeout=20.0):
    """Seconds from launch to the first flushed frame, or None when the program ended before it (the
    exit code is noted); the program is ended afterwards."""
    start = time.monotonic()
    proc = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    try:
        deadline = start + timeout
        for line in proc.stderr:
            if FIRST_FLUSH in line:
                return time.monotonic() - start
            if time.monotonic() > deadline:
                break
        proc.wait(5)
        FAILURES.append(proc.returncode)
        return None
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def write_settings(env, text):
    folder = os.path.join(env["XDG_CONFIG_HOME"], "vantyx", "vantyx")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    with open(os.path.join(folder, "settings.ini"), "w") as f:
        f.write(text)


def rclone_readiness(rclone="rclone"):
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    user, password = secrets.token_hex(8), secrets.token_hex(16)
    env = dict(os.environ, RCLONE_RC_USER=user, RCLONE_RC_PASS=password)
    with tempfile.TemporaryDirectory() as conf:
        env["RCLONE_CONFIG"] = os.path.join(conf, "rclone.conf")
        auth = "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()
        start = time.monotonic()
        proc = subprocess.Popen([rclone, "rcd", f"--rc-addr=127.0.0.1:{port}"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            while time.monotonic() - start < 10:
                req = urllib.request.Request(f"http://127.0.0.1:{port}/core/version", data=b"{}",
                                             headers={"Authorization": auth,
                                                      "Content-Type": "application/json"})
                try:
                    urllib.request.urlopen(req, timeout=1).read()
                    return time.monotonic() - start
                except OSError:
                    time.sleep(0.005)
            raise RuntimeError("rclone did not answer")
        finally:
            proc.terminate()
            proc.wait()


def report(name, values):
    values = sorted(v for v in values if v is not None)
    if not values:
        print(f"{name:<18} no launch showed a window")
        return
    print(f"{name:<18} median {statistics.median(values) * 1000:7.0f} ms   "
          f"min {values[0] * 1000:5.0f}   max {values[-1] * 1000:5.0f}   (n={len(values)})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default=os.path.join(os.path.dirname(__file__), "..", "build", "vantyx"))
    parser.add_argument("--runs", type=int, default=10)
    args = parser.parse_args()
    program = os.path.abspath(args.program)

    report("rclone readiness", [rclone_readiness() for _ in range(args.runs)])

    first = []
    for _ in range(args.runs):
        home = tempfile.mkdtemp(prefix="vantyx-startup-")
        env = home_env(home)
        env["VANTYX_RCLONE_DIES_WITH_APP"] = "1"
        try:
            first.append(launch(program, env))
        finally:
            end_rclones(home)
            shutil.rmtree(home, ignore_errors=True)
    report("first run", first)

    home = tempfile.mkdtemp(prefix="vantyx-startup-")
    env = home_env(home)
    env["VANTYX_RCLONE_DIES_WITH_APP"] = "1"
    try:
        fresh = []
        for i in range(args.runs + 1):
            value = launch(program, env)
            if i > 0:   # the first one makes the settings an earlier run leaves
                fresh.append(value)
            wait_until_gone(home)
        report("fresh rclone", fresh)
    finally:
        end_rclones(home)
        shutil.rmtree(home, ignore_errors=True)

    home = tempfile.mkdtemp(prefix="vantyx-startup-")
    env = home_env(home)
    write_settings(env, "[General]\nqelto.killRcloneWithApp=false\n")
    try:
        launch(program, env)   # starts the rclone that the runs below reuse
        if not rclones_of(home):
            sys.exit("the first launch left no rclone running")
        report("reused rclone", [launch(program, env) for _ in range(args.runs)])
    finally:
        end_rclones(home)
        shutil.rmtree(home, ignore_errors=True)
    if FAILURES:
        print(f"{len(FAILURES)} launches ended before their first frame, exit codes {FAILURES}")


if __name__ == "__main__":
    main()
