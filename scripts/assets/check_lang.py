#!/usr/bin/env python3
"""Checks the two language tables against the committed key list.

Usage: check_lang.py KEYS_FILE ENGLISH_JSON HINDI_JSON

Each table must be a UTF-8 JSON object with exactly the keys of KEYS_FILE, in
that order, each a non-blank string. The engine's record reader leaves a
missing member empty, so a lost key would otherwise only show as a blank label.
Code appends numbers and room codes straight after some texts ("Room Code: "
then "123"), so each Hindi text must start and end with the same whitespace as
its English text, and must hold Devanagari (an untranslated copy is a fault).
Exits 1 after printing every problem found.
"""

import json
import re
import sys

DEVANAGARI = re.compile("[\u0900-\u097f]")


def read_keys(path):
    with open(path, encoding="utf-8") as f:
        keys = [line.strip() for line in f if line.strip()]
    duplicates = sorted({k for k in keys if keys.count(k) > 1})
    if duplicates:
        raise ValueError(f"{path}: duplicate keys {duplicates}")
    return keys


def reject_duplicates(pairs):
    seen = set()
    for key, _ in pairs:
        if key in seen:
            raise ValueError(f"duplicate member {key!r}")
        seen.add(key)
    return pairs


def read_table(path):
    """Returns the table's (key, value) pairs in file order."""
    with open(path, "rb") as f:
        text = f.read().decode("utf-8")
    pairs = json.loads(text, object_pairs_hook=reject_duplicates)
    if not isinstance(pairs, list):
        raise ValueError("top level is not a JSON object")
    return pairs


def order_problems(keys, pairs):
    names = [k for k, _ in pairs]
    problems = [f"missing key {k!r}" for k in keys if k not in names]
    problems += [f"unknown key {k!r}" for k in names if k not in keys]
    if not problems and names != keys:
        first = next(i for i, (a, b) in enumerate(zip(names, keys)) if a != b)
        problems.append(f"key order differs from the key list at {names[first]!r} "
                        f"(expected {keys[first]!r})")
    return problems


def value_problems(pairs):
    problems = []
    for key, value in pairs:
        if not isinstance(value, str):
            problems.append(f"{key}: value is not a string")
        elif not value.strip():
            problems.append(f"{key}: empty text")
    return problems


def edge_whitespace(text):
    return text[: len(text) - len(text.lstrip())], text[len(text.rstrip()):]


def hindi_problems(english, hindi):
    problems = []
    for key, value in hindi.items():
        if not isinstance(value, str):
            continue
        if not DEVANAGARI.search(value):
            problems.append(f"{key}: no Devanagari in the Hindi text")
        source = english.get(key)
        if isinstance(source, str) and edge_whitespace(source) != edge_whitespace(value):
            problems.append(f"{key}: leading or trailing whitespace differs from English")
    return problems


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    keys_path, english_path, hindi_path = argv[1:]
    try:
        keys = read_keys(keys_path)
    except (OSError, UnicodeDecodeError, ValueError) as e:
        print(f"{keys_path}: {e}", file=sys.stderr)
        return 1

    problems = []
    tables = {}
    for path in (english_path, hindi_path):
        try:
            pairs = read_table(path)
        except (OSError, UnicodeDecodeError, ValueError) as e:
            problems.append(f"{path}: {e}")
            continue
        problems += [f"{path}: {p}" for p in order_problems(keys, pairs) + value_problems(pairs)]
        tables[path] = dict(pairs)
    if len(tables) == 2:
        problems += [f"{hindi_path}: {p}"
                     for p in hindi_problems(tables[english_path], tables[hindi_path])]

    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        return 1
    print(f"language tables ok: {len(keys)} keys in {english_path} and {hindi_path}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
