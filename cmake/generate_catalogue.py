#!/usr/bin/env python3
"""Turns the message catalogue data (l10n/app_<lang>.json) into C++ sources.

English is the reference: it lists every key, and its "@key" entries declare the
arguments of the messages that take any. Every other language must have exactly
the same keys, non-empty texts, and use exactly the declared arguments; the only
way to drop one is an explicit "omittedPlaceholders" entry in that language's
"@key" metadata. Any violation stops the build, so a broken catalogue never
compiles.

A plural message takes its count as its first argument. A zero or one form may
spell out its number ("No files", "1 file") only where the locale's plural rule
gives that form to no other count: a "one" that also holds for 21 (as in
Russian) must show the count; its other arguments it uses like any form. --plural-probe names the program that
reports, with the program's own ICU, which counts each locale gives "one" and
"zero" besides 0 and 1.

Messages are compiled into concatenations of fixed pieces and arguments, so an
argument is inserted exactly once and its own text is never scanned again.
"""

import argparse
import json
import re
import subprocess
import sys
from collections import OrderedDict
from pathlib import Path

# (data suffix, class suffix, canonical locale name, base language or None)
LANGUAGES = [
    ("de", "De", "de", None),
    ("en", "En", "en", None),
    ("es", "Es", "es", None),
    ("fr", "Fr", "fr", None),
    ("ja", "Ja", "ja", None),
    ("ko", "Ko", "ko", None),
    ("zh", "Zh", "zh", None),
    ("zh_TW", "ZhTw", "zh_TW", "zh"),
]

PLURAL_FORMS = ("zero", "one", "other")
ARG_TYPES = {"int": "qint64", "String": "const QString&"}

# Keys that cannot be C++ member names as they stand: keywords, and words that
# Windows headers define as macros.
RESERVED = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break",
    "case", "catch", "char", "class", "compl", "concept", "const", "consteval", "constexpr",
    "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype",
    "default", "delete", "do", "double", "dynamic_cast", "else", "enum", "explicit", "export",
    "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int", "long",
    "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or",
    "or_eq", "private", "protected", "public", "register", "reinterpret_cast", "requires",
    "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
    "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid",
    "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while",
    "xor", "xor_eq",
    "interface", "small", "near", "far", "min", "max", "IN", "OUT", "ERROR", "DELETE",
}

PLACEHOLDER = re.compile(r"\{([A-Za-z_][A-Za-z0-9_]*)\}")
IDENTIFIER = re.compile(r"^[a-z][A-Za-z0-9]*$")


class CatalogueError(Exception):
    pass


def member_name(key):
    return key + "_" if key in RESERVED else key


def load(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f, object_pairs_hook=OrderedDict)
    except (OSError, ValueError) as e:
        raise CatalogueError(f"{path}: {e}")


def split_template(text, where):
    """Splits a text into ("text", s) and ("arg", name) pieces."""
    pieces = []
    pos = 0
    for m in PLACEHOLDER.finditer(text):
        if m.start() > pos:
            pieces.append(("text", text[pos:m.start()]))
        pieces.append(("arg", m.group(1)))
        pos = m.end()
    if pos < len(text):
        pieces.append(("text", text[pos:]))
    for kind, value in pieces:
        if kind == "text" and ("{" in value or "}" in value):
            raise CatalogueError(f"{where}: stray brace in {text!r}")
    return pieces


class Key:
    def __init__(self, name, english, meta):
        self.name = name
        self.plural = isinstance(english, dict)
        self.args = OrderedDict()
        for arg, spec in (meta or {}).get("placeholders", {}).items():
            t = spec.get("type")
            if t not in ARG_TYPES:
                raise CatalogueError(f"app_en.json: {name}.{arg}: unknown type {t!r}")
            self.args[arg] = t
        # The count that picks the form comes first; texts may follow it ("{itemCount} items to {dropTarget}").
        if self.plural and (not self.args or next(iter(self.args.values())) != "int"):
            raise CatalogueError(f"app_en.json: {name}: a plural message takes its count first, as an int")


