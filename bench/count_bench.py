#!/usr/bin/env python3
"""Times whole runs of `reelcalc LIST --sides --count` against their limits.

First the count lists of bench/lists (the edge of the table of 64-bit cells,
nearly full sides, four-hour sides), each against a limit of seconds and
peak memory, and, with --baseline, against another build of the program
(for instance one built from an older commit): its time, the ratio and
whether both printed the same count. Then, with --sweep N, N generated lists
of 24 to 40 songs on sides of up to four hours (windows from 0:00, nearly
full or a few minutes wide, without a pause or with --gap=4, 600 or 1800),
each against 60 s and 1000 MB, the corners (40 songs on sides from 0:00 to
240:00) always among them.

Time and peak memory come from /usr/bin/time -v (Debian package `time`): the
wall clock and the maximum resident set size.

    bench/count_bench.py [--build build] [--baseline OTHER/reelcalc] [--sweep 40]
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TIME = "/usr/bin/time"

# list, options after --sides --count, seconds, MB, the baseline ratio to
# reach (None: none asked).
RUNS = [
    ("edge31", [], 10, 1000, None),
    ("edge31gap", ["--gap=4"], 10, 1000, None),
    ("full33", [], 10, 1000, 3),
    ("full36", [], 10, 1000, 3),
    ("full40", [], 10, 1000, 3),
    ("full40long", [], 60, 1000, None),
    ("hours34", [], 60, 1000, None),
    ("reel40", [], 60, 1000, None),
    ("hours40", ["--in-order"], 60, 1000, None),
]


def run(binary, list_path, options, folder, timeout):
    """Returns (seconds, peak MB, the count line) or None past the timeout."""
    command = [TIME, "-v", binary, list_path, "--sides", "--count", "/o=out.txt"] + options
    try:
        done = subprocess.run(command, cwd=folder, capture_output=True, text=True,
                              timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} exited with status {done.returncode}:\n{done.stderr}")
    wall = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", done.stderr)
    hours, mins, secs = wall.groups()
    seconds = int(hours or 0) * 3600 + int(mins) * 60 + float(secs)
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", done.stderr).group(1))
    with open(os.path.join(folder, "out.txt")) as f:
        count = [line for line in f.read().splitlines() if "Combinations within" in line]
    return seconds, peak / 1024, count[-1].rsplit(" ", 1)[-1] if count else "?"


def minutes(seconds):
    return f"{seconds // 60}:{seconds % 60:02d}"


KINDS = {"tape": (120, 390), "reel": (300, 900), "hours": (1200, 2400), "mixed": (60, 2400)}


def generated(rng, songs, kind, top, window):
    """A list of `songs` songs of `kind` on sides of up to `top` seconds."""
    low, high = KINDS[kind]
    times = [rng.randint(low, high) for _ in range(songs)]
    if window == "nearly full":
        top = min(top, sum(times) // 2)
        lower = top - 300
    elif window == "from 0:00":
        lower = 0
    else:
        lower = top - 300
    lines = ["0", minutes(max(lower, 0)), minutes(top)]
    for k, t in enumerate(times):
        lines += [f"Song {k + 1}", minutes(t)]
    return "\n".join(lines) + "\n"


def sweep(fast, folder, count, seed):
    rng = random.Random(seed)
    gaps = [[], ["--gap=4"], ["--gap=600"], ["--gap=1800"]]
    cases = [(40, kind, 14400, "from 0:00", gap) for kind in KINDS for gap in gaps]
    while len(cases) < count:
        cases.append((rng.randint(24, 40), rng.choice(list(KINDS)),
                      rng.choice([7200, 10800, 11584, 12600, 14400]),
                      rng.choice(["from 0:00", "nearly full", "five minutes"]),
                      rng.choice(gaps)))
    print(f"\n{'songs':>5} {'kind':<6} {'sides to':>8} {'window':<12} {'gap':<10} "
          f"{'time':>8} {'peak':>8} {'met':>4}  count")
    worst_time, worst_peak, missed = 0, 0, 0
    for songs, kind, top, window, gap in cases[:count]:
        path = os.path.join(folder, "sweep.txt")
        with open(path, "w") as f:
            f.write(generated(rng, songs, kind, top, window))
        result = run(fast, path, gap, folder, 120)
        if result is None:
            print(f"{songs:>5} {kind:<6} {minutes(top):>8} {window:<12} {' '.join(gap):<10} "
                  f"{'> 120 s':>8} {'-':>8} {'NO':>4}")
            missed += 1
            continue
        seconds, peak, counted = result
        met = seconds <= 60 and peak <= 1000
        missed += not met
        worst_time, worst_peak = max(worst_time, seconds), max(worst_peak, peak)
        print(f"{songs:>5} {kind:<6} {minutes(top):>8} {window:<12} {' '.join(gap):<10} "
              f"{seconds:>6.2f} s {peak:>5.0f} MB {'yes' if met else 'NO':>4}  {counted}",
              flush=True)
    print(f"\nslowest {worst_time:.2f} s, largest {worst_peak:.0f} MB, "
          f"{missed} of {count} past 60 s or 1000 MB")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build"))
    parser.add_argument("--baseline", help="another reelcalc to time the same lists with")
    parser.add_argument("--baseline-timeout", type=float, default=120)
    parser.add_argument("--sweep", type=int, default=0, help="generated lists to time")
    parser.add_argument("--seed", type=int, default=2027)
    args = parser.parse_args()
    if not os.access(TIME, os.X_OK):
        sys.exit(f"no {TIME} (Debian package time)")
    fast = os.path.join(os.path.abspath(args.build), "reelcalc")
    folder = tempfile.mkdtemp(prefix="count-bench-")
    print(f"{'list':<11} {'options':<8} {'time':>8} {'peak':>8} {'limit':>14} {'met':>4} "
          f"{'baseline':>10} {'ratio':>7}  count")
    try:
        for name, options, seconds_most, mb_most, ratio_least in RUNS:
            path = os.path.join(HERE, "lists", name + ".txt")
            seconds, peak, counted = run(fast, path, options, folder, 600)
            met = seconds <= seconds_most and peak <= mb_most
            base_text, ratio_text = "", ""
            if args.baseline:
                base = run(os.path.abspath(args.baseline), path, options, folder,
                           args.baseline_timeout)
                if base is None:
                    base_text = f"> {args.baseline_timeout:.0f} s"
                    ratio_text = f"> {args.baseline_timeout / seconds:.0f}x"
                else:
                    base_text = f"{base[0]:.2f} s"
                    ratio_text = f"{base[0] / seconds:.1f}x"
                    if base[2] != counted:
                        ratio_text += " DIFFERENT"
                    if ratio_least is not None:
                        met = met and base[0] / seconds >= ratio_least
            limit = f"{seconds_most} s, {mb_most} MB" + (
                f", {ratio_least}x" if ratio_least and args.baseline else "")
            print(f"{name:<11} {' '.join(options):<8} {seconds:>6.2f} s {peak:>5.0f} MB "
                  f"{limit:>14} {'yes' if met else 'NO':>4} {base_text:>10} {ratio_text:>7}  "
                  f"{counted}", flush=True)
        if args.sweep:
            sweep(fast, folder, args.sweep, args.seed)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
