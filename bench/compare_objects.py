#!/usr/bin/python3
"""Compares the sheet objects tabulon reads with two other readers.

Usage: compare_objects.py TABULON POI_CLASSES FILE... [--cache DIR] [-v]

For every file, `tabulon --dump-model` and `tabulon --pictures` are set
against Apache POI HSSF (bench/peers/PoiObjects.java, compiled into
POI_CLASSES; BIFF8 files) and xlrd (notes of every file it opens):

- pictures: count, type and bytes (SHA-1) in store order; POI hands out a
  bitmap without its file header and a PICT without its 512-byte header,
  so those are taken off ours before comparing;
- notes: cell, text and visibility (POI), cell and text (xlrd);
- validations: type, operator, style, both formulas (or the values of a
  list given as values), prompt and error texts, areas; for a list, POI
  keeps no operator and no second formula, and a text of the one character
  0 (how Excel writes "no text") is no text;
- picture placements: picture number and anchor;
- embedded charts per sheet.

Prints per file the disagreements and at the end the figures per subject.
Runs with Debian's python3 (python3-xlrd) and java (libapache-poi-java).
"""
import hashlib
import json
import os
import subprocess
import sys
import tempfile
from collections import Counter, defaultdict

import xlrd

POI_TYPES = {2: "ptEMF", 3: "ptWMF", 4: "ptPICT", 5: "ptJPEG", 6: "ptPNG", 7: "ptDIB"}
TYPES = ["vtAny", "vtInteger", "vtNumber", "vtList", "vtDate", "vtTime", "vtTextLength", "vtCustom"]
OPERATORS = ["voBetween", "voNotBetween", "voEqual", "voNotEqual", "voGreater", "voLess", "voGreateEqual",
             "voLessEqual"]
STYLES = ["vsStop", "vsWarning", "vsInfo"]
POI_CP = ":".join("/usr/share/java/" + j for j in
                  ("poi.jar", "commons-collections4.jar", "commons-math3.jar", "commons-codec.jar",
                   "commons-logging.jar"))

figures = defaultdict(Counter)  # subject -> agree / disagree / ours-only / peer-only
notes_out = []


def note(path, subject, text):
    figures[subject]["disagree"] += 1
    notes_out.append(f"{path}: {subject}: {text}")


def run_ours(tabulon, path):
    res = subprocess.run([tabulon, "--quiet", "--dump-model", path], capture_output=True)
    if res.returncode != 0:
        return None, None
    model = json.loads(res.stdout)
    with tempfile.TemporaryDirectory() as d:
        subprocess.run([tabulon, "--quiet", "--pictures", d, path], capture_output=True)
        files = {}
        for name in os.listdir(d):
            with open(os.path.join(d, name), "rb") as f:
                files[int(name.split(".")[0])] = f.read()
    return model, files


def run_poi(classes, path, cache):
    key = hashlib.sha1(open(path, "rb").read()).hexdigest()
    cached = os.path.join(cache, key + ".json") if cache else None
    if cached and os.path.exists(cached):
        return json.load(open(cached))
    res = subprocess.run(["java", "-cp", POI_CP + ":" + classes, "PoiObjects", path], capture_output=True,
                         timeout=300)
    text = res.stdout.decode("utf-8", "replace").strip() or '{"error": "no output"}'
    if cached:
        open(cached, "w").write(text)
    return json.loads(text)


def picture_bytes(ptype, data):
    if ptype == "ptDIB" and data[:2] == b"BM":
        return data[14:]
    if ptype == "ptPICT":
        return data[512:]
    return data


def compare_pictures(path, model, files, poi):
    ours = [(p["PictureType"], p["PictureId"]) for p in model["Pictures"]]
    theirs = poi["pictures"]
    if len(ours) != len(theirs):
        note(path, "pictures", f"count {len(ours)} against POI {len(theirs)}")
    for (ptype, pid), p in zip(ours, theirs):
        data = files.get(pid, b"")
        if ptype != POI_TYPES.get(p["format"]):
            note(path, "pictures", f"picture {pid}: type {ptype} against POI {p['format']}")
        elif hashlib.sha1(picture_bytes(ptype, data)).hexdigest() != p["sha1"]:
            note(path, "pictures", f"picture {pid} ({ptype}): {len(data)} bytes differ from POI's {p['size']}")
        else:
            figures["pictures"]["agree"] += 1


