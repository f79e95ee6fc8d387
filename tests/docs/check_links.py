#!/usr/bin/python3
"""Every link between the README and the pages in docs/ leads somewhere: each
relative link names a file that exists, and each #anchor names a heading of
the page it points into (as the Markdown viewers make them: lower case, the
punctuation dropped, spaces as hyphens). Links to the web are not followed.

Usage: check_links.py SOURCE_FOLDER"""

import os
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*$")


def anchor(heading):
    text = heading.lower().replace("`", "")
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors_of(path):
    found = set()
    in_code = False
    with open(path, encoding="utf-8") as page:
        for line in page:
            if line.startswith("```"):
                in_code = not in_code
            elif not in_code and (m := HEADING.match(line)):
                found.add(anchor(m.group(1)))
    return found


def links_of(path):
    in_code = False
    with open(path, encoding="utf-8") as page:
        for number, line in enumerate(page, 1):
            if line.startswith("```"):
                in_code = not in_code
            elif not in_code:
                for m in LINK.finditer(line):
                    yield number, m.group(1)


def main():
    top = sys.argv[1]
    docs = os.path.join(top, "docs")
    pages = [os.path.join(top, "README.md")] + sorted(
        os.path.join(docs, name) for name in os.listdir(docs) if name.endswith(".md"))
    faults = []
    for page in pages:
        for number, target in links_of(page):
            if re.match(r"[a-z]+:", target):
                continue
            file_part, _, fragment = target.partition("#")
            goal = os.path.normpath(os.path.join(os.path.dirname(page), file_part)) if file_part else page
            where = f"{os.path.relpath(page, top)}:{number}: {target}"
            if not os.path.exists(goal):
                faults.append(f"{where}: no such file")
            elif fragment and goal.endswith(".md") and fragment not in anchors_of(goal):
                faults.append(f"{where}: no such heading")
    for fault in faults:
        print(fault)
    print(f"{len(pages)} pages checked, {len(faults)} broken links")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
