#!/usr/bin/env python3
"""Reference extraction in plain Python (json + re), timed beside Vorlane's reader.

Reads a timeline document, walks its text tracks and cleans each content the way Vorlane does
(modern JSON contents give their "text", markup loses its tags and keeps its bracketed parts),
then prints the wall time, the CPU time and the number of lines. Used by scripts/bench for the ratio figure only.
"""
import json
import re
import sys
import time

TAG = re.compile(r"(<[ \S]*?>)", re.I)
BRACKET = re.compile(r"\[([^\[\]]+)\]", re.I)


def fmt(us):
    us = int(us)
    s, f = us // 1000000, (us // 1000) % 1000
    return "%02d:%02d:%02d,%03d" % (s // 3600, (s % 3600) // 60, s % 60, f)


def clean(content):
    if content.lstrip().startswith("{"):
        try:
            obj = json.loads(content)
            if isinstance(obj, dict) and isinstance(obj.get("text"), str):
                return "（hh）".join(obj["text"].split("\n"))
        except ValueError:
            pass
    text = TAG.sub("", content)
    parts = BRACKET.findall(text)
    if parts:
        text = "".join(parts)
    return "（hh）".join(text.split("\n"))


def main():
    path = sys.argv[1]
    begin = time.perf_counter()
    cpu_begin = time.process_time()
    with open(path, "rb") as f:
        doc = json.loads(f.read().decode("utf-8"))
    texts = doc.get("materials", {}).get("texts", [])
    index = {}
    for i, t in enumerate(texts):
        index.setdefault(t.get("id"), i)
    tracks = []
    k = 0
    for track in doc.get("tracks", []):
        if track.get("type") != "text":
            continue
        lines = []
        for seg in track.get("segments", []):
            tr = seg.get("target_timerange", {})
            start = tr.get("start", 0)
            end = start + tr.get("duration", 0)
            m = index.get(seg.get("material_id"), k)
            content = texts[m].get("content", "") if m < len(texts) else ""
            lines.append(fmt(start) + "||" + fmt(end) + "||" + clean(content))
            k += 1
        tracks.append("\r\n".join(lines))
    elapsed = time.perf_counter() - begin
    cpu = time.process_time() - cpu_begin
    lines = sum(t.count("\r\n") + 1 for t in tracks if t)
    print("%.6f %.6f %d" % (elapsed, cpu, lines))


if __name__ == "__main__":
    main()
