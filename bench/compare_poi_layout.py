#!/usr/bin/python3
"""Compares the sheet layout of `tabulon --dump-model` with Apache POI's
parse of the same records, for the BIFF8 workbooks among FILE... (POI's
record classes read BIFF8 only).

Usage: compare_poi_layout.py [-v] TABULON FILE...

peers/PoiLayout.java is compiled into a temporary folder and
run once over all files; it prints the fields POI read from every row,
column, merged-cell, sheet-setting, page-setup and hyperlink record of each
worksheet. From those the sheet the model should hold is built (each record
applied in file order to a new sheet, as the reader does) and compared with
the dump key by key:

  settings       CalcCount, Delta, DefaultColWidth, DefaultRowHeight, GridSet,
                 the four GUTS values, FixedRows, FixedCols, Zoom,
                 ZoomPreview, Options, WorkspaceOptions
  rows           every row record: the six words (the format word by its
                 XF index, the 12 bits POI reads)
  columns        every column format with its eight properties
  merged         every merged area
  printsettings  margins, header, footer, paper size, scaling, first page,
                 resolution, header and footer margins, copies, Options
  breaks         every page break of both lists
  links          the hyperlinks the model holds, by cell

Needs Debian's python3, default-jdk and libapache-poi-java.
"""
import collections
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
POI_JARS = ["poi.jar", "commons-collections4.jar", "commons-math3.jar", "commons-codec.jar", "commons-logging.jar"]

SHEET_OPTIONS = ["soGridlines", "soRowColHeadings", "soProtected", "soR1C1Mode", "soIteration", "soShowFormulas",
                 "soFrozenPanes", "soShowZeros"]
WINDOW_BITS = [(0x0001, "soShowFormulas"), (0x0002, "soGridlines"), (0x0004, "soRowColHeadings"),
               (0x0008, "soFrozenPanes"), (0x0010, "soShowZeros")]
WORKSPACE_BITS = [(0x0001, "woShowAutoBreaks"), (0x0020, "woApplyStyles"), (0x0040, "woRowSumsBelow"),
                  (0x0080, "woColSumsRight"), (0x0100, "woFitToPage"), (0x0400, "woOutlineSymbols")]
WORKSPACE_ORDER = [name for _, name in WORKSPACE_BITS]
PRINT_OPTIONS = ["psoLeftToRight", "psoPortrait", "psoNoColor", "psoDraftQuality", "psoNotes", "psoRowColHeading",
                 "psoGridlines", "psoHorizCenter", "psoVertCenter"]
SETUP_BITS = [(0x0001, "psoLeftToRight"), (0x0002, "psoPortrait"), (0x0008, "psoNoColor"),
              (0x0010, "psoDraftQuality"), (0x0020, "psoNotes")]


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


def run_poi(files):
    cp = ":".join(os.path.join("/usr/share/java", j) for j in POI_JARS)
    with tempfile.TemporaryDirectory() as classes:
        subprocess.run(["javac", "-nowarn", "-cp", cp, "-d", classes, os.path.join(HERE, "peers", "PoiLayout.java")],
                       check=True, capture_output=True)
        res = subprocess.run(["java", "-cp", cp + ":" + classes, "PoiLayout"] + files, capture_output=True)
    books, book, sheet = {}, None, None
    for line in res.stdout.decode("utf-8", "replace").split("\n"):
        if not line:
            continue
        f = [unescape(x) for x in line.split("\t")]
        if f[0] == "FILE":
            book = books[f[1]] = {"error": None, "sheets": []}
        elif f[0] == "ERROR":
            book["error"] = f[1]
        elif f[0] == "SHEET":
            sheet = []
            book["sheets"].append(sheet)
        else:
            sheet.append(f)
    return books


