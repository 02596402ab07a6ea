#!/usr/bin/env python3
"""Times whole runs of reelcalc on the benchmark lists.

For every list it runs the program with the fast search (build/reelcalc) and
with the plain walk (build/bench/reelcalc_walk) in two folders side by side,
with the same arguments, and prints the best time of each, their ratio,
whether the two reports and the two console outputs are identical (cmp), the
number of combinations, the report size and the peak memory (the maximum
resident set size the kernel reports for the process, as /usr/bin/time -v
shows it). The plain walk is stopped after --walk-timeout seconds. Last, it
times `cat` copying the dense 20-song report to a new file in the same
folder, against the fast run that wrote it.

Every report is written to a new file (the old one is removed first, outside
the timing), so no run pays for emptying a large file.

    bench/run_bench.py [--build build] [--repeat 3] [--walk-timeout 60] [--only tape28,...]
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# name, the list in bench/lists, the options after the list's name.
RUNS = [
    ("tape20", ["/s", "/o=out.txt"]),
    ("tape24", ["/s", "/o=out.txt"]),
    ("tape28", ["/s", "/o=out.txt"]),
    ("tape28b", ["/s", "/o=out.txt"]),
    ("dense18", ["/o=out.txt"]),
    ("dense20", ["/o=out.txt"]),
    ("deep32", ["/o=out.txt"]),
    ("deep40", ["/o=out.txt"]),
    ("deep60", ["/o=out.txt"]),
    ("deep99", ["/o=out.txt"]),
    ("deep32all", ["/s", "/o=out.txt"]),
    ("stars28", ["/s", "/o=out.txt"]),
    ("empty28", ["/o=out.txt"]),
]

# The targets of the options after the list: name, list, options, the run it
# is measured against (None: an absolute limit in seconds), and the limit: a
# factor ("faster", the baseline over this run, at least it; "within", this
# run over the baseline, at most it), seconds, or seconds and a peak memory
# in MB ("seconds and MB").
TARGETS = [
    # What every whole run pays before it reads its list.
    ("start (--version)", None, ["--version"], None, None),
    ("tape28b listing", "tape28b", ["/s", "/o=out.txt"], None, None),
    ("tape28b --best=10", "tape28b", ["/s", "/o=out.txt", "--best=10"],
     "tape28b listing", ("faster", 100)),
    ("tape28b --count", "tape28b", ["/o=out.txt", "--count"], "tape28b listing", ("faster", 1000)),
    ("deep99 listing", "deep99", ["/o=out.txt"], None, None),
    ("deep99 --best=1000", "deep99", ["/o=out.txt", "--best=1000"], "deep99 listing",
     ("within", 3)),
    ("empty28 listing", "empty28", ["/o=out.txt"], None, None),
    ("tape99 --count", "tape99", ["/o=out.txt", "--count"], "empty28 listing", ("within", 3)),
    ("tape28 listing", "tape28", ["/s", "/o=out.txt"], None, None),
    ("tape28 --gap=4", "tape28", ["/s", "/o=out.txt", "--gap=4"], "tape28 listing",
     ("within", 1.2)),
    ("deep60 listing", "deep60", ["/o=out.txt"], None, None),
    ("deep60 --gap=4", "deep60", ["/o=out.txt", "--gap=4"], "deep60 listing", ("within", 1.2)),
    ("dense20 listing", "dense20", ["/o=out.txt"], None, None),
    ("dense20 --gap=4", "dense20", ["/o=out.txt", "--gap=4"], "dense20 listing", ("within", 1.2)),
    ("deep40 --sides", "deep40", ["/o=out.txt", "--sides"], None, None),
    ("deep99 --sides", "deep99", ["/o=out.txt", "--sides"], "deep40 --sides", ("within", 3)),
    ("tape40 --sides --count", "tape40", ["/o=out.txt", "--sides", "--count"], None,
     ("seconds", 1)),
    ("tape40 --sides --best=10", "tape40", ["/o=out.txt", "--sides", "--best=10"], None,
     ("seconds", 1)),
    # Counts past the tables of totals: both sides of an open reel, and one
    # side with songs far below zero or a window of days.
    ("reel28 --sides --count", "reel28", ["/o=out.txt", "--sides", "--count"], None,
     ("seconds", 3)),
    ("reel40 --sides --count", "reel40", ["/o=out.txt", "--sides", "--count"], None,
     ("seconds and MB", 60, 1000)),
    ("dips40 --count", "dips40", ["/o=out.txt", "--count"], None, ("seconds", 1)),
    ("days40 --count", "days40", ["/o=out.txt", "--count"], None, ("seconds", 1)),
]

REPORT = "out.txt"
CONSOLE = "console.txt"


class TimedOut(Exception):
    pass


TIME = "/usr/bin/time"
HAVE_TIME = False


def run_once(binary, args, folder, timeout, memory=False):
    """Runs binary in folder with a fresh report; returns (seconds, peak KiB or
    None) or raises TimedOut. The peak is taken only with memory=True, through
    /usr/bin/time: a child forked from this script would start its count from
    the size of the script's own process."""
    for name in (REPORT, CONSOLE):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            os.remove(path)
    command = [binary] + args
    peak_file = os.path.join(folder, "peak.txt")
    if memory:
        command = [TIME, "-f", "%M", "-o", peak_file] + command
    with open(os.path.join(folder, CONSOLE), "wb") as console:
        start = time.perf_counter()
        # A group of its own, so that a stopped run takes /usr/bin/time's child along.
        child = subprocess.Popen(command, cwd=folder, stdout=console, start_new_session=True)

        def on_alarm(signum, frame):
            raise TimedOut()

        old = signal.signal(signal.SIGALRM, on_alarm)
        signal.setitimer(signal.ITIMER_REAL, timeout)
        try:
            _, status, usage = os.wait4(child.pid, 0)
            elapsed = time.perf_counter() - start
        except TimedOut:
            os.killpg(child.pid, signal.SIGKILL)
            os.wait4(child.pid, 0)
            raise
        finally:
            signal.setitimer(signal.ITIMER_REAL, 0)
            signal.signal(signal.SIGALRM, old)
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"{binary} {' '.join(args)} exited with status {code}")
    peak = None
    if memory:
        with open(peak_file) as f:
            peak = int(f.read().split()[-1])
        os.remove(peak_file)
    return elapsed, peak


