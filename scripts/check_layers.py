#!/usr/bin/env python3
"""Holds every quoted #include of src/ to the order of folders that ARCHITECTURE.md lists, and keeps the
interface from sending requests to rclone itself.

ARCHITECTURE.md holds the order in its fenced block marked `layers`: one line per layer, the lowest
first, each naming folders under src/. A folder stands for its subfolders unless they are listed
themselves. A file may include headers of its own folder and of any folder on an earlier line; folders
that share a line include nothing of each other. Files directly in src/ (main.cpp) may include anything.

No file under src/ui names an operation of the rc client: a static member of class API (src/core/rc/api.h)
that answers a QCoro::Task is a request, and a view asks a core controller instead. rc's types
(API::StatReply) and its other members (API::jobGroup) stay open to the interface.

    scripts/check_layers.py [REPO]          every include against the order; exits 1 naming each one
    scripts/check_layers.py --list [REPO]   per file, the folders it includes (no judgement)
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = ('.h', '.cpp', '.inc')
API_HEADER = 'core/rc/api.h'
# A static member of API that answers a task, up to its name: `static QCoro::Task<QList<X>> name(`.
OPERATION = re.compile(r'\bstatic\s+QCoro\s*::\s*Task\s*<[^;(){}]*?>\s*(\w+)\s*\(')
API_MEMBER = re.compile(r'\bAPI\s*::\s*(\w+)')


def read_layers(repo):
    """The layers as lists of folders, lowest first; raises ValueError when the block is missing."""
    path = os.path.join(repo, 'ARCHITECTURE.md')
    layers = []
    inside = False
    with open(path, encoding='utf-8') as f:
        for line in f:
            text = line.strip()
            if not inside:
                if text == '```layers':
                    inside = True
                continue
            if text.startswith('```'):
                break
            if text:
                layers.append(text.split())
    if not layers:
        raise ValueError(f'{path}: no ```layers block')
    return layers


class Order:
    def __init__(self, layers):
        self.rank = {}
        for i, folders in enumerate(layers):
            for folder in folders:
                self.rank[folder] = i
        self.layers = layers

    def layer_of(self, folder):
        """The listed folder that `folder` belongs to (itself or its nearest listed parent), or None."""
        while folder:
            if folder in self.rank:
                return folder
            folder = os.path.dirname(folder)
        return None


class Tree:
    """The files and folders under src/, read once: resolving an include asks no file system."""

    def __init__(self, src):
        self.src = src
        self.files = set()
        self.folders = set()
        self.sources = []
        for dirpath, dirnames, filenames in os.walk(src):
            dirnames.sort()
            rel_dir = os.path.relpath(dirpath, src).replace(os.sep, '/')
            rel_dir = '' if rel_dir == '.' else rel_dir
            self.folders.add(rel_dir)
            for name in sorted(filenames):
                self.files.add(f'{rel_dir}/{name}' if rel_dir else name)
                if name.endswith(SOURCE_SUFFIXES):
                    self.sources.append((rel_dir, name))

    def resolve(self, rel_dir, target):
        """The folder (relative to src/) that an include of a file in `rel_dir` reaches, or None for
        one outside src/ (generated files such as .moc). It is looked for as the compiler does: in the
        file's own folder, then from src/ (includes that name their library, core/... or ui/...), then
        from each library's folder, the file's own library first. A header that does not exist counts
        by its folder when that folder does: the message catalogue's headers are generated into a
        folder of the same name."""
        libs = ['core', 'ui'] if rel_dir.startswith('core') else ['ui', 'core']
        roots = [rel_dir, ''] + libs
        target = os.path.normpath(target).replace(os.sep, '/')
        for root in roots:
            path = os.path.normpath(f'{root}/{target}' if root else target).replace(os.sep, '/')
            if path in self.files:
                return os.path.dirname(path)
        folder = os.path.dirname(target)
        if folder:
            for root in roots[1:]:
                path = f'{root}/{folder}' if root else folder
                if path in self.folders:
                    return path
        return None


def includes(src):
    """(file relative to the repository, line number, include text, file's folder, folder reached)."""
    tree = Tree(src)
    for rel_dir, name in tree.sources:
        shown = f'src/{rel_dir}/{name}' if rel_dir else f'src/{name}'
        with open(os.path.join(src, rel_dir, name), encoding='utf-8') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if m:
                    yield shown, number, m.group(1), rel_dir, tree.resolve(rel_dir, m.group(1))


def code_only(text):
    """`text` with its comments and string and character literals blanked, line breaks kept, so that a
    name found in it is code and its line number still counts."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            end = text.find('\n', i)
            end = n if end < 0 else end
            out.append(' ' * (end - i))
            i = end
        elif text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:end]))
            i = end
        elif c in '"\'':
            m = re.compile(r'R"([^()\\\s]{0,16})\(').match(text, i - 1) if c == '"' and i > 0 and text[i - 1] == 'R' else None
            if m:
                end = text.find(f'){m.group(1)}"', m.end())
                end = n if end < 0 else end + len(m.group(1)) + 2
            else:
                end = i + 1
                while end < n and text[end] != c and text[end] != '\n':
                    end += 2 if text[end] == '\\' else 1
                end = min(end + 1, n)
            out.append(re.sub(r'[^\n]', ' ', text[i:end]))
            i = end
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def api_operations(src):
    """The names of the rc client's requests: the static members of class API that answer a QCoro::Task.
    Raises ValueError when the header or the class cannot be read, so that the rule never lapses
    unseen."""
    path = os.path.join(src, *API_HEADER.split('/'))
    try:
        with open(path, encoding='utf-8') as f:
            text = code_only(f.read())
    except OSError as e:
        raise ValueError(f'src/{API_HEADER}: cannot be read ({e.strerror}): it names the requests the interface '
                         f'may not send')
    m = re.search(r'\bclass\s+API\s*\{', text)
    if not m:
        raise ValueError(f'src/{API_HEADER}: no class API: it names the requests the interface may not send')
    depth, end = 1, m.end()
    while end < len(text) and depth:
        depth += {'{': 1, '}': -1}.get(text[end], 0)
        end += 1
    return set(OPERATION.findall(text[m.end():end]))


def requests_from_ui(src):
    """(file relative to the repository, line number, operation) for every rc request named in src/ui."""
    operations = api_operations(src)
    ui = os.path.join(src, 'ui')
    for dirpath, dirnames, filenames in os.walk(ui):
        dirnames.sort()
        for name in sorted(filenames):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            full = os.path.join(dirpath, name)
            shown = 'src/' + os.path.relpath(full, src).replace(os.sep, '/')
            with open(full, encoding='utf-8') as f:
                text = code_only(f.read())
            for m in API_MEMBER.finditer(text):
                if m.group(1) in operations:
                    yield shown, text.count('\n', 0, m.start()) + 1, m.group(1)


def check(repo):
    """The faults as lines of text; empty when every include follows the order and the interface
    sends no request."""
    try:
        order = Order(read_layers(repo))
    except (OSError, ValueError) as e:
        return [str(e)]
    src = os.path.join(repo, 'src')
    faults = []
    try:
        for shown, number, operation in requests_from_ui(src):
            faults.append(f'{shown}:{number}: API::{operation} sends a request to rclone: the interface asks a '
                          f'core controller (src/core/controller) and shows what it answers')
    except ValueError as e:
        faults.append(str(e))
    unplaced = set()
    for shown, number, target, rel_dir, reached in includes(src):
        if not rel_dir:
            continue
        mine = order.layer_of(rel_dir)
        if mine is None:
            if rel_dir not in unplaced:
                unplaced.add(rel_dir)
                faults.append(f'{shown}: src/{rel_dir} is in no layer: add it to ARCHITECTURE.md\'s layers')
            continue
        if reached is None:
            continue
        theirs = order.layer_of(reached)
        if theirs == mine:
            continue
        if theirs is None:
            faults.append(f'{shown}:{number}: "{target}" reaches src/{reached}, which is in no layer')
        elif order.rank[theirs] == order.rank[mine]:
            faults.append(f'{shown}:{number}: "{target}" reaches {theirs}, which shares a layer with {mine}: '
                          f'folders of one layer include nothing of each other')
        elif order.rank[theirs] > order.rank[mine]:
            faults.append(f'{shown}:{number}: "{target}" reaches {theirs}, a layer above {mine}: '
                          f'a folder includes only its own and the layers listed before it')
    return faults


def list_folders(repo):
    src = os.path.join(repo, 'src')
    reached = {}
    for shown, _, _, rel_dir, folder in includes(src):
        folders = reached.setdefault(shown, set())
        if folder is not None and folder != rel_dir:
            folders.add(folder)
    for shown in sorted(reached):
        print(f'{shown}: {" ".join(sorted(reached[shown]))}')


def main(argv):
    listing = '--list' in argv
    rest = [a for a in argv if a != '--list']
    repo = rest[0] if rest else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if listing:
        list_folders(repo)
        return 0
    faults = check(repo)
    for fault in faults:
        print(fault)
    if faults:
        print(f'check_layers: {len(faults)} fault(s) against the layers of ARCHITECTURE.md')
        return 1
    print('check_layers: every include of src/ follows the layers of ARCHITECTURE.md, and src/ui sends no '
          'request')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
