#!/usr/bin/python3
"""Counts, over every workbook of the corpus that tabulon reads, the formula
cells and defined names whose text carries a marker of something the
decoder could not show: a token it does not decode ("Unknown ptg"), array
constants without their values ("Missing array data"), tokens cut short
("Truncated ptg"), a name or REF index beyond the workbook's tables
("#NAME!"), no lookup at all ("#NAME?" where no error constant stands), an
empty stack ("[ERROR]", "<Val missing>"), 3-D references whose sheet text
is missing, and, for reference, those into a deleted sheet ("#REF!" before
a cell), which spreadsheets show the same way.

Usage: count_formula_markers.py TABULON CORPUS_DIR [PASSWORDS_TSV]

Encrypted files are read with the password listed for them; files tabulon
refuses are counted and skipped. Prints the totals per version folder, the
marker counts, and up to five examples of each marker.
"""
import collections
import json
import os
import re
import subprocess
import sys

MARKERS = [
    ("Unknown ptg", re.compile(r"Unknown ptg")),
    ("Missing array data", re.compile(r"Missing array data")),
    ("Truncated ptg", re.compile(r"Truncated ptg")),
    ("#NAME! (index beyond the tables)", re.compile(r"#NAME!")),
    ("#NAME? outside a constant (no lookup)", None),
    ("[ERROR] or <Val missing>", re.compile(r"\[ERROR\]|<Val missing>")),
    ("sheet lost (nothing before '!')", re.compile(r"(?:^|[(,=+\-*/&^<>:])!")),
    ("deleted sheet (#REF! before a reference)", re.compile(r"#REF!(?:!|\$?[A-Z]{1,2}\$?[0-9]|\$?[0-9]+:|\$?[A-Z]{1,2}:)")),
    ("unresolved extern ([EXTERN or [DELETED])", re.compile(r"\[EXTERN|\[DELETED\]")),
]


def strip_constants(text):
    """The text without its double-quoted constants."""
    return re.sub(r'"(?:[^"]|"")*"', '""', text)


def unescape(s):
    out, i = [], 0
    while i < len(s):
        if s[i] == "\\" and i + 1 < len(s):
            out.append({"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}.get(s[i + 1], s[i + 1]))
            i += 2
        else:
            out.append(s[i])
            i += 1
    return "".join(out)


def main():
    tabulon, root = sys.argv[1], sys.argv[2]
    passwords = {}
    if len(sys.argv) > 3:
        for line in open(sys.argv[3], encoding="utf-8"):
            if line.startswith("#") or "\t" not in line:
                continue
            f, p = line.rstrip("\n").split("\t", 1)
            passwords[f] = p
    totals = collections.Counter()
    markers = collections.Counter()
    examples = collections.defaultdict(list)
    for folder in sorted(os.listdir(root)):
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if not name.lower().endswith(".xls"):
                continue
            rel = folder + "/" + name
            full = os.path.join(path, name)
            extra = ["--password", passwords[rel]] if rel in passwords else []
            cells = subprocess.run([tabulon, "--dump-cells"] + extra + [full], capture_output=True)
            if cells.returncode != 0:
                totals[folder + " refused"] += 1
                continue
            model = subprocess.run([tabulon, "--dump-model"] + extra + [full], capture_output=True)
            totals[folder + " files"] += 1
            texts = []
            for line in cells.stdout.decode("utf-8", "replace").split("\n"):
                f = line.split("\t")
                if len(f) == 6 and f[3].endswith("Formula"):
                    texts.append(("cell %s/%s/%s" % (f[0], f[1], f[2]), unescape(f[5])))
            try:
                for n in json.loads(model.stdout).get("AreaNames", []):
                    if n.get("NameDef"):
                        texts.append(("name " + n["AreaName"], n["NameDef"]))
            except ValueError:
                pass
            for where, text in texts:
                totals[folder + " formulas"] += 1
                bare = strip_constants(text)
                for label, rx in MARKERS:
                    hit = ("#NAME?" in bare) if rx is None else rx.search(text if "ptg" in label else bare)
                    if hit:
                        markers[label] += 1
                        markers[(label, folder)] += 1
                        if len(examples[label]) < 5:
                            examples[label].append("%s %s: %s" % (rel, where, text[:150]))
    for k in sorted(totals):
        print("%s: %d" % (k, totals[k]))
    print("formulas in all: %d" % sum(v for k, v in totals.items() if k.endswith("formulas")))
    for label, _ in MARKERS:
        per = ", ".join("%s %d" % (k[1], v) for k, v in sorted((k, v) for k, v in markers.items() if isinstance(k, tuple) and k[0] == label))
        print("%-45s %d%s" % (label, markers[label], " (" + per + ")" if per else ""))
        for e in examples[label]:
            print("    " + e)


if __name__ == "__main__":
    main()