def best_of(binary, args, folder, repeat, timeout, memory_run):
    """The best time of up to `repeat` runs (a run that takes longer than 5
    seconds is not repeated) and the peak memory: of one more run when
    memory_run is set (its time does not count), else of the timed runs."""
    best, peak = None, None
    for _ in range(repeat):
        elapsed, rss = run_once(binary, args, folder, timeout, memory=not memory_run and HAVE_TIME)
        best = elapsed if best is None else min(best, elapsed)
        if rss is not None:
            peak = max(peak or 0, rss)
        if elapsed > 5:
            break
    if memory_run and HAVE_TIME:
        peak = run_once(binary, args, folder, timeout, memory=True)[1]
    return best, peak


def mb(kib):
    return "-" if kib is None else f"{kib / 1024:.1f} MB"


def same(a, b):
    return subprocess.run(["cmp", "-s", a, b]).returncode == 0


def last_combination(report):
    """The count of the last block of a report, that is how many it has."""
    with open(report, "rb") as f:
        f.seek(max(0, os.path.getsize(report) - 65536))
        tail = f.read()
    at = tail.rfind(b"Combination: ")
    if at < 0:
        return 0
    return int(tail[at + 13:].split(b"\n", 1)[0])


def time_cat(folder, repeat):
    best = None
    source = os.path.join(folder, REPORT)
    copy = os.path.join(folder, "copy.txt")
    for _ in range(repeat):
        if os.path.exists(copy):
            os.remove(copy)
        with open(copy, "wb") as out:
            start = time.perf_counter()
            subprocess.run(["cat", source], stdout=out, check=True)
            elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    os.remove(copy)
    return best


def ms(seconds):
    return f"{seconds * 1000:.1f} ms" if seconds < 10 else f"{seconds:.2f} s"


