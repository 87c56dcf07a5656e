#!/usr/bin/python3
"""Compares `tabulon --dump-cells --password PW` on encrypted workbooks with
independent readers given the same password.

Usage: compare_encrypted.py TABULON POI_CLASSES CORPUS

- RC4 and RC4 CryptoAPI workbooks: msoffcrypto-tool (Debian
  python3-msoffcrypto-tool) decrypts a copy, which xlrd reads.
- BIFF8 workbooks of every scheme: Apache POI HSSF reads the file with the
  password (bench/peers/PoiCells.java, compiled into POI_CLASSES with the
  class path of the shared bench's poi_classpath.sh).

- Workbooks with the default password that neither of those reads (BIFF5
  XOR obfuscation): Gnumeric's ssconvert decrypts them by itself and writes
  a plain BIFF8 copy, which xlrd reads.

The password of each file is the one CORPUS/MANIFEST.tsv names (pw=...), or
the one FOUND names for files the manifest knows no password of; a file with
neither is read with the default password alone, and is compared with POI
when it opens. Values are compared as compare_xlrd.py compares them. Prints
one line per file and peer and a total.
"""
import csv
import io
import os
import subprocess
import sys
import tempfile

import msoffcrypto

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_xlrd as cx  # noqa: E402

# Passwords the manifest does not know, found among the common test
# passwords; POI opens each file with the same one.
FOUND = {
    "encrypted/parseexcel-encrypted.xls": "password",
    "encrypted/sheetjs-password-2002-40-972000.xls": "password",
}
DEFAULT_PASSWORD = "VelvetSweatshop"

POI_CLASSPATH = "/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:" \
                "/usr/share/java/commons-math3.jar:/usr/share/java/commons-codec.jar:" \
                "/usr/share/java/commons-logging.jar"


def ours(tabulon, path, password):
    args = [tabulon, "--dump-cells", path]
    if password:
        args += ["--password", password]
    res = subprocess.run(args, capture_output=True)
    if res.returncode != 0:
        raise RuntimeError(res.stderr.decode("utf-8", "replace").strip())
    cells = {}
    for line in res.stdout.decode("utf-8").split("\n"):
        if not line:
            continue
        sheet, row, col, kind, value, _formula = line.split("\t")
        cells[(int(sheet), int(row), int(col))] = (kind, cx_norm(kind, cx.unescape(value)))
    return cells


def cx_norm(kind, value):
    if kind in ("Float", "NumberFormula"):
        return ("n", float(value))
    if kind == "ArrayFormula":
        try:
            return ("n", float(value))
        except ValueError:
            return ("b", value == "TRUE") if value in ("TRUE", "FALSE") else ("e", value)
    if kind in ("String", "StringFormula"):
        return ("s", value)
    if kind in ("Boolean", "BooleanFormula"):
        return ("b", value == "TRUE")
    if kind in ("Error", "ErrorFormula"):
        return ("e", value)
    return ("blank", None)


def xlrd_via_msoffcrypto(path, password):
    office = msoffcrypto.OfficeFile(open(path, "rb"))
    office.load_key(password=password)
    out = io.BytesIO()
    office.decrypt(out)
    with tempfile.NamedTemporaryFile(suffix=".xls") as tmp:
        tmp.write(out.getvalue())
        tmp.flush()
        return cx.theirs(tmp.name)


def poi(classes, path, password):
    args = ["java", "-cp", classes + ":" + POI_CLASSPATH, "PoiCells", path]
    if password:
        args.append(password)
    res = subprocess.run(args, capture_output=True)
    if res.returncode != 0:
        err = res.stderr.decode("utf-8", "replace").strip().splitlines()
        raise RuntimeError(err[0] if err else "failed")
    cells = {}
    for line in res.stdout.decode("utf-8").split("\n"):
        if not line:
            continue
        sheet, row, col, kind, value = line.split("\t")
        value = cx.unescape(value)
        if kind == "n":
            norm = ("n", float(value))
        elif kind == "s":
            norm = ("s", value)
        elif kind == "b":
            norm = ("b", value == "TRUE")
        else:
            norm = ("e", cx.ERRORS.get(int(value) & 0xFF, "[int] No error value"))
        cells[(int(sheet), int(row), int(col))] = norm
    return cells


def xlrd_via_gnumeric(path):
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, "copy.xls")
        subprocess.run(["ssconvert", "-T", "Gnumeric_Excel:excel_biff8", path, copy], capture_output=True,
                       check=True)
        return cx.theirs(copy)


def differences(mine, theirs):
    diffs = []
    for key, norm in theirs.items():
        have = mine.get(key)
        if have is None:
            diffs.append(f"{key}: missing, peer {norm!r}")
        elif have[1] != norm and not (norm[0] == "n" and have[1][0] == "n" and norm[1] != norm[1]
                                      and have[1][1] != have[1][1]):
            diffs.append(f"{key}: ours {have[0]} {have[1]!r}, peer {norm!r}")
    for key, (kind, norm) in mine.items():
        if key not in theirs and norm[0] != "blank" and not (norm[0] == "s" and norm[1] == ""):
            diffs.append(f"{key}: ours {kind} {norm!r}, peer has none")
    return diffs


def main():
    tabulon, classes, corpus = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(os.path.join(corpus, "MANIFEST.tsv"), newline="") as f:
        rows = [r for r in csv.DictReader(f, delimiter="\t") if r["encrypted"] != "no"]
    total = compared = cells = 0
    for row in rows:
        path = os.path.join(corpus, row["file"])
        features = row["features"].split(",")
        password = next((x[3:] for x in features if x.startswith("pw=")), FOUND.get(row["file"]))
        scheme, biff = row["encrypted"], row["biff"]
        try:
            mine = ours(tabulon, path, password)
        except RuntimeError as e:
            state = "refused" if password is None else "FAIL"
            if password is not None:
                total += 1
            print(f"{state:7} {row['file']} ({scheme}): {e}")
            continue
        peers = []
        if scheme in ("rc4", "rc4-cryptoapi") and password is not None:
            peers.append(("xlrd+msoffcrypto", lambda: xlrd_via_msoffcrypto(path, password)))
        if biff == "8":
            peers.append(("poi", lambda: poi(classes, path, password)))
        elif password in (None, DEFAULT_PASSWORD):
            peers.append(("xlrd+gnumeric", lambda: xlrd_via_gnumeric(path)))
        if not peers:
            print(f"NOPEER  {row['file']} ({scheme}, BIFF{biff}): {len(mine)} cells read; no peer decrypts it")
            continue
        for name, read in peers:
            try:
                theirs = read()
            except Exception as e:
                print(f"SKIP    {row['file']} ({scheme}): {name}: {type(e).__name__}: {e}")
                continue
            diffs = differences(mine, theirs)
            compared += 1
            cells += len(theirs)
            total += len(diffs)
            if diffs:
                print(f"DIFF    {row['file']} ({scheme}) vs {name}: {len(diffs)} of {len(theirs)} cells; "
                      + "; ".join(diffs[:4]))
            else:
                print(f"OK      {row['file']} ({scheme}) vs {name}: {len(theirs)} cells")
    print(f"comparisons: {compared}, peer cells: {cells}, disagreements: {total}")


if __name__ == "__main__":
    main()
