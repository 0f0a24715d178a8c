#!/usr/bin/env python3
"""The user manual holds together: every page, stylesheet and picture a page
links to exists, every #anchor is there, no link leaves the manual's folder
except for web addresses, and every page can be reached from the contents."""
import sys
from html.parser import HTMLParser
from pathlib import Path
from urllib.parse import unquote, urlsplit


class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.links = []
        self.ids = set()

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.add(attrs["id"])
        for name in ("href", "src"):
            if attrs.get(name) is not None:
                self.links.append((tag, attrs[name]))


def read(path):
    page = Page()
    page.feed(path.read_text(encoding="utf-8"))
    return page


def main(folder):
    folder = Path(folder).resolve()
    pages = {path: read(path) for path in folder.glob("*.html")}
    faults = []
    index = folder / "index.html"
    if index not in pages:
        return ["the manual has no index.html"]
    reached, waiting = {index}, [index]
    while waiting:
        source = waiting.pop()
        for tag, link in pages[source].links:
            parts = urlsplit(link)
            if parts.scheme in ("http", "https", "mailto"):
                continue
            where = f"{source.name}: <{tag}> {link!r}"
            if parts.scheme or parts.netloc or link.startswith("/"):
                faults.append(f"{where} is not relative to the manual")
                continue
            target = (source.parent / unquote(parts.path)).resolve() if parts.path else source
            if folder not in target.parents and target != folder:
                faults.append(f"{where} leaves the manual's folder")
            elif not target.is_file():
                faults.append(f"{where} leads to nothing")
            elif parts.fragment and (target not in pages or parts.fragment not in pages[target].ids):
                faults.append(f"{where} names a missing anchor")
            elif target in pages and target not in reached:
                reached.add(target)
                waiting.append(target)
    for page in sorted(set(pages) - reached):
        faults.append(f"{page.name} cannot be reached from index.html")
    return faults


def self_test():
    """Each broken manual must be refused, the sound one accepted."""
    import tempfile
    sound = {"index.html": '<a href="a.html#top">a</a><img src="p.png">', "a.html": '<h1 id="top">A</h1>',
             "p.png": ""}
    broken = {
        "missing page": {"index.html": '<a href="b.html">b</a>'},
        "missing picture": {"index.html": '<img src="images/gone.png">'},
        "missing anchor": {"a.html": '<h1 id="other">A</h1>'},
        "unreachable page": {"c.html": "<p>alone</p>"},
        "absolute path": {"index.html": '<a href="/usr/share/zavo/manual/a.html">a</a><img src="p.png">'},
        "file address": {"index.html": '<a href="file:///tmp/a.html">a</a><img src="p.png">'},
        "outside the folder": {"index.html": '<a href="../a.html">a</a><img src="p.png">'},
    }
    failures = []
    for name, change in [("sound", {})] + list(broken.items()):
        with tempfile.TemporaryDirectory() as folder:
            for file, text in {**sound, **change}.items():
                (Path(folder) / file).write_text(text, encoding="utf-8")
            found = main(folder)
        if bool(found) != (name != "sound"):
            failures.append(f"{name}: {found or 'accepted'}")
    return failures


if __name__ == "__main__":
    faults = self_test() + main(sys.argv[1])
    for fault in faults:
        print(fault, file=sys.stderr)
    sys.exit(1 if faults else 0)
