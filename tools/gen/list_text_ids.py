#!/usr/bin/python3
"""Lists the text identifiers that the given files use, one per line, sorted.

  /usr/bin/python3 tools/gen/list_text_ids.py [--where] FILE...

Every caption, hint, message and report variable of the program is a text
identifier looked up in the text tables (install/texts/textos_*.xml). This
script collects the identifiers so the coverage of the tables can be checked
(tools/gen/check_texts.py):

  *.sql   numeric TITULO and TRADUCCION values of INSERT statements, and the
          NOMBRE of INFORMES rows (the report catalogue);
  *.tsv   the numeric first field of each line (README-titles.tsv);
  other   a design document in Markdown: "text 163", "texts 147 to 153",
          "hint 171", "caption 164", "messages 302, 545 and 618", "text
          identifiers 10 (new), 11 (edit)", quoted identifier lists, table
          columns that hold identifiers (Hint, Caption text, Title text,
          Delete texts, Field/Group text id, the catalogue's Name) and the
          numbers that follow a control in a list already written with text
          identifiers ("edit (171), delete (172)"). Cells of a Type column
          ("text 100" is a column width there) are skipped.

--where prints each identifier with the places it was found (file:line).
"""
import re
import sys
from collections import defaultdict

# Words after which a number is a text identifier.
_WORD = r'(?:texts?|hints?|captions?|headers?|messages|(?<=text )identifiers)'
# "text 566 (whole year), 562, 563" and "texts 277, 278 and 276": a run of
# numbers after the first one, each optionally followed by a parenthesis.
_PAREN = r'(?:\s*\([^()]*\))?'
_RUN = (r'(?:\s*(?:,|\band\b|\bor\b|\bto\b)\s*(?:text\s+)?\d+' + _PAREN + r')*')
RE_WORD = re.compile(r'\b(' + _WORD + r')\s+(?:text\s+)?(\d+)(' + _PAREN + _RUN + r')',
                     re.IGNORECASE)
# "the mode's text (555, 559 or 560)"
RE_TEXT_PAREN = re.compile(r'\btexts?\s+\((\d+(?:\s*(?:,|\bor\b|\band\b)\s*\d+)*)\)',
                           re.IGNORECASE)
# "columns `FECHA` text 108, `NUMDOCU` 43, `NOMBRE` 51"
RE_COLUMN_RUN = re.compile(r'`\w+`\s+text\s+\d+((?:,\s*`\w+`\s+\d+)+)')
RE_COLUMN_NUM = re.compile(r'`\w+`\s+(\d+)')
# "(`NOMBRE` 558, `DEBE` 556, ...)" and "`btEdit` 171, `btDel` 172" in a line
# written with identifiers.
RE_NAMED_RUN = re.compile(r'`\w+`\s+\d+(?:,\s*`\w+`\s+\d+)+')
# "text 568 for the debit pie, 569 for the credit pie"
RE_FOR_RUN = re.compile(r'\btext\s+(\d+)\s+for\b[^,;]*,\s*(\d+)\s+for\b')
# "edit (171)", "`POBLACION` (53)", "`DESCUENTO` (167, at most 6 characters)"
RE_CONTROL_PAREN = re.compile(r'(`?[A-Za-z_][\w]*`?)\s+\((\d+)(?=[),:;])')
# Ribbon groups: "252 settings (alCfg), 2024 patients (alClientes, ...)".
RE_GROUP = re.compile(r'\b(\d+)\s+[a-z]+\s+\(`?al[A-Z]')
# Quoted identifiers in a list of "text identifiers": "42", "373" to "379".
RE_QUOTED = re.compile(r'"(\d+)"(?:\s+to\s+"(\d+)")?')
RE_NUMBER = re.compile(r'\d+')
RE_ID_CELL = re.compile(r'^[\d\s/,]+$')

# Table headers whose cells are identifiers written as bare numbers.
ID_COLUMNS = ('hint', 'caption text', 'title text', 'delete texts', 'field text id',
              'group text id')
# A plain "Name" column holds identifiers only in the report catalogue.
CATALOGUE_HEADER = ('ID', 'Name', 'Order', 'Template')


def _numbers_of_run(first, run):
    """The first number and those of the run; "a to b" is a range."""
    out = [int(first)]
    tokens = re.findall(r'\bto\b|\d+|\([^()]*\)', run)
    expect_range = False
    for tok in tokens:
        if tok.startswith('('):
            continue
        if tok == 'to':
            expect_range = True
            continue
        n = int(tok)
        if expect_range and out and n > out[-1]:
            out.extend(range(out[-1] + 1, n + 1))
        else:
            out.append(n)
        expect_range = False
    return out


