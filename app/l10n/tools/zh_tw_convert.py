#!/usr/bin/env python3
"""Writes app/l10n/data/zh_TW.txt from zh_CN.txt by zh_tw_conversion.txt.

Rows marked "own" and the template rows are taken from the present zh_TW.txt;
every other row is the converted simplified row. With --check nothing is
written: the differences are listed and the exit status is 1 when there are any.
"""

import re
import sys
from pathlib import Path

TOOLS = Path(__file__).resolve().parent
DATA = TOOLS.parent / "data"
ITEM = re.compile(r'"((?:[^"\\]|\\.)*)"|\{(\d)\}')


class Conversion:
    def __init__(self, path):
        self.chars, self.inword, self.words, self.fixes = {}, {}, {}, {}
        self.kept, self.own = set(), set()
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            kind, args = words[0], words[1:]
            if kind in ("char", "inword") and len(args) == 2 and len(args[0]) == len(args[1]):
                for s, t in zip(*args):
                    if s in self.chars or s in self.inword:
                        sys.exit(f"{path}:{number}: {s} given twice")
                    (self.chars if kind == "char" else self.inword)[s] = t
            elif kind == "word" and len(args) == 2:
                self.words[args[0]] = args[1]
            elif kind == "fix" and len(args) == 3:
                self.fixes.setdefault(args[0], []).append((args[1], args[2]))
            elif kind in ("kept", "own") and args:
                (self.kept if kind == "kept" else self.own).update(args)
            else:
                sys.exit(f"{path}:{number}: cannot read this line")
        self.longest = max(map(len, self.words), default=0)

    def text(self, simplified, stray=None):
        """The words, then the characters; an inword character met on its own
        goes unchanged into the text and into stray."""
        out, at = [], 0
        while at < len(simplified):
            for size in range(min(self.longest, len(simplified) - at), 1, -1):
                word = self.words.get(simplified[at:at + size])
                if word:
                    out.append(word)
                    at += size
                    break
            else:
                if simplified[at] in self.inword and stray is not None:
                    stray.append(simplified[at])
                out.append(self.chars.get(simplified[at], simplified[at]))
                at += 1
        return "".join(out)

    def piece(self, key, simplified):
        if key in self.kept:
            return simplified
        stray = []
        text = self.text(simplified, stray)
        if stray:
            sys.exit(f"{key}: {''.join(stray)} in '{simplified}' is in no word of the conversion")
        for old, new in self.fixes.get(key, []):
            if old not in text:
                sys.exit(f"fix of {key}: '{old}' is not in '{text}'")
            text = text.replace(old, new)
        return text


def read_rows(path):
    """Header comment lines and {key: (line, [items])}; an item is text or slot int."""
    header, rows = [], {}
    for line in path.read_text(encoding="utf-8").splitlines():
        if not line.strip() or line.startswith("#"):
            header.append(line)
            continue
        key, _, rest = line.partition(" ")
        items = [int(slot) if slot else re.sub(r"\\(.)", r"\1", text) for text, slot in ITEM.findall(rest)]
        rows[key] = (line, items)
    return header, rows


def format_row(key, items):
    parts = [f"{{{item}}}" if isinstance(item, int) else
             '"' + item.replace("\\", "\\\\").replace('"', '\\"') + '"' for item in items]
    return key + " " + " ".join(parts)


def main():
    check = "--check" in sys.argv[1:]
    conversion = Conversion(TOOLS / "zh_tw_conversion.txt")
    keys = [line.split()[0] for line in (DATA / "keys.txt").read_text(encoding="utf-8").splitlines()
            if line.strip() and not line.startswith("#")]
    _, simplified = read_rows(DATA / "zh_CN.txt")
    header, traditional = read_rows(DATA / "zh_TW.txt")
    lines, problems, differences = [], [], []
    for key in keys:
        is_template = key in simplified and any(isinstance(i, int) for i in simplified[key][1])
        if key in conversion.own or (is_template and key in traditional):
            if key not in traditional:
                problems.append(f"{key}: no row written by hand in zh_TW.txt")
                continue
            line = traditional[key][0]
        elif key in simplified:
            items = simplified[key][1]
            line = format_row(key, [i if isinstance(i, int) else conversion.piece(key, i) for i in items])
        else:
            continue
        if key in traditional and traditional[key][0] != line:
            differences.append(f"{key}: has {traditional[key][0]!r}, converted {line!r}")
        lines.append(line)
    # Template rows are written by hand too, but must agree with the conversion.
    for key in keys:
        if key in simplified and key in traditional and key not in conversion.own:
            items = simplified[key][1]
            if any(isinstance(i, int) for i in items):
                converted = format_row(key, [i if isinstance(i, int) else conversion.piece(key, i) for i in items])
                if converted != traditional[key][0]:
                    problems.append(f"{key}: template {traditional[key][0]!r}, converted {converted!r}")
    for problem in problems + (differences if check else []):
        print(problem, file=sys.stderr)
    if check:
        return 1 if problems or differences else 0
    if problems:
        return 1
    (DATA / "zh_TW.txt").write_text("\n".join(header + lines) + "\n", encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