def our_notes(sheet):
    # A note whose NOTE record is missing has no cell; the peers drop it.
    return {(n["CellRow"], n["CellCol"]): n for n in sheet["Notes"] if n["CellAssigned"]}


def compare_notes_poi(path, osheet, psheet):
    ours = our_notes(osheet)
    theirs = {(c["row"], c["col"]): c for c in psheet["comments"]}
    for cell in sorted(set(ours) | set(theirs)):
        o, p = ours.get(cell), theirs.get(cell)
        if not o or not p:
            note(path, "notes (POI)", f"{osheet['Name']}!R{cell[0]}C{cell[1]} only in {'ours' if o else 'POI'}")
            continue
        text = "\n".join(o["Text"])
        if text != (p["text"] or "").replace("\r\n", "\n").replace("\r", "\n"):
            note(path, "notes (POI)", f"{osheet['Name']}!R{cell[0]}C{cell[1]} text {text!r} against {p['text']!r}")
        elif o["AlwaysVisible"] != p["visible"]:
            note(path, "notes (POI)", f"{osheet['Name']}!R{cell[0]}C{cell[1]} visibility differs")
        else:
            figures["notes (POI)"]["agree"] += 1


def compare_notes_xlrd(path, model):
    try:
        book = xlrd.open_workbook(path, formatting_info=False, on_demand=False, logfile=open(os.devnull, "w"))
    except Exception:
        return
    sheets = {s["Name"]: s for s in model["Sheets"]}
    same_count = len(book.sheets()) == len(model["Sheets"])
    for index, sh in enumerate(book.sheets()):
        osheet = sheets.get(sh.name)
        # A BIFF2-4 worksheet file holds no sheet name: xlrd calls it
        # "Sheet 1", we "Sheet1". Such sheets pair by position.
        if osheet is None and same_count:
            osheet = model["Sheets"][index]
        if osheet is None:
            figures["notes (xlrd)"]["sheets not paired"] += 1
            continue
        ours = our_notes(osheet)
        theirs = {k: n for k, n in getattr(sh, "cell_note_map", {}).items()}
        for cell in sorted(set(ours) | set(theirs)):
            o, x = ours.get(cell), theirs.get(cell)
            if not o or not x:
                note(path, "notes (xlrd)", f"{sh.name}!R{cell[0]}C{cell[1]} only in {'ours' if o else 'xlrd'}")
                continue
            text = "\n".join(o["Text"])
            if text != x.text.replace("\r\n", "\n").replace("\r", "\n"):
                note(path, "notes (xlrd)", f"{sh.name}!R{cell[0]}C{cell[1]} text {text!r} against {x.text!r}")
            else:
                figures["notes (xlrd)"]["agree"] += 1


