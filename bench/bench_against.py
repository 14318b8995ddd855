#!/usr/bin/env python3
"""Two builds of Vorlane side by side in one run, for figures before and after a change:
vorlane-cli read --all and overwrite of the large draft (wall, CPU = user + system, peak
resident memory, overwrite / read), and every window figure of window_start.py. The builds run
in turns, A B A B ..., each figure measured once per build per round; a figure's after / before
is the median of its ratios pair by pair (one pair a round), printed with their spread.

Usage: bench_against.py GEN BIG_DRAFT WINDOW_DIR --before NAME CLI PROBE
           --after NAME CLI PROBE [--rounds N] [--raw FILE]
  GEN makes the window's draft roots in WINDOW_DIR (once); BIG_DRAFT is the CLI's draft.
  A build whose CLI or probe is not there gets its figures printed as missing, with the reason.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

import window_start
from whole_process import (ProcessFailed, export_tracks, run, run_overwrite, take_option,
                           take_rounds)


class Build:
    def __init__(self, name, cli, probe):
        self.name, self.cli, self.probe = name, cli, probe
        # Per group: the figures of each round (None where the round did not measure it).
        self.figures = {}
        self.missing = {}  # group -> why it has no figures
        for group, path, what in (("read", cli, "vorlane-cli"), ("overwrite", cli, "vorlane-cli"),
                                  ("window", probe, "the window probe")):
            if not os.access(path, os.X_OK):
                self.missing[group] = "%s was not built (%s is not there)" % (what, path)


def process_figures(measured):
    wall, user, system, peak_kb = measured
    return {"wall": wall, "cpu": user + system, "peak": peak_kb / 1024}


# (group, key, label, unit): unit "ms" for seconds shown as milliseconds, "MB", or "x" (a ratio).
ROWS = [
    ("read", "wall", "read --all: wall", "ms"),
    ("read", "cpu", "read --all: CPU (user + system)", "ms"),
    ("read", "peak", "read --all: peak memory", "MB"),
    ("overwrite", "wall", "overwrite (4 tracks): wall", "ms"),
    ("overwrite", "cpu", "overwrite (4 tracks): CPU (user + system)", "ms"),
    ("overwrite", "peak", "overwrite (4 tracks): peak memory", "MB"),
    ("ratio", "wall", "overwrite / read: wall", "x"),
    ("ratio", "cpu", "overwrite / read: CPU", "x"),
    ("window", "small", "start to list, small root", "ms"),
    ("window", "large", "start to list, large root", "ms"),
    ("window", "cli_small", "vorlane-cli read --all, small document", "ms"),
    ("window", "cli_large", "vorlane-cli read --all, large document", "ms"),
    ("window", "save", "JianYing save to new list, less the poll", "ms"),
    ("window", "poll", "  the poll's wait (left out above)", "ms"),
    ("window", "peak_large", "peak memory, large listed (one read)", "MB"),
    ("window", "memory", "peak memory, large listed and saved (two reads)", "MB"),
    ("window", "rss_window", "  resident: window built, before rows", "MB"),
    ("window", "rss_listed", "  resident: large list shown", "MB"),
]


def add_ratios(build):
    """Overwrite / read of each round, within the build: the figure the overwrite's goal is
    set in."""
    lost = [g for g in ("read", "overwrite") if g in build.missing]
    if lost:
        build.missing["ratio"] = "no %s figures to take it from" % " or ".join(lost)
        return
    build.figures["ratio"] = [{k: o[k] / r[k] for k in ("wall", "cpu")}
                              for r, o in zip(build.figures["read"], build.figures["overwrite"])]


def measure(build, group, measure_group, rounds_done):
    """One round of a group for one build; a failure makes the group missing for the build."""
    figures = build.figures.setdefault(group, [])
    if group in build.missing:
        figures.append(None)
        return
    try:
        figures.append(measure_group(build))
    except (ProcessFailed, window_start.ProbeFailed) as failure:
        build.missing[group] = "%s (round %d)" % (failure, rounds_done + 1)
        figures.append(None)


def show(value, unit):
    if unit == "ms":
        return "%.0f ms" % (value * 1e3)
    if unit == "MB":
        return "%.0f MB" % value
    return "%.2f" % value


def table(before, after, rounds, big, roots):
    width = max(len(r[2]) for r in ROWS) + 4
    print("before: %s    after: %s    %d rounds in turns (before, after), medians" % (
        before.name, after.name, rounds))
    print("after/before: median of the %d pair ratios (lowest - highest)" % rounds)
    print("CLI draft %s, %.1f MB; window roots: small 3 drafts x 4 tracks x 20 lines, large "
          "1 draft x 4 x 10,000 lines (%.1f MB)" % (os.path.basename(big),
                                                    os.path.getsize(big) / 1e6, roots.size_mb))
    print()
    print("%-*s %12s %12s   %s" % (width, "figure", "before", "after", "after/before"))
    section = None
    notes = []  # (build, group): one note a missing group, its rows point at it
    for group, key, label, unit in ROWS:
        title = ("window (start-up, read mode 0)" if group == "window"
                 else "vorlane-cli, large draft")
        if title != section:
            section = title
            print(title)
        lost = [(b, group) for b in (before, after) if group in b.missing]
        if lost:
            for note in lost:
                if note not in notes:
                    notes.append(note)
            print("  %-*s missing: see %s" % (width - 2, label, ", ".join(
                "[%d]" % (notes.index(n) + 1) for n in lost)))
            continue
        pairs = [(b[key], a[key]) for b, a in zip(before.figures[group], after.figures[group])]
        ratios = [a / b for b, a in pairs if b > 0]
        b_median = statistics.median(p[0] for p in pairs)
        a_median = statistics.median(p[1] for p in pairs)
        spread = ("%.2f (%.2f - %.2f)" % (statistics.median(ratios), min(ratios), max(ratios))
                  if ratios else "no ratio (before was 0)")
        print("  %-*s %12s %12s   %s" % (width - 2, label, show(b_median, unit),
                                         show(a_median, unit), spread))
    for at, (build, group) in enumerate(notes, 1):
        print("[%d] %s has no %s figures: %s" % (at, build.name, group, build.missing[group]))


def main():
    args = sys.argv[1:]
    rounds = take_rounds(args)
    raw = take_option(args, "--raw")
    builds = [take_option(args, option, 3) for option in ("--before", "--after")]
    if len(args) != 3 or None in builds:
        sys.exit(__doc__.strip())
    gen, big, window_dir = args
    before, after = Build(*builds[0]), Build(*builds[1])
    roots = window_start.Roots(gen, window_dir)

    load_before = os.getloadavg()
    work = tempfile.mkdtemp(prefix="vorlane-against-")
    try:
        # Both builds overwrite with the same subtitle files, exported once by the newer one.
        try:
            srts = export_tracks(after.cli, big, work)
        except subprocess.CalledProcessError:
            sys.exit("%s could not export the tracks of %s" % (after.cli, big))
        steps = {
            "read": lambda b: process_figures(run([b.cli, "read", "--all", big])),
            "overwrite": lambda b: process_figures(run_overwrite(b.cli, big, srts, work)),
            "window": lambda b: window_start.measure_round(b.probe, b.cli, roots, work),
        }
        for done in range(rounds):
            for group, step in steps.items():
                for build in (before, after):
                    measure(build, group, step, done)
            print("round %d of %d measured" % (done + 1, rounds), file=sys.stderr, flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    load_after = os.getloadavg()
    for build in (before, after):
        add_ratios(build)

    table(before, after, rounds, big, roots)
    print()
    print("load average (1, 5, 15 min): %.2f %.2f %.2f before, %.2f %.2f %.2f after" % (
        load_before + load_after))
    if raw:
        with open(raw[0], "w", encoding="utf-8") as f:
            json.dump({b.name: {"figures": b.figures, "missing": b.missing}
                       for b in (before, after)}, f, indent=1, ensure_ascii=False)


if __name__ == "__main__":
    main()
