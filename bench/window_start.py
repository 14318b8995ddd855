#!/usr/bin/env python3
"""The window as a user meets it: the real main window (bench/window/WindowStartProbe, the
program's own window code with probes on its list) started as a whole process, from its start
until the list shows the newest draft, for a small and a large draft root, beside vorlane-cli
read --all of the same document; then a JianYing save of the shown draft (its catalog stamp
moved on) until the new list shows, less the wait for the poll. Rounds run in turns, medians
are printed with the goals.

Usage: window_start.py PROBE CLI GEN WORK_DIR [--rounds N]
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

SMALL = ["--drafts", "3", "--tracks", "4", "--segments", "20"]
LARGE = ["--drafts", "1", "--tracks", "4", "--segments", "10000", "--full-styles"]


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
    """The probe's moments in seconds from the process's start, and its peak memory in KB."""
    argv = [probe, folder] + (["--save"] if save else [])
    os.sync()
    started = time.monotonic_ns()
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("the window probe failed: " + " ".join(argv))
    moments = {}
    for line in out.splitlines():
        key, _, value = line.partition(" ")
        if key.startswith("rss_"):
            moments[key] = int(value) / 1024  # MB
        else:
            moments[key] = (int(value) - started) / 1e9
    if "save_failed" in moments:
        sys.exit("the probe could not move the draft's stamp on")
    return moments, usage.ru_maxrss


def run_cli(cli, document):
    os.sync()
    start = time.perf_counter()
    subprocess.run([cli, "read", document, "--all"], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    args = sys.argv[1:]
    rounds = 5
    if "--rounds" in args:
        at = args.index("--rounds")
        rounds = int(args[at + 1])
        del args[at:at + 2]
    probe, cli, gen, work = args
    os.makedirs(work, exist_ok=True)
    small = make_root(gen, os.path.join(work, "small"), SMALL)
    large = make_root(gen, os.path.join(work, "large"), LARGE)
    large_doc = newest_document(large)
    small_doc = newest_document(small)
    size_mb = os.path.getsize(large_doc) / 1e6

    figures = {k: [] for k in ("small", "large", "cli_small", "cli_large", "save", "poll",
                               "memory", "rss_window", "rss_listed", "peak_large")}
    for _ in range(rounds):
        for root, key in ((small, "small"), (large, "large")):
            moments, peak = run_probe(probe, program_folder(work, root, "2"), False)
            figures[key].append(moments["list_shown"])
            if key == "large":
                figures["rss_window"].append(moments["rss_window"])
                figures["rss_listed"].append(moments["rss_listed"])
                figures["peak_large"].append(peak / 1024)
        figures["cli_small"].append(run_cli(cli, small_doc))
        figures["cli_large"].append(run_cli(cli, large_doc))
        moments, peak = run_probe(probe, program_folder(work, large, "1"), True)
        figures["save"].append(moments["save_list_shown"] - moments["save_read_started"])
        figures["poll"].append(moments["save_read_started"] - moments["saved"])
        figures["memory"].append(peak / 1024)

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


if __name__ == "__main__":
    main()
