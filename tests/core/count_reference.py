#!/usr/bin/env python3
"""Counts the two-sided plans of a song list by a plain table of Python
integers, apart from the program's own ways, for the expected counts of
sides_count_test.cc.

    count_reference.py LIST [--gap=S]

A plan is two disjoint non-empty sets of songs (sides A and B), every
starred song on one of them, both totals (with S seconds between every two
songs of a side) in the window, a plan and its mirror the same. The table
holds, row by row of A's total, the ways to reach each B total as one
integer of 64-bit fields; a song's place on A adds row a - d to row a, on B
the row shifted by d fields. Lists of simple times (M:SS) only.
"""
import argparse
import sys


def seconds(text):
    minutes, _, secs = text.strip().split()[0].partition(":")
    return int(minutes) * 60 + int(secs or 0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("list")
    parser.add_argument("--gap", type=int, default=0)
    args = parser.parse_args()
    with open(args.list) as f:
        lines = f.read().split("\n")
    lo, hi = seconds(lines[1]), seconds(lines[2])
    songs = []
    for k in range(3, len(lines) - 1, 2):
        if lines[k] == "":
            break
        songs.append((seconds(lines[k + 1]) + args.gap, lines[k].startswith("*")))
    # A side of k songs lasts their times plus k - 1 pauses.
    lo, hi = lo + args.gap, hi + args.gap
    if any(d <= 0 for d, _ in songs):
        sys.exit("songs of zero length: not for this table")
    field = 64
    mask = (1 << (field * (hi + 1))) - 1
    rows = [0] * (hi + 1)
    rows[0] = 1
    for d, starred in songs:
        if d > hi:
            if starred:
                print(0)
                return
            continue
        for a in range(hi, -1, -1):
            row = rows[a]
            new = ((row << (field * d)) & mask) + (rows[a - d] if a >= d else 0)
            rows[a] = new if starred else new + row
    # No song is of zero length, so a side is empty exactly at total 0.
    first = max(lo, 1)
    ordered = 0
    for a in range(first, hi + 1):
        data = rows[a].to_bytes(8 * (hi + 1), "little")
        values = memoryview(data).cast("Q")
        ordered += sum(values[first:hi + 1])
    print(ordered // 2)


if __name__ == "__main__":
    main()