def ids_in_prose(text, line_has_ids):
    """Identifiers in a piece of running text (a line or a table cell)."""
    found = []
    for m in RE_WORD.finditer(text):
        word = m.group(1).lower()
        run = m.group(3) or ''
        # A singular word takes a run only after a parenthesis ("text 566
        # (whole year), 562"): "text 108, width share 20" is no list.
        if word in ('text', 'hint', 'caption', 'header') and not run.lstrip().startswith('('):
            # ... but "text 51 or text 253" names each one again.
            found.append(int(m.group(2)))
            found += [int(n) for n in re.findall(r'\btext\s+(\d+)', run)]
        else:
            found += _numbers_of_run(m.group(2), run)
        # Identifiers written inside the parentheses of the run ("text 349
        # (or text 350 for several rows)").
        for inner in re.findall(r'\(([^()]*)\)', m.group(3) or ''):
            found += ids_in_prose(inner, False)
    for m in RE_GROUP.finditer(text):
        found.append(int(m.group(1)))
    for m in RE_TEXT_PAREN.finditer(text):
        found += [int(n) for n in RE_NUMBER.findall(m.group(1))]
    for m in RE_COLUMN_RUN.finditer(text):
        found += [int(n) for n in RE_COLUMN_NUM.findall(m.group(1))]
    for m in RE_FOR_RUN.finditer(text):
        found += [int(m.group(1)), int(m.group(2))]
    if 'text identifiers' in text:
        for m in RE_QUOTED.finditer(text):
            a = int(m.group(1))
            b = int(m.group(2)) if m.group(2) else a
            found += list(range(a, b + 1))
    for m in RE_CONTROL_PAREN.finditer(text):
        # A control's number is its hint wherever it is written.
        if not line_has_ids and re.match(r'`?(?:bt|ToolButton|SpeedButton)', m.group(1)):
            found.append(int(m.group(2)))
    if line_has_ids:
        for m in RE_NAMED_RUN.finditer(text):
            found += [int(n) for n in RE_COLUMN_NUM.findall(m.group(0))]
        for m in RE_CONTROL_PAREN.finditer(text):
            name = m.group(1)
            if name in ('Part', 'Parts', 'IN'):
                continue
            found.append(int(m.group(2)))
    return found


def _is_separator(cells):
    return all(re.fullmatch(r':?-+:?', c) for c in cells if c)


def scan_document(path):
    hits = []
    header = None
    marker = re.compile(r'\b(?:text|hint|label|caption)s?\s+(?:text\s+)?\d', re.IGNORECASE)
    prev_had_ids = False
    with open(path, encoding='utf-8') as f:
        for lineno, line in enumerate(f, 1):
            stripped = line.strip()
            if stripped.startswith('|'):
                cells = [c.strip() for c in stripped.strip('|').split('|')]
                if header is None:
                    header = cells
                    continue
                if _is_separator(cells):
                    continue
                catalogue = tuple(header[:4]) == CATALOGUE_HEADER
                for i, cell in enumerate(cells):
                    head = header[i].lower() if i < len(header) else ''
                    if head == 'type':
                        continue
                    if (any(head.startswith(c) for c in ID_COLUMNS)
                            or (catalogue and head == 'name')):
                        bare = re.sub(r'\([^()]*\)', '', cell)
                        if RE_ID_CELL.match(bare):
                            hits += [(int(n), lineno) for n in RE_NUMBER.findall(bare)]
                            continue
                    has_ids = bool(marker.search(cell))
                    hits += [(n, lineno) for n in ids_in_prose(cell, has_ids)]
                continue
            header = None
            # A bullet list written with identifiers keeps its convention on
            # the following bullets ("`btEditClick` (171): ...").
            has_ids = bool(marker.search(line))
            bullet = stripped.startswith('- ')
            hits += [(n, lineno) for n in
                     ids_in_prose(line, has_ids or (bullet and prev_had_ids))]
            if stripped:
                prev_had_ids = (has_ids or (bullet and prev_had_ids)) and bullet
    return hits


RE_INSERT = re.compile(r'INSERT\s+INTO\s+(\w+)\s*\(([^)]*)\)\s*VALUES\s*\((.*)\)\s*;',
                       re.IGNORECASE | re.DOTALL)


def _sql_values(text):
    """Splits an SQL value list at top-level commas, keeping quoted texts whole."""
    values, cur, quoted, i = [], [], False, 0
    while i < len(text):
        ch = text[i]
        if quoted:
            if ch == "'":
                if i + 1 < len(text) and text[i + 1] == "'":
                    cur.append("'")
                    i += 2
                    continue
                quoted = False
            else:
                cur.append(ch)
        elif ch == "'":
            quoted = True
        elif ch == ',':
            values.append(''.join(cur).strip())
            cur = []
        else:
            cur.append(ch)
        i += 1
    values.append(''.join(cur).strip())
    return values


def scan_sql(path):
    hits = []
    with open(path, encoding='utf-8') as f:
        content = f.read()
    # Statements end with ";" at the end of a line; keep line numbers.
    pos = 0
    for stmt in re.split(r';\s*\n', content):
        lineno = content.count('\n', 0, pos) + 1
        pos += len(stmt) + 2
        m = RE_INSERT.search(stmt + ';')
        if not m:
            continue
        table = m.group(1).upper()
        cols = [c.strip().upper() for c in m.group(2).split(',')]
        vals = _sql_values(m.group(3))
        wanted = {'TITULO', 'TRADUCCION'}
        if table == 'INFORMES':
            wanted.add('NOMBRE')
        for col, val in zip(cols, vals):
            if col in wanted and re.fullmatch(r'\d+', val):
                hits.append((int(val), lineno + stmt[:m.start()].count('\n')))
    return hits


def scan_tsv(path):
    hits = []
    with open(path, encoding='utf-8') as f:
        for lineno, line in enumerate(f, 1):
            first = line.split('\t', 1)[0].strip()
            if re.fullmatch(r'\d+', first):
                hits.append((int(first), lineno))
    return hits


def collect(paths):
    where = defaultdict(list)
    for path in paths:
        if path.endswith('.sql'):
            hits = scan_sql(path)
        elif path.endswith('.tsv'):
            hits = scan_tsv(path)
        else:
            hits = scan_document(path)
        for n, lineno in hits:
            where[n].append('%s:%d' % (path, lineno))
    return where


def main(argv):
    show_where = '--where' in argv
    paths = [a for a in argv if a != '--where']
    if not paths:
        sys.stderr.write(__doc__)
        return 2
    where = collect(paths)
    for n in sorted(where):
        if show_where:
            print('%d\t%s' % (n, ' '.join(sorted(set(where[n]), key=str))))
        else:
            print(n)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