def compare_validations(path, osheet, psheet):
    ours, theirs = osheet["Validations"], psheet["validations"]
    if len(ours) != len(theirs):
        note(path, "validations", f"{osheet['Name']}: count {len(ours)} against POI {len(theirs)}")
    for i, (o, p) in enumerate(zip(ours, theirs)):
        diffs = []
        if o["ValidationType"] != TYPES[p["type"]]:
            diffs.append(f"type {o['ValidationType']} / {p['type']}")
        # POI keeps neither the operator nor a second formula for a list.
        is_list = o["ValidationType"] == "vtList"
        if not is_list and o["ValidationOperator"] != OPERATORS[p["operator"]]:
            diffs.append(f"operator {o['ValidationOperator']} / {p['operator']}")
        if o["ValidationStyle"] != STYLES[p["errorStyle"]]:
            diffs.append(f"style {o['ValidationStyle']} / {p['errorStyle']}")
        for key, pkey in (("InputTitle", "promptTitle"), ("InputMsg", "promptText"), ("ErrorTitle", "errorTitle"),
                          ("ErrorMsg", "errorText")):
            # The one character 0 stands for no text; POI keeps it in some files.
            if o[key] != (p[pkey] or "").replace("\0", ""):
                diffs.append(f"{key} {o[key]!r} / {p[pkey]!r}")
        if p["list"] is not None:
            # Values of a list given as values: ours in one text, quoted,
            # separated by the list separator.
            ours_list = o["Expression1"]
            if ours_list.startswith('"') and ours_list.endswith('"'):
                ours_list = ours_list[1:-1]
            if ours_list != ",".join(p["list"]):
                diffs.append(f"list {o['Expression1']!r} / {p['list']!r}")
        else:
            for key, pkey, vkey in (("Expression1", "formula1", "value1"), ("Expression2", "formula2", "value2")):
                if is_list and key == "Expression2":
                    continue
                # POI gives a formula that is one number as that number.
                if p[pkey] is None and p[vkey] is not None:
                    try:
                        if float(o[key].replace(",", ".")) == p[vkey]:
                            continue
                    except ValueError:
                        pass
                if o[key] != (p[pkey] or ""):
                    diffs.append(f"{key} {o[key]!r} / {p[pkey]!r} {p[vkey]!r}")
        areas = [[a["Row1"], a["Row2"], a["Col1"], a["Col2"]] for a in o["Areas"]]
        if areas != p["regions"]:
            diffs.append(f"areas {areas} / {p['regions']}")
        if diffs:
            note(path, "validations", f"{osheet['Name']} #{i}: " + "; ".join(diffs))
        else:
            figures["validations"]["agree"] += 1


def compare_placements(path, osheet, psheet):
    ours = sorted((p["PictureId"] or 0, a["Col1"], a["Row1"], a["Col2"], a["Row2"], a["ColOffset1"], a["RowOffset1"],
                   a["ColOffset2"], a["RowOffset2"]) for p in osheet["SheetPictures"] for a in [p["Anchor"]])
    theirs = sorted((p["index"], p["col1"], p["row1"], p["col2"], p["row2"], p["dx1"], p["dy1"], p["dx2"], p["dy2"])
                    for p in psheet["pictures"])
    if ours != theirs:
        note(path, "picture placements", f"{osheet['Name']}: ours {ours} against POI {theirs}")
    else:
        figures["picture placements"]["agree"] += len(ours)


def main():
    args = [a for a in sys.argv[1:]]
    cache = None
    if "--cache" in args:
        i = args.index("--cache")
        cache = args[i + 1]
        del args[i:i + 2]
        os.makedirs(cache, exist_ok=True)
    tabulon, classes, paths = args[0], args[1], args[2:]
    for path in paths:
        model, files = run_ours(tabulon, path)
        if model is None:
            figures["files"]["refused by us"] += 1
            continue
        figures["files"]["read"] += 1
        compare_notes_xlrd(path, model)
        if model["Version"] != "xvExcel97":
            continue
        poi = run_poi(classes, path, cache)
        if "error" in poi:
            figures["files"]["BIFF8, refused by POI"] += 1
            continue
        figures["files"]["BIFF8, compared with POI"] += 1
        compare_pictures(path, model, files, poi)
        sheets = {s["Name"]: s for s in model["Sheets"]}
        for psheet in poi["sheets"]:
            osheet = sheets.get(psheet["name"])
            if osheet is None:
                continue
            compare_notes_poi(path, osheet, psheet)
            compare_validations(path, osheet, psheet)
            compare_placements(path, osheet, psheet)
            if len(osheet["Charts"]) != psheet["charts"]:
                note(path, "embedded charts", f"{osheet['Name']}: {len(osheet['Charts'])} against POI {psheet['charts']}")
            else:
                figures["embedded charts"]["agree"] += len(osheet["Charts"])
    for line in notes_out:
        print(line)
    print()
    for subject, c in figures.items():
        print(f"{subject}: " + ", ".join(f"{k} {v}" for k, v in sorted(c.items())))


if __name__ == "__main__":
    main()