def plural_reach(probe, locale_names):
    """For each locale, the counts besides 0 and 1 that its rule puts under "one" and "zero"."""
    try:
        out = subprocess.run([str(probe), *locale_names], check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        raise CatalogueError(f"plural probe {probe}: {e}")
    reach = {}
    for line in out.splitlines():
        name, *fields = line.split()
        reach[name] = {}
        for field in fields:
            form, _, counts = field.partition("=")
            reach[name][form] = [int(c) for c in counts.split(",") if c]
    missing = [n for n in locale_names if n not in reach]
    if missing:
        raise CatalogueError(f"plural probe {probe}: no answer for {missing}")
    return reach


def check_text(lang, key, value, omitted, reach=None):
    where = f"app_{lang}.json: {key.name}"
    if key.plural:
        if not isinstance(value, dict) or set(value) != set(PLURAL_FORMS):
            raise CatalogueError(f"{where}: needs exactly the forms {', '.join(PLURAL_FORMS)}")
        forms = OrderedDict((f, value[f]) for f in PLURAL_FORMS)
    else:
        if not isinstance(value, str):
            raise CatalogueError(f"{where}: must be a string")
        forms = OrderedDict(text=value)
    used_anywhere = set()
    result = OrderedDict()
    for form, text in forms.items():
        if not isinstance(text, str) or not text.strip():
            raise CatalogueError(f"{where}: empty text")
        pieces = split_template(text, where)
        used = {v for k, v in pieces if k == "arg"}
        unknown = used - set(key.args)
        if unknown:
            raise CatalogueError(f"{where}: unknown argument(s) {sorted(unknown)}")
        # The zero and one forms may spell their number out where no other count takes them; the others
        # must show it.
        if form in ("text", "other"):
            missing = set(key.args) - used - set(omitted)
            if missing:
                raise CatalogueError(f"{where}: argument(s) {sorted(missing)} not used")
        else:
            count = next(iter(key.args))
            missing = set(key.args) - {count} - used - set(omitted)
            if missing:
                raise CatalogueError(f"{where}: the {form} form does not use argument(s) {sorted(missing)}")
            others = (reach or {}).get(form, [])
            if count not in used and others:
                raise CatalogueError(
                    f"{where}: the {form} form spells out its number, but the plural rule gives that form to "
                    f"{', '.join(map(str, others))} as well; show {{{count}}} in it")
        used_anywhere |= used
        result[form] = pieces
    for arg in omitted:
        if arg not in key.args:
            raise CatalogueError(f"{where}: omits {arg!r}, which the message does not take")
        if arg in used_anywhere:
            raise CatalogueError(f"{where}: omits {arg!r} but uses it")
    return result


def read_catalogues(l10n_dir, reach=None):
    english = load(l10n_dir / "app_en.json")
    keys = OrderedDict()
    for name, value in english.items():
        if name.startswith("@"):
            continue
        if not IDENTIFIER.match(name):
            raise CatalogueError(f"app_en.json: {name!r} is not a lower camel case key")
        keys[name] = Key(name, value, english.get("@" + name))
    for meta in english:
        if meta.startswith("@") and not meta.startswith("@@") and meta[1:] not in keys:
            raise CatalogueError(f"app_en.json: metadata {meta} for no key")

    texts = {}
    for lang, _cls, locale_name, _base in LANGUAGES:
        data = english if lang == "en" else load(l10n_dir / f"app_{lang}.json")
        if data.get("@@locale") != locale_name:
            raise CatalogueError(f"app_{lang}.json: @@locale must be {locale_name!r}")
        names = [k for k in data if not k.startswith("@")]
        missing = [k for k in keys if k not in data]
        extra = [k for k in names if k not in keys]
        if missing:
            raise CatalogueError(f"app_{lang}.json: missing key(s) {missing}")
        if extra:
            raise CatalogueError(f"app_{lang}.json: unknown key(s) {extra}")
        texts[lang] = OrderedDict()
        for key in keys.values():
            meta = data.get("@" + key.name, {}) if lang != "en" else {}
            omitted = meta.get("omittedPlaceholders", [])
            texts[lang][key.name] = check_text(lang, key, data[key.name], omitted,
                                               (reach or {}).get(locale_name) if key.plural else None)
    return keys, texts


def cpp_literal(text):
    out = []
    for ch in text:
        code = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif 0x20 <= code < 0x7F:
            out.append(ch)
        elif code < 0x20 or code == 0x7F:
            raise CatalogueError(f"control character U+{code:04X} in {text!r}")
        elif code <= 0xFFFF:
            out.append(f"\\u{code:04x}")
        else:
            out.append(f"\\U{code:08x}")
    return 'QStringLiteral("' + "".join(out) + '")'


def signature(key):
    params = ", ".join(f"{ARG_TYPES[t]} {a}" for a, t in key.args.items())
    return f"QString {member_name(key.name)}({params}) const"


def expression(key, pieces):
    parts = []
    for kind, value in pieces:
        if kind == "text":
            parts.append(cpp_literal(value))
        elif key.args[value] == "int":
            parts.append(f"QString::number({value})")
        else:
            parts.append(value)
    if len(parts) == 1 and pieces[0][0] == "arg":
        return f"QString({parts[0]})"
    return " + ".join(parts)


def body(key, forms):
    if not key.plural:
        return f"    return {expression(key, forms['text'])};\n"
    count = next(iter(key.args))
    return (
        f"    switch (pluralForm({count})) {{\n"
        f"    case PluralForm::Zero:\n        return {expression(key, forms['zero'])};\n"
        f"    case PluralForm::One:\n        return {expression(key, forms['one'])};\n"
        f"    case PluralForm::Other:\n        break;\n"
        f"    }}\n"
        f"    return {expression(key, forms['other'])};\n"
    )


BANNER = "// Generated by cmake/generate_catalogue.py from l10n/{source}. Do not edit.\n"


def write_if_changed(path, content):
    path.parent.mkdir(parents=True, exist_ok=True)
    if path.exists() and path.read_text(encoding="utf-8") == content:
        return
    path.write_text(content, encoding="utf-8")


def generate(keys, texts, out_dir):
    files = {}
    decls = "".join(f"    virtual {signature(k)} = 0;\n" for k in keys.values())
    files["app_localizations_methods.inc"] = BANNER.format(source="app_en.json") + decls

    table = "".join(
        f"        {{u\"{k.name}\", &AppLocalizations::{member_name(k.name)}}},\n"
        for k in keys.values() if not k.args)
    files["app_localizations_keys.cpp"] = (
        BANNER.format(source="app_en.json")
        + '#include "core/l10n/app_localizations_keys.h"\n\n'
        + '#include "core/l10n/app_localizations.h"\n\n'
        + "std::span<const AppLocalizationsKey> appLocalizationsPlainKeys()\n{\n"
        + "    static const AppLocalizationsKey keys[] = {\n" + table + "    };\n"
        + "    return keys;\n}\n")

    by_lang = {lang: (cls, loc, base) for lang, cls, loc, base in LANGUAGES}
    for lang, cls, locale_name, base in LANGUAGES:
        source = f"app_{lang}.json"
        name = f"AppLocalizations{cls}"
        base_class = f"AppLocalizations{by_lang[base][0]}" if base else "AppLocalizations"
        base_header = f"app_localizations_{base.lower()}.h" if base else "app_localizations.h"
        own = [k for k in keys.values() if not base or texts[lang][k.name] != texts[base][k.name]]
        header = BANNER.format(source=source) + "#pragma once\n\n"
        header += f'#include "core/l10n/{base_header}"\n\n'
        header += f"class {name} : public {base_class}\n{{\npublic:\n    {name}();\n"
        header += "".join(f"    {signature(k)} override;\n" for k in own)
        if lang == "zh":
            # The traditional-Chinese catalogue derives from this one under its own locale name.
            header += "\nprotected:\n    explicit AppLocalizationsZh(QString localeName);\n"
        header += "};\n"

        ctor_arg = f'QStringLiteral("{locale_name}")'
        impl = BANNER.format(source=source)
        impl += f'#include "core/l10n/app_localizations_{lang.lower()}.h"\n\n'
        impl += f"{name}::{name}()\n    : {base_class}({ctor_arg})\n{{\n}}\n\n"
        if lang == "zh":
            impl += ("AppLocalizationsZh::AppLocalizationsZh(QString localeName)\n"
                     "    : AppLocalizations(std::move(localeName))\n{\n}\n\n")
        for k in own:
            sig = signature(k).replace(f" {member_name(k.name)}(", f" {name}::{member_name(k.name)}(", 1)
            impl += f"{sig}\n{{\n{body(k, texts[lang][k.name])}}}\n\n"
        files[f"app_localizations_{lang.lower()}.h"] = header
        files[f"app_localizations_{lang.lower()}.cpp"] = impl.rstrip("\n") + "\n"

    for fname, content in files.items():
        write_if_changed(out_dir / fname, content)
    return sorted(files)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--l10n-dir", required=True, type=Path)
    parser.add_argument("--out-dir", required=True, type=Path)
    parser.add_argument("--plural-probe", required=True, type=Path,
                        help="program that prints the counts each locale's plural rule puts under one and zero")
    parser.add_argument("--stamp", type=Path, help="file touched after a successful run")
    args = parser.parse_args()
    try:
        reach = plural_reach(args.plural_probe, [loc for _l, _c, loc, _b in LANGUAGES])
        keys, texts = read_catalogues(args.l10n_dir, reach)
        generate(keys, texts, args.out_dir)
    except CatalogueError as e:
        print(f"message catalogue: {e}", file=sys.stderr)
        return 1
    if args.stamp:
        args.stamp.parent.mkdir(parents=True, exist_ok=True)
        args.stamp.touch()
    return 0


if __name__ == "__main__":
    sys.exit(main())
