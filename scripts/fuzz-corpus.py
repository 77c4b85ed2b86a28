#!/usr/bin/env python3
"""Builds the fuzz targets' seed corpora from the shipped data, into build/fuzz/seeds/<target>.

    fuzz-corpus.py [OUT [TARGET...]]     every target's seeds and dictionary, or only those named

Seeds are made afresh on every run, so nothing generated is committed. The fuzzers' own finds
go to build/fuzz/corpus/<target> and are kept between runs.
"""
import json
import os
import shutil
import sqlite3
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
DATA = ROOT / "data"


def json_files(*folders):
    for folder in folders:
        yield from sorted((DATA / folder).rglob("*.json"))


def save_texts():
    """Progress values as the game keeps them: ints, floats (NaN and infinities by name), texts."""
    yield {}
    yield {"money": ["int", 120], "level": ["int", 3], "tutorial.step": ["int", 7]}
    yield {"volume": ["float", 0.75], "odd": ["float", "nan"], "big": ["float", "inf"], "neg": ["float", "-inf"]}
    yield {"name": ["string", "Fabrika"], "empty": ["string", ""], "utf8": ["string", "\u00e7\u011f\u0131\u00f6\u015f\u00fc"]}


def write_sqlite_save(path, keys):
    db = sqlite3.connect(path)
    db.executescript(
        "PRAGMA application_id = 1179669063; PRAGMA user_version = 1;"
        "CREATE TABLE progress(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;")
    for key, (kind, value) in keys.items():
        if kind == "float" and isinstance(value, str):
            value = float(value)
        db.execute("INSERT INTO progress VALUES (?, ?)", (key, value))
    db.commit()
    db.close()


def words(value, found):
    """Every key and short text in a JSON value."""
    if isinstance(value, dict):
        for key, item in value.items():
            found.add(key)
            words(item, found)
    elif isinstance(value, list):
        for item in value:
            words(item, found)
    elif isinstance(value, str) and len(value) <= 40:
        found.add(value)


def dict_entry(text):
    return '"' + "".join(c if 32 <= ord(c) < 127 and c not in '"\\' else "\\x%02x" % b
                         for c in text for b in [ord(c)] if b < 256) + '"'


def write_dictionary(target, out):
    """The committed tokens of the target's kind of file, then the words of its JSON seeds as strings."""
    base = "sqlite.dict" if target == "sqlite_save_fuzz" else "json.dict"
    lines = (ROOT / "tests" / "fuzz" / base).read_text().splitlines()
    found = set()
    for seed in (out / target).iterdir():
        for line in seed.read_bytes().decode("utf-8", "replace").splitlines() if seed.suffix == ".jsonl" else [None]:
            try:
                words(json.loads(line if line is not None else seed.read_text()), found)
            except (ValueError, UnicodeDecodeError):
                pass
    lines += [dict_entry('"' + w + '"') for w in sorted(found) if w.isascii()]
    (out / f"{target}.dict").write_text("\n".join(lines) + "\n")


def main(out, only):
    out = Path(out)
    seeds = {
        "scene_fuzz": [],
        "template_fuzz": list(json_files("templates")),
        "asset_fuzz": list(json_files("assets", "events", "materials")),
        "anim_fuzz": list(json_files("anim")),
        "model_fuzz": list(json_files("models")),
        "input_fuzz": sorted((ROOT / "tests" / "e2e" / "data").glob("*.jsonl")),
    }
    seeds["browser_save_fuzz"] = []
    seeds["sqlite_save_fuzz"] = []
    targets = only or sorted(seeds)
    # Only the targets asked for are made again: runs of other targets may be reading theirs.
    for target in targets:
        if target not in seeds:
            sys.exit(f"fuzz-corpus: no target {target}")
        shutil.rmtree(out / target, ignore_errors=True)
        (out / target).mkdir(parents=True)
    for target, files in seeds.items():
        if target not in targets:
            continue
        folder = out / target
        for f in files:
            name = str(f.relative_to(ROOT)).replace("/", "_")
            shutil.copyfile(f, folder / name)
    # A shipped scene is larger than a fuzzer mutates quickly: each of its objects becomes a scene.
    for scene in json_files("scenes") if "scene_fuzz" in targets else []:
        for i, o in enumerate(json.loads(scene.read_text()).get("objects", [])):
            name = f"{scene.stem}_{i}.json"
            (out / "scene_fuzz" / name).write_text(json.dumps({"objects": [o]}, indent=1))
    for i, keys in enumerate(save_texts()):
        if "browser_save_fuzz" in targets:
            (out / "browser_save_fuzz" / f"save{i}.json").write_text(json.dumps({"format": 1, "keys": keys}))
        if "sqlite_save_fuzz" in targets:
            write_sqlite_save(out / "sqlite_save_fuzz" / f"save{i}.db", keys)
    for target in targets:
        write_dictionary(target, out)
        print(f"fuzz-corpus: {target}: {len(os.listdir(out / target))} seeds, dictionary {target}.dict")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build" / "fuzz" / "seeds", sys.argv[2:])
