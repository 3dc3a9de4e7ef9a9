#!/usr/bin/env python3
"""Turns data/mime.types (Debian's media-types table) into the program's fixed MIME type table.

The file type names must be the same on every machine, so the program never asks the host's MIME
database: it ships this table. Each line of the data is a media type followed by zero or more
extensions. The output holds one row per media type that has an extension: the type lower-cased
(lookups lower-case theirs) and its first extension in ordinal (byte) order, the one a type is named
by. Rows are sorted by type, so the program can search them by halving.
"""

import argparse
import re
import sys
from pathlib import Path

SAFE = re.compile(r"^[A-Za-z0-9!#$%&^_.+~\-/]+$")


def read_table(path):
    extensions = {}
    for number, line in enumerate(Path(path).read_text(encoding="ascii").splitlines(), 1):
        fields = line.split("#", 1)[0].split()
        if not fields:
            continue
        for field in fields:
            # Everything ends up inside C++ string literals.
            if not SAFE.match(field):
                sys.exit(f"{path}:{number}: unexpected characters in {field!r}")
        media_type = fields[0].lower()
        if "/" not in media_type:
            sys.exit(f"{path}:{number}: {media_type!r} is not a media type")
        # A type listed twice (the data has video/DV and video/dv) pools its extensions.
        extensions.setdefault(media_type, set()).update(fields[1:])
    return {t: min(exts) for t, exts in extensions.items() if exts}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--data", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    rows = read_table(args.data)
    for required in ("application/octet-stream", "video/x-msvideo", "application/x-7z-compressed"):
        if required not in rows:
            sys.exit(f"{args.data}: no extension for {required}; is this the whole table?")
    lines = ["// Generated from data/mime.types by cmake/generate_mime_table.py; do not edit."]
    lines += [f'{{u"{t}", u"{rows[t]}"}},' for t in sorted(rows)]
    out = Path(args.out)
    out.parent.mkdir(parents=True, exist_ok=True)
    text = "\n".join(lines) + "\n"
    if not out.exists() or out.read_text(encoding="ascii") != text:
        out.write_text(text, encoding="ascii")


if __name__ == "__main__":
    main()