def new_sheet():
    return {
        "CalcCount": 100, "Delta": 0.001, "DefaultColWidth": 8, "DefaultRowHeight": 0, "GridSet": 1,
        "RowGutter": 0, "ColGutter": 0, "RowOutlineLevels": 0, "ColOutlineLevels": 0, "FixedRows": 0,
        "FixedCols": 0, "Zoom": 100, "ZoomPreview": 100,
        "Options": {"soGridlines", "soRowColHeadings", "soShowZeros"},
        "WorkspaceOptions": {"woShowAutoBreaks", "woRowSumsBelow", "woColSumsRight", "woOutlineSymbols"},
        "Rows": [], "ColumnFormats": [], "MergedCells": [], "Hyperlinks": [],
        "PrintSettings": {"ScalingFactor": 100, "StartingPage": 1, "Options": {"psoPortrait"},
                          "HeaderMargin": 0.0, "FooterMargin": 0.0, "Copies": 1, "MarginLeft": -1.0,
                          "MarginRight": -1.0, "MarginTop": -1.0, "MarginBottom": -1.0, "Header": "",
                          "Footer": "", "PaperSize": 9, "Resolution": 600, "HorizPagebreaks": [],
                          "VertPagebreaks": []},
    }


def follow(options, name, on):
    if on:
        options.add(name)
    else:
        options.discard(name)


def zoom(num, den):
    if den == 0:
        return None
    q, r = divmod(num * 100, den)
    if 2 * r > den or (2 * r == den and q & 1):
        q += 1
    return q if q <= 0xFFFF else None


def expected(records):
    s = new_sheet()
    p = s["PrintSettings"]
    in_view = False
    for f in records:
        kind, v = f[0], f[1:]
        # A custom view's page setup and window are not the sheet's (POI's
        # sheet model keeps them apart too).
        if kind == "VIEW":
            in_view = v[0] == "1"
        if in_view:
            continue
        n = [int(x) if x.lstrip("-").isdigit() else x for x in v]
        if kind == "ROW":
            s["Rows"].append(n)
        elif kind == "COLINFO":
            s["ColumnFormats"].append({"Col1": n[0], "Col2": n[1], "Width": n[2], "FormatIndex": n[3],
                                       "Hidden": bool(n[4]), "OutlineLevel": n[5], "CollapsedOutline": bool(n[6])})
        elif kind == "MERGED":
            s["MergedCells"].append({"Row1": n[0], "Row2": n[1], "Col1": n[2], "Col2": n[3]})
        elif kind == "WINDOW2":
            for bit, name in WINDOW_BITS:
                follow(s["Options"], name, n[0] & bit)
            if n[3] >= 14:
                s["ZoomPreview"], s["Zoom"] = n[1], n[2]
        elif kind == "SCL":
            z = zoom(n[0], n[1])
            if z is not None:
                s["Zoom"] = z
        elif kind == "PANE":
            s["FixedRows"], s["FixedCols"] = n[1], n[0] & 0xFF
        elif kind == "DEFCOLWIDTH":
            s["DefaultColWidth"] = n[0]
        elif kind == "DEFAULTROWHEIGHT":
            s["DefaultRowHeight"] = n[0]
        elif kind == "CALCCOUNT":
            s["CalcCount"] = n[0]
        elif kind == "REFMODE":
            follow(s["Options"], "soR1C1Mode", n[0] & 0xFF == 0)
        elif kind == "DELTA":
            s["Delta"] = float(v[0])
        elif kind == "ITERATION":
            follow(s["Options"], "soIteration", n[0])
        elif kind == "GRIDSET":
            s["GridSet"] = n[0]
        elif kind == "GUTS":
            s["RowGutter"], s["ColGutter"], s["RowOutlineLevels"], s["ColOutlineLevels"] = n
        elif kind == "WSBOOL":
            s["WorkspaceOptions"] = {name for bit, name in WORKSPACE_BITS if n[0] & bit}
        elif kind == "MARGIN":
            p["Margin" + v[0]] = float(v[1])
        elif kind == "PRINTHEADERS":
            follow(p["Options"], "psoRowColHeading", n[0])
        elif kind == "PRINTGRIDLINES":
            follow(p["Options"], "psoGridlines", n[0])
        elif kind == "HCENTER":
            if n[0]:
                p["Options"].add("psoHorizCenter")
        elif kind == "VCENTER":
            follow(p["Options"], "psoVertCenter", n[0])
        elif kind in ("HEADER", "FOOTER"):
            p[kind.capitalize()] = v[0][:255] if v else ""
        elif kind == "SETUP":
            p["PaperSize"], p["ScalingFactor"], p["StartingPage"] = n[0] & 0xFF, n[1], n[2]
            for bit, name in SETUP_BITS:
                follow(p["Options"], name, n[3] & bit)
            p["Resolution"], p["HeaderMargin"], p["FooterMargin"], p["Copies"] = n[4], float(v[5]), float(v[6]), n[7]
        elif kind in ("HBREAKS", "VBREAKS"):
            for b in filter(None, (v[0] if v else "").split(";")):
                main, first, last = (int(x) for x in b.split(","))
                # POI's position is already the row or column before the break.
                p["HorizPagebreaks" if kind == "HBREAKS" else "VertPagebreaks"].append((main, first, last))
        elif kind == "HLINK":
            label = v[3] if v[3] != "null" else None
            address = v[4] if v[4] != "null" else ""
            s["Hyperlinks"].append((n[0], n[1], label, address.split("\x00")[0], v[5] != "null", n[2]))
    return s


