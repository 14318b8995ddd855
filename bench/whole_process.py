#!/usr/bin/env python3
"""Whole processes side by side, as a user meets them: vorlane-cli read, the plain Python
json + re extraction and vorlane-cli overwrite of the same draft, run in turns for several
rounds so a busy moment of the machine falls on all of them alike. Each process is timed from
outside (wall clock; user and system CPU and peak resident memory from wait4), the page cache
warm, dirty pages flushed before each run. Prints medians in the same form every time.

Usage: whole_process.py CLI BIG_DRAFT [OTHER_DRAFT ...] [--rounds N]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def take_option(args, option, count=1):
    """Takes an option and the count words after it out of args: those words, or None."""
    if option not in args:
        return None
    at = args.index(option)
    words = args[at + 1:at + 1 + count]
    if len(words) < count:
        sys.exit("%s takes %d word%s" % (option, count, "s" if count > 1 else ""))
    del args[at:at + 1 + count]
    return words


def take_rounds(args):
    """The --rounds option (default 5), taken out of args."""
    words = take_option(args, "--rounds") or ["5"]
    if not words[0].isdigit() or int(words[0]) < 1:
        sys.exit("--rounds takes a whole number from 1")
    return int(words[0])


class ProcessFailed(Exception):
    """A timed process that did not end with exit code 0: which one, its code and the first
    line it wrote on stderr (where vorlane-cli says why)."""

    def __init__(self, argv, code, said):
        command = " ".join(os.path.basename(a) if i == 0 else a for i, a in enumerate(argv[:2]))
        super().__init__("%s failed (exit code %d)%s"
                         % (command, code, (": " + said) if said else ""))


def run(argv):
    """Wall seconds, user and system CPU seconds, peak resident KB of one whole process."""
    with tempfile.TemporaryFile() as errors:
        os.sync()
        start = time.perf_counter()
        proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=errors)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            errors.seek(0)
            lines = errors.read().decode("utf-8", "replace").strip().splitlines()
            raise ProcessFailed(argv, proc.returncode, lines[0] if lines else "")
    return wall, usage.ru_utime, usage.ru_stime, usage.ru_maxrss


def export_tracks(cli, draft, work):
    """The draft's four text tracks as SRT files in work, as the --srt words of an overwrite."""
    words = []
    for track in range(1, 5):
        srt = os.path.join(work, "%d.srt" % track)
        subprocess.run([cli, "export", draft, "--format", "srt", "--track", str(track),
                        "--out", srt], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        words += ["--srt", srt]
    return words


def run_overwrite(cli, draft, srt_words, work):
    """One timed overwrite of a fresh copy of the draft (the copy and an empty backup folder are
    made before the clock starts), as run() measures it."""
    draft_dir = os.path.join(work, "draft")
    os.makedirs(draft_dir, exist_ok=True)
    document = os.path.join(draft_dir, "draft_content.json")
    shutil.copyfile(draft, document)
    backups = os.path.join(work, "backup")
    shutil.rmtree(backups, ignore_errors=True)
    os.makedirs(backups)
    return run([cli, "overwrite", document] + srt_words + ["--backup-dir", backups])


class Figures:
    def __init__(self):
        self.runs = []

    def add(self, measured):
        self.runs.append(measured)

    def median(self, index):
        return statistics.median(r[index] for r in self.runs)

    @property
    def wall(self):
        return self.median(0)

    @property
    def user(self):
        return self.median(1)

    @property
    def system(self):
        return self.median(2)

    @property
    def cpu(self):
        return statistics.median(r[1] + r[2] for r in self.runs)

    @property
    def peak_kb(self):
        return max(r[3] for r in self.runs)

    def line(self, label, size):
        return "%-28s wall %6.0f ms  CPU %6.0f ms (user %5.0f, system %5.0f)  peak %5.0f MB = %.2f x the file" % (
            label, self.wall * 1e3, self.cpu * 1e3, self.user * 1e3, self.system * 1e3,
            self.peak_kb / 1024, self.peak_kb * 1024 / size)


def main():
    args = sys.argv[1:]
    rounds = take_rounds(args)
    cli, big, others = args[0], args[1], args[2:]
    size = os.path.getsize(big)

    work = tempfile.mkdtemp(prefix="vorlane-bench-")
    try:
        srts = export_tracks(cli, big, work)
        read, python, overwrite = Figures(), Figures(), Figures()
        linear = {path: Figures() for path in others}
        for _ in range(rounds):
            read.add(run([cli, "read", "--all", big]))
            python.add(run([sys.executable, os.path.join(HERE, "python_extract.py"), big]))
            overwrite.add(run_overwrite(cli, big, srts, work))
            for path in others:
                linear[path].add(run([cli, "read", "--all", path]))
    except ProcessFailed as failure:
        sys.exit(str(failure))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print("draft: %s, %.1f MB; median of %d rounds, each process timed whole" % (big, size / 1e6, rounds))
    print(read.line("vorlane-cli read --all", size))
    print(python.line("python3 json + re extraction", size))
    print(overwrite.line("vorlane-cli overwrite", size))
    print("  read / Python: %.3f wall (1/%.1f; goal <= 1/15), %.3f CPU" % (
        read.wall / python.wall, python.wall / read.wall, read.cpu / python.cpu))
    print("  peak memory of the read / file size: %.2f (goal <= 1)" % (read.peak_kb * 1024 / size))
    print("  overwrite / read: %.2f wall (goal <= 1.5), %.2f CPU" % (
        overwrite.wall / read.wall, overwrite.cpu / read.cpu))
    print("linearity of vorlane-cli read --all:")
    for path in others + [big]:
        figures = read if path == big else linear[path]
        mb = os.path.getsize(path) / 1e6
        print("  %-20s %6.1f MB  wall %6.0f ms  %.2f ms/MB  CPU %6.0f ms  %.2f ms/MB" % (
            os.path.basename(path), mb, figures.wall * 1e3, figures.wall * 1e3 / mb,
            figures.cpu * 1e3, figures.cpu * 1e3 / mb))


if __name__ == "__main__":
    main()
