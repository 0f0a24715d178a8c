#!/usr/bin/env python3
"""Reads the document text of an HTML5 export script the way a script engine
does: the single-quoted literal after "var docStr = '" with its escapes and line
continuations undone, then parsed by Python's json. Prints the document as
sorted JSON (ASCII escapes) and exits with 1 and a reason when either step fails."""
import json
import sys

MARK = "var docStr = '"
ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "b": "\b", "f": "\f", "v": "\v", "0": "\0"}


def literal(source):
    start = source.find(MARK)
    if start < 0:
        sys.exit("no document literal")
    i = start + len(MARK)
    out = []
    while i < len(source):
        c = source[i]
        if c == "\\":
            following = source[i + 1]
            if following != "\n":  # a backslash before a line feed continues the literal
                out.append(ESCAPES.get(following, following))
            i += 2
        elif c == "'":
            if not source.startswith("';\n\n", i):
                sys.exit("the literal does not end in a statement")
            return "".join(out)
        elif c in "\n\r\u2028\u2029":
            sys.exit("a line break inside the literal")
        else:
            out.append(c)
            i += 1
    sys.exit("the literal is not closed")


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        text = literal(f.read())
    try:
        doc = json.loads(text)
    except json.JSONDecodeError as e:
        sys.exit("not JSON: %s in %r" % (e, text))
    print(json.dumps(doc, sort_keys=True))


main()
