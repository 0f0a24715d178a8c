#!/usr/bin/env python3
"""Makes the library benchmark's content tree: FOLDERS folders of FILES small
documents each, named so that a search for "tree" or "rock" finds some of them,
and one flat folder of FLAT entries for the listing benchmark.

usage: make_library_tree.py ROOT [FOLDERS FILES FLAT]
"""
import os
import sys

WORDS = ["tree", "rock", "bush", "cloud", "walk", "run", "sky", "sea"]


def main():
    root = sys.argv[1]
    folders = int(sys.argv[2]) if len(sys.argv) > 2 else 5000
    files = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    flat = int(sys.argv[4]) if len(sys.argv) > 4 else 10000
    for f in range(folders):
        # 50 groups of 100 folders: the tree has depth as a library does.
        folder = os.path.join(root, "tree", "group%02d" % (f // 100), "folder%04d" % f)
        os.makedirs(folder, exist_ok=True)
        for n in range(files):
            name = "%s %05d.zavo" % (WORDS[(f + n) % len(WORDS)], f * files + n)
            with open(os.path.join(folder, name), "wb") as out:
                out.write(b"PK")
    flat_folder = os.path.join(root, "flat")
    os.makedirs(flat_folder, exist_ok=True)
    for n in range(flat):
        with open(os.path.join(flat_folder, "entry %05d.zavo" % n), "wb") as out:
            out.write(b"PK")
    print("made", folders * files, "files in", folders, "folders and", flat, "flat entries")


if __name__ == "__main__":
    main()
