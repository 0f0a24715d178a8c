#!/usr/bin/env python3
"""An independent model of the tool palette layout upgrade.

Usage: toollist_upgrade_model.py FACTORY_LAYOUT USER_LAYOUT OUTPUT

Reads the factory layout and the user's older layout, merges the factory's
new groups and tools into the user's layout the way the palette loading does
with automatic updates on, and writes the result to OUTPUT in the layout file
format.
"""
import sys

GROUP, SPACER, TOOL, BUTTON = 1, 2, 3, 4
KEYWORDS = {"tool": TOOL, "button": BUTTON, "group": GROUP}
VERSION_PREFIX = b"/* orvia_version "
CATCH_ALL_GROUP = "Other"


def version_of(data):
    first_line = data.splitlines()[0] if data else b""
    if not first_line.startswith(VERSION_PREFIX):
        return 0
    word = first_line[len(VERSION_PREFIX):].split(b" ")[0]
    digits = ""
    for index, char in enumerate(word.decode("latin-1")):
        if char.isdigit() or (index == 0 and char in "+-"):
            digits += char
        else:
            break
    try:
        return int(digits)
    except ValueError:
        return 0


def read_layout(path):
    """(version, entries); entries are (kind, text) pairs."""
    with open(path, "rb") as handle:
        data = handle.read()
    words = data.decode("utf-8", "surrogateescape").split()
    entries = []
    in_comment = False
    position = 0
    while position < len(words):
        word = words[position]
        position += 1
        keyword = word.lower()
        if keyword == "/*" or in_comment:
            in_comment = keyword != "*/"
            continue
        if keyword in KEYWORDS:
            if position >= len(words):
                break
            entries.append((KEYWORDS[keyword], words[position]))
            position += 1
        elif keyword == "spacer":
            entries.append((SPACER, "spacer"))
        elif keyword == "color":
            position += 4
    return version_of(data), entries


def is_tool(entry):
    return entry is not None and entry[0] in (TOOL, BUTTON)


def drop_retired_tools(user, factory):
    return [entry for entry in user
            if not (is_tool(entry) and len(entry[1]) >= 3 and entry[1].startswith(("zv_", "pf_")) and entry not in factory)]


def add_new_groups(user, factory):
    anchor = None
    for entry in factory:
        if entry[0] != GROUP:
            continue
        if entry in user:
            anchor = entry
            continue
        if anchor is None:
            user.insert(0, entry)
        else:
            start = user.index(anchor) + 1
            following = [i for i in range(start, len(user)) if user[i][0] == GROUP]
            user.insert(following[0] if following else len(user), entry)
        anchor = entry


def insertion_point(user, factory, index, group, previous):
    p = user.index(group) + 1 if group is not None and group in user else 0
    if p >= len(user):
        return len(user)
    block_end = next((i for i in range(p, len(user)) if user[i][0] == GROUP), len(user))
    block = user[p:block_end]
    if previous is not None and previous == group:
        return p
    if is_tool(previous) and previous in block:
        return p + block.index(previous) + 1
    if index + 1 < len(factory) and factory[index + 1] in block:
        return p + block.index(factory[index + 1])
    return block_end


def add_new_tools(user, factory):
    group = None
    previous = None
    for index, entry in enumerate(factory):
        if entry[0] == GROUP:
            group = previous = entry
        elif is_tool(entry):
            if entry not in user:
                user.insert(insertion_point(user, factory, index, group, previous), entry)
            previous = entry


def layout_text(version, entries):
    lines = ["/* orvia_version %d */\n" % version,
             "/* keyboard shortcuts are now set in the application */\n",
             "/* for format compatibility placeholders are retained below */\n"]
    for index, (kind, text) in enumerate(entries):
        if kind == GROUP:
            if text != CATCH_ALL_GROUP or index > 0:
                lines.append("\ngroup %s\n" % text)
        elif kind == SPACER:
            lines.append("spacer\n")
        elif kind == TOOL:
            lines.append("tool\t%s\t...\n" % text)
        elif kind == BUTTON:
            lines.append("button\t%s\t...\n" % text)
    lines.append("\n")
    return "".join(lines)


def main():
    factory_version, factory = read_layout(sys.argv[1])
    user_version, user = read_layout(sys.argv[2])
    if user_version < factory_version:
        user = drop_retired_tools(user, factory)
        add_new_groups(user, factory)
        add_new_tools(user, factory)
        user_version = factory_version
    with open(sys.argv[3], "wb") as handle:
        handle.write(layout_text(user_version, user).encode("utf-8", "surrogateescape"))


if __name__ == "__main__":
    main()
