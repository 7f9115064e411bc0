#!/usr/bin/python3
"""Checks that the text tables hold a text for every identifier in use.

  /usr/bin/python3 tools/gen/check_texts.py [--texts DIR] FILE...

The identifiers are those that list_text_ids.py finds in FILE... (the design
document, install/sql/*.sql, install/sql/README-titles.tsv). Each text table
of DIR (default: install/texts) must give each of them a non-empty text.
Besides, both tables must have the same keys, no key twice, keys of at most
10 characters and texts of at most 250 (the sizes of the in-memory table the
program loads them into).

Prints one line per problem and exits with 1 when there is any.
"""
import glob
import os
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import list_text_ids  # noqa: E402

MAX_KEY = 10
MAX_TEXT = 250


def load_table(path, problems):
    """Returns {key (lower case): text} of one text table."""
    texts = {}
    try:
        root = ET.parse(path).getroot()
    except (ET.ParseError, OSError) as e:
        problems.append('%s: cannot be read: %s' % (path, e))
        return texts
    if root.tag != 'textos':
        problems.append('%s: the document element is <%s>, not <textos>' % (path, root.tag))
    for el in root.iter('texto'):
        key = el.get('recurso')
        text = el.text or ''
        if not key:
            problems.append('%s: a <texto> without recurso' % path)
            continue
        low = key.lower()
        if low in texts:
            problems.append('%s: key %s appears twice' % (path, key))
        if len(key) > MAX_KEY:
            problems.append('%s: key %s is longer than %d characters' % (path, key, MAX_KEY))
        if not text.strip():
            problems.append('%s: key %s has an empty text' % (path, key))
        if len(text) > MAX_TEXT:
            problems.append('%s: key %s has a text of %d characters (at most %d)'
                            % (path, key, len(text), MAX_TEXT))
        texts[low] = text
    return texts


def main(argv):
    texts_dir = None
    sources = []
    it = iter(argv)
    for a in it:
        if a == '--texts':
            texts_dir = next(it, None)
        else:
            sources.append(a)
    if not sources:
        sys.stderr.write(__doc__)
        return 2
    if texts_dir is None:
        here = os.path.dirname(os.path.abspath(__file__))
        texts_dir = os.path.normpath(os.path.join(here, '..', '..', 'install', 'texts'))
    tables = sorted(glob.glob(os.path.join(texts_dir, 'textos_*.xml')))
    problems = []
    if not tables:
        problems.append('%s: no textos_*.xml text table' % texts_dir)

    loaded = {path: load_table(path, problems) for path in tables}
    ids = list_text_ids.collect(sources)
    for path, texts in loaded.items():
        missing = [n for n in sorted(ids) if str(n) not in texts]
        for n in missing:
            problems.append('%s: no text for %d (used at %s)'
                            % (path, n, ', '.join(sorted(set(ids[n]))[:3])))
    if len(loaded) > 1:
        keysets = {path: set(t) for path, t in loaded.items()}
        union = set().union(*keysets.values())
        for path, keys in keysets.items():
            for k in sorted(union - keys, key=lambda s: (len(s), s)):
                problems.append('%s: lacks key %s that another table has' % (path, k))

    for p in problems:
        print(p)
    if not problems:
        print('%d identifiers, %d text tables: complete' % (len(ids), len(loaded)))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
