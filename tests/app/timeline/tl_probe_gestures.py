#!/usr/bin/env python3
"""Gestures scripted through tl_probe on a document with blur keys at 0, 10,
20 and 30: each script's rows must show the keys where the gesture leaves
them. Usage: tl_probe_gestures.py TL_PROBE"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

SETTING = {"im": 1, "v1": 0.1, "v2": 0.5, "in": 1, "h": 0, "s": False, "t": 0}
DOCUMENT = {
    "version": 1040, "major_version": 1, "rev_version": 0, "mime_type": "application/x-vnd.pf_zavodoc",
    "project_data": {"width": 872, "height": 486, "fps": 24.0, "start_frame": 1, "end_frame": 240},
    "layers": [{"type": "MeshLayer", "name": "Keys", "uuid": "11111111-2222-3333-4444-555555555555",
                "visible": True,
                "layer_effects": {"blur": {"type": "Val", "when": [0, 10, 20, 30], "val": [0.0, 1.0, 2.0, 3.0],
                                           "interp": [SETTING] * 4}}}],
}
SHIFT, OPTION = 1, 4

# (name, script as (verb, frame, args...), keys, selected keys)
CASES = [
    ("drag a key", [("down", 10), ("move", 12), ("move", 14), ("up", 14)], [0, 14, 20, 30], [14]),
    ("drag left past frame 1", [("down", 10), ("move", 0), ("up", 0)], [0, 1, 20, 30], [1]),
    ("scale two keys", [("down", 10), ("up", 10), ("down", 30, 1, SHIFT), ("up", 30, 1, SHIFT),
                        ("down", 30, 1, OPTION), ("move", 37, OPTION), ("move", 50, OPTION),
                        ("up", 50, 1, OPTION)], [0, 10, 20, 50], [10, 50]),
    ("rubber band", [("down", 15), ("move", 25), ("move", 35), ("up", 35)], [0, 10, 20, 30], [20, 30]),
    ("select all, clear", [("command", 3365), ("command", 3256)], [0], []),
]


def rows(probe, folder, script_lines, name):
    events = os.path.join(folder, name + ".ev")
    with open(events, "w") as out:
        out.write("\n".join(script_lines) + "\n")
    prefix = os.path.join(folder, name)
    subprocess.run([probe, "-o", prefix, "-e", events, os.path.join(folder, "keys.zavoproj")], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    with open(prefix + ".rows.json") as f:
        return json.load(f)


def main():
    probe = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="tl-probe-gestures-%d-" % os.getpid())
    with open(os.path.join(folder, "keys.zavoproj"), "w") as out:
        json.dump(DOCUMENT, out)
    blur = next(r for r in rows(probe, folder, [], "layout") if r["id"] == 10013)
    y, x0 = blur["top"] + 6, blur["frame0_x"]
    failures = 0
    try:
        failures = run_cases(probe, folder, y, x0)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if failures else 0


def run_cases(probe, folder, y, x0):
    failures = 0
    for number, (name, script, keys, selected) in enumerate(CASES):
        lines = []
        for verb, value, *rest in script:
            if verb == "command":
                lines.append("command %d" % value)
            else:
                lines.append(" ".join([verb, str(x0 + 8 * value), str(y)] + [str(r) for r in rest]))
        row = next(r for r in rows(probe, folder, lines, "case%d" % number) if r["id"] == 10013)
        if row["keys"] != keys or row["selected"] != selected:
            print("%s: keys %s selected %s, expected %s and %s" % (name, row["keys"], row["selected"], keys,
                                                                  selected))
            failures += 1
    return failures


if __name__ == "__main__":
    sys.exit(main())
