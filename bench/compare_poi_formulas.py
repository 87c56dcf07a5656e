#!/usr/bin/python3
"""Compares the formula texts of `tabulon --dump-cells` and the defined names
of `tabulon --dump-model` with Apache POI's HSSF over BIFF8 workbooks.

Usage: compare_poi_formulas.py TABULON FILE...

POI runs as a black box (PoiFormulas.java beside this script, compiled into a
temporary folder against Debian's libapache-poi-java; run
/work/shared/bench/setup.sh first). Texts are compared after removing what
is only style: blanks outside text constants, apostrophes around sheet names
(quoted or not, a reference means the same), and letter case outside text
constants. Prints per file the number of formulas and names that disagree
with the first few, then the totals and the disagreements grouped by a rough
kind.
"""
import collections
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CLASSPATH = subprocess.run(["bash", "/work/shared/bench/peers/poi_classpath.sh"], capture_output=True,
                           text=True).stdout.strip()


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


NUMBER = re.compile(r"(?<![A-Za-z0-9_$.])(\d+\.?\d*(?:[Ee][+-]?\d+)?)(?![A-Za-z0-9_(:!])")


def normalise(text):
    """Blanks and apostrophes outside double-quoted constants go, the rest is
    upper-cased; inside constants nothing changes. Numbers compare by value
    (1E-7 and 0.0000001 are one number); an external workbook's path is
    compared without its brackets and with one kind of slash (POI writes
    '[C:/dir/book.xls]Sheet', spreadsheets 'C:\\dir\\[book.xls]Sheet')."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            j = i + 1
            while j < n:
                if text[j] == '"':
                    if j + 1 < n and text[j + 1] == '"':
                        j += 2
                        continue
                    break
                j += 1
            out.append(text[i:j + 1])
            i = j + 1
            continue
        if c in " '[]":
            i += 1
            continue
        out.append("\\" if c == "/" and "[" in text else c.upper())
        i += 1
    joined = "".join(out).replace("#REF!#REF!", "#REF!")
    # Whole columns and rows: POI writes them as areas or without "$".
    joined = re.sub(r"\$?([A-Z]+)\$?1:\$?([A-Z]+)\$?65536(?![0-9])", r"\1:\2", joined)
    joined = re.sub(r"\$?A\$?([0-9]+):\$?IV\$?([0-9]+)", r"\1:\2", joined)
    joined = re.sub(r"(?<![A-Z0-9$])\$?([A-Z]+):\$?([A-Z]+)(?![0-9$])", r"\1:\2", joined)
    joined = re.sub(r"(?<![A-Z0-9$])\$?([0-9]+):\$?([0-9]+)(?![0-9])", r"\1:\2", joined)
    if "[" in text:
        joined = re.sub(r"[\\/:]", "", joined)
    return NUMBER.sub(lambda m: repr(float(m.group(1))), joined)


def poi(files, workdir):
    subprocess.run(["javac", "-d", workdir, "-cp", CLASSPATH, os.path.join(HERE, "PoiFormulas.java")], check=True)
    res = subprocess.run(["java", "-cp", workdir + ":" + CLASSPATH, "PoiFormulas"] + files, capture_output=True,
                         text=True)
    books, cur = {}, None
    for line in res.stdout.split("\n"):
        f = line.split("\t")
        if f[0] == "file":
            cur = books.setdefault(f[1], {"cells": {}, "names": [], "error": None, "sheets": {}})
        elif f[0] == "sheet":
            cur["sheets"][int(f[1])] = unescape(f[2])
        elif f[0] == "cell":
            # Sheets are matched by name: the two readers number them apart
            # when a workbook has chart or macro sheets.
            cur["cells"][(cur["sheets"][int(f[1])], int(f[2]), int(f[3]))] = unescape(f[4])
        elif f[0] == "name":
            cur["names"].append((unescape(f[2]), int(f[3]), unescape(f[4])))
        elif f[0] == "error":
            cur["error"] = f[1]
    return books


def ours(tabulon, path):
    res = subprocess.run([tabulon, "--dump-cells", path], capture_output=True)
    if res.returncode != 0:
        return None, None
    dump = res.stdout.decode("utf-8")
    res = subprocess.run([tabulon, "--dump-model", path], capture_output=True)
    model = json.loads(res.stdout)
    sheets = [s["Name"] for s in model["Sheets"]]
    cells = {}
    for line in dump.split("\n"):
        f = line.split("\t")
        if len(f) == 6 and f[3].endswith("Formula"):
            cells[(sheets[int(f[0])], int(f[1]), int(f[2]))] = unescape(f[5])
    names = [(n["AreaName"], n["TabIndex"], n["NameDef"]) for n in model["AreaNames"]]
    return cells, names


# A URL in a path: the character before "http" is the URL's length, which
# POI keeps; the start-up folder mark (0x06) POI writes as "./".
URL_LENGTH = re.compile(r"(^|[\[\\/'])[^\[\\/]((?:https?|ftp)://)")


def kind(a, b):
    """A rough kind of a disagreement between POI's text a and ours b."""
    if a.startswith("!"):
        if "TABLE(" in b:
            return "POI cannot decode: data table"
        if "out of bounds for length 368" in a or "bad function index" in a or "built-in function index" in a:
            return "POI cannot decode: macro sheet command or function"
        return "POI cannot decode"
    if URL_LENGTH.search(a) and normalise(URL_LENGTH.sub(r"\1\2", a)) == normalise(b):
        return "POI keeps the length character of a URL"
    if "[./" in a and normalise(a.replace("[./", "[")) == normalise(b):
        return "POI writes ./ for the start-up folder"
    if "!" in b and normalise(b).endswith("!" + normalise(a)):
        return "POI leaves out the workbook of an external name or function"
    if "TABLE(" in b:
        return "data table"
    if "[" in b or "[" in a:
        return "external workbook"
    if "#REF!" in a or "#REF!" in b:
        return "#REF! form"
    if re.search(r"\{", b):
        return "array constant"
    return "other"


