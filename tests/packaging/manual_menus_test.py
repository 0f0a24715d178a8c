#!/usr/bin/env python3
"""The user manual names menu commands where the program has them. A
paragraph that says "Menu > Command" puts that command, and the commands
named in bold after it in the same paragraph, in that menu; a command the
program has in another menu only is a fault. Commands the program's menu
tables do not hold (tools, panels, menus filled at run time) are not judged."""
import re
import sys
from html.parser import HTMLParser
from pathlib import Path


def menu_tables(source):
    """Command text -> the menus that hold it, from the menu bar's tables; the
    menus' own titles are no commands."""
    rows = re.findall(r'"/Menus/([A-Za-z]+)/[^"=]*=([^"]*)"', source.read_text(encoding="utf-8"))
    titles = {text.strip() for menu, text in rows if text.strip() == menu}
    menus = {}
    for menu, text in rows:
        if text.strip() not in titles:
            menus.setdefault(text.strip(), set()).add(menu)
    return menus


class Paragraphs(HTMLParser):
    """The bold texts of every paragraph, in order."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.paragraphs, self.bold, self.text = [], False, ""

    def handle_starttag(self, tag, attrs):
        if tag == "p":
            self.paragraphs.append([])
        elif tag == "b":
            self.bold, self.text = True, ""

    def handle_endtag(self, tag):
        if tag == "b" and self.bold:
            self.bold = False
            if self.paragraphs:
                self.paragraphs[-1].append(self.text.strip())

    def handle_data(self, data):
        if self.bold:
            self.text += data


def faults_in(page, menus):
    parser = Paragraphs()
    parser.feed(page.read_text(encoding="utf-8"))
    faults = []
    for bold in parser.paragraphs:
        menu = None
        for text in bold:
            if " > " in text:
                menu, text = (part.strip() for part in text.split(" > ", 1))
            holders = menus.get(text)
            if menu and holders and menu not in holders:
                faults.append(f"{page.name}: {menu} > {text} is in {', '.join(sorted(holders))}")
    return faults


def main(folder, source):
    menus = menu_tables(Path(source))
    if not menus:
        return [f"{source} holds no menu table"]
    faults = []
    for page in sorted(Path(folder).glob("*.html")):
        faults += faults_in(page, menus)
    return faults


if __name__ == "__main__":
    found = main(sys.argv[1], sys.argv[2])
    for fault in found:
        print(fault)
    sys.exit(1 if found else 0)