def run_targets(fast, folder, repeat):
    """Times every run of TARGETS and says whether each meets its limit."""
    header = (f"{'run':<26} {'time':>10} {'peak':>9} {'against':<18} {'ratio':>9} "
              f"{'target':>14} {'met':>4}  result")
    print(header)
    print("-" * len(header))
    times = {}
    for name, list_name, options, against, limit in TARGETS:
        argv = ([os.path.join(HERE, "lists", list_name + ".txt")] if list_name else []) + options
        elapsed, peak = best_of(fast, argv, folder, repeat, 600, memory_run=True)
        times[name] = elapsed
        report = os.path.join(folder, REPORT)
        result = ""
        if os.path.exists(report):
            with open(report, "rb") as f:
                f.seek(max(0, os.path.getsize(report) - 200))
                tail = f.read().decode(errors="replace")
            at = tail.rfind("Combinations within the window: ")
            result = (tail[at:].strip().rsplit(" ", 1)[-1] + " counted" if at >= 0
                      else f"{last_combination(report)} blocks")
        ratio, target, met = "", "", ""
        if limit is not None:
            kind, value = limit[:2]
            if kind == "seconds and MB":
                most = limit[2]
                target = f"<= {value} s, {most} MB"
                ok = elapsed <= value and peak is not None and peak / 1024 <= most
            elif kind == "seconds":
                target, ok = f"<= {value} s", elapsed <= value
            elif kind == "faster":
                r = times[against] / elapsed
                ratio, target, ok = f"{r:.0f}x", f">= {value}x faster", r >= value
            else:
                r = elapsed / times[against]
                ratio, target, ok = f"{r:.2f}x", f"<= {value}x", r <= value
            met = "yes" if ok else "NO"
        print(f"{name:<26} {ms(elapsed):>10} {mb(peak):>9} {against or '':<18} {ratio:>9} "
              f"{target:>14} {met:>4}  {result}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build"),
                        help="the build folder (default: build beside bench/)")
    parser.add_argument("--repeat", type=int, default=3, help="runs of each program; the best counts")
    parser.add_argument("--walk-timeout", type=float, default=60,
                        help="seconds after which the plain walk is stopped")
    parser.add_argument("--only", default="", help="comma-separated list names to run")
    parser.add_argument("--targets", action="store_true",
                        help="time the runs with options against their targets instead")
    args = parser.parse_args()

    global HAVE_TIME
    HAVE_TIME = os.access(TIME, os.X_OK)
    if not HAVE_TIME:
        print(f"no {TIME} (Debian package time): peak memory is not measured")
    build = os.path.abspath(args.build)
    fast = os.path.join(build, "reelcalc")
    walk = os.path.join(build, "bench", "reelcalc_walk")
    for binary in (fast, walk):
        if not os.access(binary, os.X_OK):
            sys.exit(f"missing {binary}: build the project first")
    work = os.path.join(build, "bench-work")
    folders = {name: os.path.join(work, name) for name in ("fast", "walk")}
    for folder in folders.values():
        os.makedirs(folder, exist_ok=True)

    if args.targets:
        run_targets(fast, folders["fast"], args.repeat)
        shutil.rmtree(work, ignore_errors=True)
        return

    only = set(filter(None, args.only.split(",")))
    header = (f"{'list':<10} {'songs':>5} {'combinations':>12} {'report':>10} "
              f"{'fast':>10} {'plain walk':>11} {'ratio':>8} {'same':>5} "
              f"{'peak fast':>10} {'peak walk':>10}")
    print(header)
    print("-" * len(header))
    cat_line = None
    for name, options in RUNS:
        if only and name not in only:
            continue
        song_list = os.path.join(HERE, "lists", name + ".txt")
        with open(song_list) as f:
            songs = (len(f.read().splitlines()) - 3) // 2
        argv = [song_list] + options
        fast_time, fast_peak = best_of(fast, argv, folders["fast"], args.repeat, args.walk_timeout,
                                       memory_run=True)
        report = os.path.join(folders["fast"], REPORT)
        combinations = last_combination(report)
        size = os.path.getsize(report)
        try:
            walk_time, walk_peak = best_of(walk, argv, folders["walk"], args.repeat,
                                           args.walk_timeout, memory_run=False)
            walk_text = ms(walk_time)
            ratio = f"{walk_time / fast_time:.1f}x" if walk_time < 10 * fast_time else \
                f"{walk_time / fast_time:.0f}x"
            identical = "yes" if all(
                same(os.path.join(folders["fast"], f), os.path.join(folders["walk"], f))
                for f in (REPORT, CONSOLE)) else "NO"
            walk_peak_text = mb(walk_peak)
        except TimedOut:
            walk_text = f"> {args.walk_timeout:.0f} s"
            ratio = f"> {args.walk_timeout / fast_time:.0f}x"
            identical = "-"
            walk_peak_text = "-"
        print(f"{name:<10} {songs:>5} {combinations:>12} {size / 1e6:>7.1f} MB "
              f"{ms(fast_time):>10} {walk_text:>11} {ratio:>8} {identical:>5} "
              f"{mb(fast_peak):>10} {walk_peak_text:>10}", flush=True)
        if name == "dense20":
            cat_time = time_cat(folders["fast"], max(args.repeat, 5))
            cat_line = (f"dense20 long-form report ({size / 1e6:.1f} MB): reelcalc {ms(fast_time)}, "
                        f"cat copying it {ms(cat_time)}, ratio {fast_time / cat_time:.2f}")
        for folder in folders.values():
            for f in (REPORT, CONSOLE):
                path = os.path.join(folder, f)
                if os.path.exists(path):
                    os.remove(path)
    if cat_line:
        print()
        print(cat_line)
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