def ours_sheet(d):
    p = d["PrintSettings"]
    return {
        "settings": {k: d[k] for k in ("CalcCount", "Delta", "DefaultColWidth", "DefaultRowHeight", "GridSet",
                                       "RowGutter", "ColGutter", "RowOutlineLevels", "ColOutlineLevels",
                                       "FixedRows", "FixedCols", "Zoom", "ZoomPreview")}
        | {"Options": set(d["Options"]), "WorkspaceOptions": set(d["WorkspaceOptions"])},
        "rows": [[r["Row"], r["Col1"], r["Col2"], r["Height"], r["Options"], r["Format"] & 0xFFF] for r in d["Rows"]],
        "columns": [{k: c[k] for k in ("Col1", "Col2", "Width", "FormatIndex", "Hidden", "OutlineLevel",
                                       "CollapsedOutline")} for c in d["ColumnFormats"]],
        "merged": d["MergedCells"],
        "printsettings": {k: (set(p[k]) if k == "Options" else p[k])
                          for k in ("ScalingFactor", "StartingPage", "Options", "HeaderMargin", "FooterMargin",
                                    "Copies", "MarginLeft", "MarginRight", "MarginTop", "MarginBottom", "Header",
                                    "Footer", "PaperSize", "Resolution")},
        "breaks": [("H", b["Row"], b["Col1"], b["Col2"]) for b in p["HorizPagebreaks"]]
        + [("V", b["Col"], b["Row1"], b["Row2"]) for b in p["VertPagebreaks"]],
        "links": d["Hyperlinks"],
    }


def theirs_sheet(s):
    p = s["PrintSettings"]
    paper = p["PaperSize"]
    return {
        "settings": {k: s[k] for k in ("CalcCount", "Delta", "DefaultColWidth", "DefaultRowHeight", "GridSet",
                                       "RowGutter", "ColGutter", "RowOutlineLevels", "ColOutlineLevels",
                                       "FixedRows", "FixedCols", "Zoom", "ZoomPreview", "Options",
                                       "WorkspaceOptions")},
        "rows": s["Rows"],
        "columns": s["ColumnFormats"],
        "merged": s["MergedCells"],
        "printsettings": {k: p[k] for k in ("ScalingFactor", "StartingPage", "Options", "HeaderMargin",
                                            "FooterMargin", "Copies", "MarginLeft", "MarginRight", "MarginTop",
                                            "MarginBottom", "Header", "Footer", "PaperSize", "Resolution")},
        "breaks": [("H",) + b for b in p["HorizPagebreaks"]] + [("V",) + b for b in p["VertPagebreaks"]],
        "links": s["Hyperlinks"],
    }


PAPER_NUMBERS = None


def paper_number(name):
    # The dump names paper sizes; the enumeration's ordinal is the SETUP number.
    global PAPER_NUMBERS
    if PAPER_NUMBERS is None:
        src = open(os.path.join(HERE, "..", "src", "model", "SheetLayout.cpp")).read()
        body = src[src.index("PaperSizeNames[PaperSizeCount] = {"):]
        body = body[body.index("{") + 1:body.index("};")]
        PAPER_NUMBERS = {n.strip().strip('"'): i for i, n in enumerate(x for x in body.split(",") if x.strip())}
    return name if isinstance(name, int) else PAPER_NUMBERS[name]


