#!/usr/bin/env python3
"""Writes the benchmark song lists into bench/lists/.

Every list comes from its own fixed seed, so the files are the same on every
machine; they are committed, and `make_lists.py --check` tells whether they
still match this generator.
"""
import argparse
import os
import random
import sys

WORDS = ("Blue Moon Night Train Morning River Song Summer Rain Highway Heart Stone "
         "Silver Dream Golden Road Electric Shadow Midnight City Ocean Fire Winter "
         "Garden Paper Radio Velvet Thunder Lonely Street Dancing Wild Horses Echo "
         "Crystal Harbor Falling Star Northern Lights Desert Wind Broken Mirror").split()


def song_title(rng):
    return " ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 4)))


def minutes(seconds):
    sign = "-" if seconds < 0 else ""
    seconds = abs(seconds)
    return f"{sign}{seconds // 60}:{seconds % 60:02d}"


def tape_time(rng):
    return minutes(rng.randint(120, 390))  # 2:00 to 6:30


def reel_time(rng):
    return minutes(rng.randint(300, 900))  # 5:00 to 15:00, pieces for an open reel


def dip_time(rng):
    # Tape times, and one song in eight far below zero (-500:00 to -5000:00):
    # the running totals span more than the count over totals takes.
    if rng.randrange(8) == 0:
        return minutes(-rng.randint(30000, 300000))
    return tape_time(rng)


def hour_time(rng):
    return minutes(rng.randint(1200, 2400))  # 20:00 to 40:00


TIMES = {"tape": tape_time, "reel": reel_time, "dips": dip_time, "hours": hour_time}


def song_list(seed, songs, stop, lower, upper, stars=0, times="tape"):
    rng = random.Random(seed)
    starred = set(rng.sample(range(songs), stars))
    lines = [str(stop), lower, upper]
    for k in range(songs):
        lines.append(("*" if k in starred else "") + song_title(rng))
        lines.append(TIMES[times](rng))
    return "\n".join(lines) + "\n"


def edge_list(songs, lower, upper):
    """Songs "Song k" of 660 + (13 k^2 mod 841) seconds, k = 1..songs."""
    lines = ["0", lower, upper]
    for k in range(1, songs + 1):
        lines += [f"Song {k}", minutes(660 + (13 * k * k) % 841)]
    return "\n".join(lines) + "\n"


def full_list(seed, songs, slack, low, high):
    """Songs of low to high seconds on two sides that together must hold all
    but `slack` seconds of them: sides of half the total less slack / 2 up
    to half the total."""
    rng = random.Random(seed)
    times = [rng.randint(low, high) for _ in range(songs)]
    upper = sum(times) // 2
    lines = ["0", minutes(upper - slack // 2), minutes(upper)]
    for t in times:
        lines += [song_title(rng), minutes(t)]
    return "\n".join(lines) + "\n"


# name: (seed, songs, stop count, lower limit, upper limit, starred songs[,
# kind of times])
LISTS = {
    # One side of a C90: 45:00 to 46:30.
    "tape20": (20, 20, 0, "45:00", "46:30", 0),
    "tape24": (24, 24, 0, "45:00", "46:30", 0),
    "tape28": (28, 28, 0, "45:00", "46:30", 0),
    # The same kind of list with about ten million combinations: its seed is
    # the first from 1000 up that gives between 10 and 11 million.
    "tape28b": (1012, 28, 0, "45:00", "46:30", 0),
    # A window so wide that nearly every subset qualifies.
    "dense18": (18, 18, 0, "10:00", "999:00", 0),
    "dense20": (20, 20, 0, "10:00", "999:00", 0),
    # Long lists, a five-second window, stop after 1000 combinations.
    "deep32": (32, 32, 1000, "45:00", "45:05", 0),
    "deep40": (40, 40, 1000, "45:00", "45:05", 0),
    "deep60": (60, 60, 1000, "45:00", "45:05", 0),
    "deep99": (99, 99, 1000, "45:00", "45:05", 0),
    # The 32-song deep list without a stop count.
    "deep32all": (32, 32, 0, "45:00", "45:05", 0),
    # Three required songs.
    "stars28": (2803, 28, 0, "45:00", "46:30", 3),
    # A window that no combination reaches.
    "empty28": (2800, 28, 0, "150:00", "151:00", 0),
    # Both sides of a C90 planned at once (45:00 to 46:30 each).
    "tape40": (4000, 40, 0, "45:00", "46:30", 0),
    "tape99": (9900, 99, 0, "45:00", "46:30", 0),
    # 99 songs for both sides of a C90 (44:00 to 45:00 each), planned in the
    # list's order.
    "order99": (9901, 99, 0, "44:00", "45:00", 0),
    # Both sides of an open reel: 135:00 to 140:00 on 28 pieces, 175:00 to
    # 180:00 on 40, past the table the count of two sides had. reel28's seed
    # is the first from 2800 up whose pieces last 285 to 300 minutes in all.
    "reel28": (2805, 28, 0, "135:00", "140:00", 0, "reel"),
    "reel40": (4001, 40, 0, "175:00", "180:00", 0, "reel"),
    # One side past the count over totals: songs far below zero, and a
    # window of days.
    "dips40": (4002, 40, 0, "45:00", "46:30", 0, "dips"),
    "days40": (4003, 40, 0, "10:00", "9999:00", 0),
}


# Lists for the two-sided count, written by their own functions: the edge
# of the table of 64-bit cells (193:04, and 193:00 to run with --gap=4), and
# sides that must be nearly full (3:00 to 15:00 pieces, at most 4:00 or
# 10:00 left over).
COUNT_LISTS = {
    "edge31": lambda: edge_list(31, "0:00", "193:04"),
    "edge31gap": lambda: edge_list(31, "0:00", "193:00"),
    "full33": lambda: full_list(3300, 33, 240, 180, 600),
    "full36": lambda: full_list(3600, 36, 240, 180, 600),
    "full40": lambda: full_list(4004, 40, 240, 180, 600),
    "full40long": lambda: full_list(4005, 40, 600, 300, 900),
    # 34 songs of 20:00 to 40:00 on sides of up to four hours.
    "hours34": lambda: song_list(3400, 34, 0, "0:00", "240:00", 0, "hours"),
    # 40 of them on the same sides, counted in the list's order.
    "hours40": lambda: song_list(4006, 40, 0, "0:00", "240:00", 0, "hours"),
}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--check", action="store_true",
                        help="only compare the committed lists with what would be written")
    args = parser.parse_args()
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lists")
    os.makedirs(folder, exist_ok=True)
    stale = []
    texts = {name: song_list(*values) for name, values in LISTS.items()}
    texts.update({name: make() for name, make in COUNT_LISTS.items()})
    for name, text in texts.items():
        path = os.path.join(folder, name + ".txt")
        if args.check:
            try:
                with open(path) as f:
                    if f.read() != text:
                        stale.append(name)
            except FileNotFoundError:
                stale.append(name)
        else:
            with open(path, "w") as f:
                f.write(text)
    if stale:
        print("out of date: " + " ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