def main():
    tabulon, files = sys.argv[1], sys.argv[2:]
    with tempfile.TemporaryDirectory() as work:
        books = poi(files, work)
    totals = collections.Counter()
    kinds = collections.Counter()
    examples = collections.defaultdict(list)
    for path in files:
        book = books.get(path)
        if not book or book["error"]:
            totals["files POI cannot read"] += 1
            continue
        cells, names = ours(tabulon, path)
        if cells is None:
            totals["files tabulon refuses"] += 1
            continue
        totals["files"] += 1
        bad = []
        for key, text in book["cells"].items():
            totals["formulas"] += 1
            mine = cells.get(key)
            if mine is None:
                bad.append(("missing", key, text, ""))
                kinds["cell missing in tabulon"] += 1
            elif normalise(mine) == normalise(text):
                totals["formulas that agree"] += 1
            else:
                k = kind(text, mine)
                bad.append((k, key, text, mine))
                kinds[k] += 1
                if len(examples[k]) < 8:
                    examples[k].append((os.path.basename(path), key, text, mine))
        # Names come in record order from both readers. The sheet of a
        # name: POI's 0-based index (-1 workbook-wide), ours the record's
        # 1-based index (0 workbook-wide).
        for i, (n, tab, d) in enumerate(names):
            totals["names"] += 1
            theirs = book["names"][i] if i < len(book["names"]) else None
            if theirs is None or theirs[0] != n:
                k = "name: POI names it otherwise"
                kinds[k] += 1
                bad.append((k, n, theirs[0] if theirs else "", d))
                if len(examples[k]) < 8:
                    examples[k].append((os.path.basename(path), n, theirs[0] if theirs else "", n))
                continue
            if theirs[1] + 1 != tab:
                k = "name: sheet"
                kinds[k] += 1
                bad.append((k, n, str(theirs[1] + 1), str(tab)))
                if len(examples[k]) < 8:
                    examples[k].append((os.path.basename(path), n, str(theirs[1] + 1), str(tab)))
            if normalise(theirs[2]) != normalise(d):
                k = "name: " + kind(theirs[2], d)
                kinds[k] += 1
                bad.append((k, n, theirs[2], d))
                if len(examples[k]) < 8:
                    examples[k].append((os.path.basename(path), n, theirs[2], d))
            else:
                totals["names that agree"] += 1
        totals["disagreements"] += len(bad)
        status = "OK" if not bad else "%d differ" % len(bad)
        print("%-60s %s" % (os.path.basename(path), status))
        for b in bad[:3]:
            print("    %s %s\n      POI:     %s\n      tabulon: %s" % b)
    print()
    for k, v in sorted(totals.items()):
        print("%s: %d" % (k, v))
    print("disagreements by kind:")
    for k, v in kinds.most_common():
        print("  %s: %d" % (k, v))
        for e in examples[k]:
            print("      %s %s\n        POI:     %s\n        tabulon: %s" % e)


if __name__ == "__main__":
    main()