class Tally:
    def __init__(self):
        self.compared = collections.Counter()
        self.differ = collections.Counter()
        self.apart = collections.Counter()
        self.notes = []

    def same(self, kind, a, b, what):
        self.compared[kind] += 1
        if a != b:
            self.differ[kind] += 1
            if len(self.notes) < 6:
                self.notes.append("%s %s: ours %r, POI %r" % (kind, what, a, b))


def compare(tabulon, path, poi, totals):
    if poi is None or poi["error"]:
        return "not read by POI: %s" % (poi["error"] if poi else "no output")
    res = subprocess.run([tabulon, "--dump-model", path], capture_output=True)
    if res.returncode != 0:
        return "refused by tabulon"
    model = json.loads(res.stdout.decode("utf-8"))
    t = Tally()
    if len(model["Sheets"]) != len(poi["sheets"]):
        t.same("sheets", len(model["Sheets"]), len(poi["sheets"]), "count")
    for index, (d, records) in enumerate(zip(model["Sheets"], poi["sheets"])):
        o, e = ours_sheet(d), theirs_sheet(expected(records))
        o["printsettings"]["PaperSize"] = paper_number(o["printsettings"]["PaperSize"])
        tag = "[%d]" % index
        for key in e["settings"]:
            t.same("settings", o["settings"][key], e["settings"][key], "%s %s" % (tag, key))
        for key in e["printsettings"]:
            t.same("printsettings", o["printsettings"][key], e["printsettings"][key], "%s %s" % (tag, key))
        for kind in ("rows", "columns", "merged", "breaks"):
            a, b = o[kind], e[kind]
            for j in range(max(len(a), len(b))):
                t.same(kind, a[j] if j < len(a) else None, b[j] if j < len(b) else None, "%s %d" % (tag, j))
        # Links by cell: the model keeps URLs with or without a description;
        # POI's others are counted apart.
        theirs = collections.defaultdict(list)
        for row, col, label, address, textmark, url in e["links"]:
            theirs[(row, col)].append((label, address))
        for l in o["links"]:
            text, _, address = l["Text"].partition("\t")
            cell = (l["Row"], l["Col"])
            found = theirs[cell].pop(0) if theirs[cell] else None
            t.same("links", (text, address), found and (found[0] or found[1], found[1]), "%s %r" % (tag, cell))
        t.apart["links POI holds that the model does not keep"] += sum(len(v) for v in theirs.values())
    for attr in ("compared", "differ", "apart"):
        getattr(totals, attr).update(getattr(t, attr))
    if t.differ:
        return "%d disagreements\n    %s" % (sum(t.differ.values()), "\n    ".join(t.notes))
    return None


def main(argv):
    verbose = bool(argv) and argv[0] == "-v"
    if verbose:
        argv = argv[1:]
    if len(argv) < 2:
        print("usage: compare_poi_layout.py [-v] TABULON FILE...", file=sys.stderr)
        return 2
    tabulon, files = argv[0], argv[1:]
    books = run_poi(files)
    totals = Tally()
    outcome = collections.Counter()
    for path in files:
        problem = compare(tabulon, path, books.get(path), totals)
        if problem is None:
            outcome["agree"] += 1
            if verbose:
                print("%s: OK" % path)
        elif problem.startswith(("not read", "refused")):
            outcome[problem.split(":")[0]] += 1
            if verbose:
                print("%s: %s" % (path, problem))
        else:
            outcome["disagree"] += 1
            print("%s: %s" % (path, problem))
    print("files: %d; %s" % (len(files), ", ".join("%s %d" % kv for kv in sorted(outcome.items()))))
    for kind in ("settings", "rows", "columns", "merged", "printsettings", "breaks", "links", "sheets"):
        if totals.compared[kind]:
            print("%-13s compared %7d, disagree %5d" % (kind, totals.compared[kind], totals.differ[kind]))
    for kind, n in sorted(totals.apart.items()):
        print("%s: %d" % (kind, n))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
