#!/usr/bin/env python3
"""The window as a user meets it: the real main window (bench/window/WindowStartProbe, the
program's own window code with probes on its list) started as a whole process, from its start
until the list shows the newest draft, for a small and a large draft root, beside vorlane-cli
read --all of the same document; then a JianYing save of the shown draft (its catalog stamp
moved on) until the new list shows, less the wait for the poll. Rounds run in turns, medians
are printed with the goals. scripts/bench-against runs the same rounds (measure_round) for two
builds in turns.

Usage: window_start.py PROBE CLI GEN WORK_DIR [--rounds N]
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

from whole_process import ProcessFailed, run, take_rounds

SHAPES = {
    "small": ["--drafts", "3", "--tracks", "4", "--segments", "20"],
    "large": ["--drafts", "1", "--tracks", "4", "--segments", "10000", "--full-styles"],
}
# Longer than any start or save of the large draft takes, on the slowest machine seen so far.
PROBE_TIMEOUT_S = 300


class ProbeFailed(Exception):
    pass


def make_root(gen, folder, shape):
    root = os.path.join(folder, "com.lveditor.draft")
    if not os.path.isdir(root):
        subprocess.run([gen, "root", root] + shape, check=True, stdout=subprocess.DEVNULL)
    return root


def newest_document(root):
    with open(os.path.join(root, "root_meta_info.json"), encoding="utf-8") as f:
        store = json.load(f)["all_draft_store"]
    newest = max(store, key=lambda e: e["tm_draft_modified"])
    folder = newest["draft_fold_path"]
    for name in ("draft_content.json", "draft_info.json"):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            return path
    sys.exit("no document in " + folder)


class Roots:
    """The small and the large draft root (generated once), their newest documents and the rows
    the list must show for each: one track of the generated shape."""

    def __init__(self, gen, work):
        os.makedirs(work, exist_ok=True)
        self.root = {k: make_root(gen, os.path.join(work, k), s) for k, s in SHAPES.items()}
        self.document = {k: newest_document(r) for k, r in self.root.items()}
        self.rows = {k: int(s[s.index("--segments") + 1]) for k, s in SHAPES.items()}
        self.size_mb = os.path.getsize(self.document["large"]) / 1e6


def program_folder(work, root, interval):
    folder = os.path.join(work, "program-" + os.path.basename(os.path.dirname(root)))
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    text = ("[读取]\r\n锁定=假\r\n路径=%s\r\n读取时隔=%s\r\n[赞助我]\r\n首次打开=假\r\n"
            % (root, interval))
    with open(os.path.join(folder, "config"), "wb") as f:
        f.write(text.encode("gbk"))
    return folder


def run_probe(probe, folder, save):
    """The probe's moments in seconds from the process's start (its rows as numbers, its
    documents as paths, its resident sizes in MB), and its peak memory in KB."""
    argv = [probe, folder] + (["--save"] if save else [])
    os.sync()
    started = time.monotonic_ns()
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    # A window that never shows its list is killed, so a round ends with the reason.
    watchdog = threading.Timer(PROBE_TIMEOUT_S, proc.kill)
    watchdog.start()
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    watchdog.cancel()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        why = "killed after %d s" % PROBE_TIMEOUT_S if code == -9 else "exit code %d" % code
        raise ProbeFailed("the window probe failed (%s): %s" % (why, " ".join(argv)))
    moments = {}
    for line in out.splitlines():
        key, _, value = line.partition(" ")
        if key.startswith("rss_"):
            moments[key] = int(value) / 1024  # MB
        elif key.endswith("_rows"):
            moments[key] = int(value)
        elif key.endswith("_document"):
            moments[key] = value
        else:
            moments[key] = (int(value) - started) / 1e9
    if "save_failed" in moments:
        raise ProbeFailed("the probe could not move the draft's stamp on")
    return moments, usage.ru_maxrss


def check_shown(moments, moment, roots, key):
    """The list the moment times is the newest draft's, whole: else the figure would time
    something else."""
    rows, document = moments.get(moment + "_rows"), moments.get(moment + "_document")
    if rows != roots.rows[key] or document != roots.document[key]:
        raise ProbeFailed("the list at %s_shown held %s rows of %s, not the %d rows of the newest "
                          "draft %s" % (moment, rows, document, roots.rows[key],
                                        roots.document[key]))


def run_cli(cli, document):
    try:
        return run([cli, "read", document, "--all"])[0]
    except ProcessFailed as failure:
        raise ProbeFailed(str(failure))


def measure_round(probe, cli, roots, work):
    """One round of every window figure for one build: start to list, small and large (with the
    resident sizes of the large start), the CLI reads beside them, a save of the large draft."""
    figures = {}
    for key in ("small", "large"):
        moments, peak = run_probe(probe, program_folder(work, roots.root[key], "2"), False)
        check_shown(moments, "list", roots, key)
        figures[key] = moments["list_shown"]
        if key == "large":
            figures["rss_window"] = moments["rss_window"]
            figures["rss_listed"] = moments["rss_listed"]
            figures["peak_large"] = peak / 1024
    figures["cli_small"] = run_cli(cli, roots.document["small"])
    figures["cli_large"] = run_cli(cli, roots.document["large"])
    moments, peak = run_probe(probe, program_folder(work, roots.root["large"], "1"), True)
    check_shown(moments, "list", roots, "large")
    check_shown(moments, "save_list", roots, "large")
    figures["save"] = moments["save_list_shown"] - moments["save_read_started"]
    figures["poll"] = moments["save_read_started"] - moments["saved"]
    figures["memory"] = peak / 1024
    return figures


def report(figures, rounds, size_mb):
    m = {k: statistics.median(v) for k, v in figures.items()}
    print("window, whole process, median of %d rounds (large draft %.0f MB)" % (rounds, size_mb))
    print("  start to list, small draft      %7.0f ms   goal <= 600 ms" % (m["small"] * 1e3))
    print("  start to list, large draft      %7.0f ms   goal <= %.0f ms (small + 1.3 x CLI read)"
          % (m["large"] * 1e3, (m["small"] + 1.3 * m["cli_large"]) * 1e3))
    print("  vorlane-cli read --all, small   %7.0f ms" % (m["cli_small"] * 1e3))
    print("  vorlane-cli read --all, large   %7.0f ms" % (m["cli_large"] * 1e3))
    print("  JianYing save to new list       %7.0f ms + poll wait %.0f ms   goal <= %.0f ms + poll"
          % (m["save"] * 1e3, m["poll"] * 1e3, 1.3 * m["cli_large"] * 1e3))
    print("  window peak memory, large listed %6.0f MB (draft %.0f MB)" % (m["memory"], size_mb))
    print("  where it goes (large draft, one read):")
    print("    Qt and the window, before rows   %5.0f MB resident" % m["rss_window"])
    print("    the listed draft (rows, list)    +%5.0f MB -> %.0f MB resident once shown"
          % (m["rss_listed"] - m["rss_window"], m["rss_listed"]))
    print("    the read's passing buffers       +%5.0f MB -> %.0f MB peak"
          % (m["peak_large"] - m["rss_listed"], m["peak_large"]))
    print("    a second read (a JianYing save)  +%5.0f MB -> %.0f MB peak"
          % (m["memory"] - m["peak_large"], m["memory"]))


def main():
    args = sys.argv[1:]
    rounds = take_rounds(args)
    probe, cli, gen, work = args
    roots = Roots(gen, work)
    figures = {}
    try:
        for _ in range(rounds):
            for key, value in measure_round(probe, cli, roots, work).items():
                figures.setdefault(key, []).append(value)
    except ProbeFailed as failure:
        sys.exit(str(failure))
    report(figures, rounds, roots.size_mb)


if __name__ == "__main__":
    main()
