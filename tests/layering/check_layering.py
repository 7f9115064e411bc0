#!/usr/bin/env python3
"""Dependencies point down: the layering rules of the source tree, checked on its includes.

  * src/data includes nothing outside src/data (the data layer knows no subsystem, no grid,
    no shell);
  * src/grids includes no subsystem header (agenda, mail, patients, purchasing, reports, sales,
    treasury) and nothing of src/core;
  * a source of quelmar_core includes no widget header: neither a Qt Widgets or Print Support
    header nor a file of quelmar_ui.

Usage:
  check_layering.py --src DIR --core FILE --ui FILE [--qt-include DIR ...]
  check_layering.py --selftest

FILE lists a target's sources, one per line (what CMake generates from the target). Exits 1 and
prints one line per offending include when a rule is broken.
"""
import argparse
import os
import re
import sys
import tempfile

SUBSYSTEMS = ("agenda", "mail", "patients", "purchasing", "reports", "sales", "treasury")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def includes(path):
    """(kind, name, line) of each include of a file; kind is '<' or '"'."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for m in INCLUDE.finditer(text):
        yield m.group(1), m.group(2), text.count("\n", 0, m.start()) + 1


def resolve(src, path, name):
    """The file a quoted include names: beside the including file, then from src/."""
    for base in (os.path.dirname(path), src):
        cand = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(cand):
            return cand
    return None


def folder(src, path):
    """First folder under src/ of a file ('data', 'patients', ...), or None outside src/."""
    rel = os.path.relpath(path, src)
    if rel.startswith(".."):
        return None
    parts = rel.split(os.sep)
    return parts[0] if len(parts) > 1 else None


def widget_headers(qt_dirs):
    """Names a widget include can take: the headers of the Qt Widgets and Print Support
    modules, bare ("QWidget") and with their module ("QtWidgets/QWidget")."""
    names = set()
    for d in qt_dirs:
        module = os.path.basename(os.path.normpath(d))
        if not (module.endswith("Widgets") or module == "QtPrintSupport") or not os.path.isdir(d):
            continue
        names.add(module)
        for n in os.listdir(d):
            names.add(n)
            names.add(module + "/" + n)
    return names


def read_list(path):
    with open(path, encoding="utf-8") as f:
        return [os.path.normpath(l.strip()) for l in f.read().replace(";", "\n").splitlines() if l.strip()]


def check(src, core, ui, qt_dirs):
    """Every broken rule, as 'file:line: what' texts."""
    src = os.path.normpath(src)
    ui = set(ui)
    widgets = widget_headers(qt_dirs)
    problems = []
    files = []
    for root, _, names in os.walk(src):
        files += [os.path.join(root, n) for n in names if n.endswith((".h", ".cpp"))]
    for path in sorted(set(files) | set(core)):
        if not os.path.isfile(path):
            continue
        where = folder(src, path)
        is_core = path in core
        for kind, name, line in includes(path):
            at = "%s:%d: " % (os.path.relpath(path, src), line)
            target = resolve(src, path, name) if kind == '"' else None
            to = folder(src, target) if target else None
            if where == "data" and target and to != "data":
                problems.append(at + "the data layer includes %s" % os.path.relpath(target, src))
            if where == "grids" and to in SUBSYSTEMS + ("core",):
                problems.append(at + "the grid family includes the subsystem header %s"
                                % os.path.relpath(target, src))
            if is_core and target and target in ui:
                problems.append(at + "a core file includes the window header %s" % os.path.relpath(target, src))
            if is_core and kind == "<" and name in widgets:
                problems.append(at + "a core file includes the widget header <%s>" % name)
    return problems


def selftest():
    """The check on a small tree that breaks each rule once, and on the same tree mended."""
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "src")
        qt = os.path.join(tmp, "qt", "QtWidgets")
        files = {
            "data/tdatos.h": '#pragma once\n#include "dataset.h"\n',
            "data/dataset.h": "#pragma once\n",
            "data/reglas.cpp": '#include "tdatos.h"\n#include "patients/lib01_clientes.h"\n',
            "patients/lib01_clientes.h": '#pragma once\n#include "data/tdatos.h"\n',
            "patients/lib01_clientes.cpp": '#include "lib01_clientes.h"\n#include <QDialog>\n',
            "patients/tfclientes.h": "#pragma once\n#include <QWidget>\n",
            "sales/lib01_ventas.cpp": '#include "patients/tfclientes.h"\n#include <QString>\n',
            "grids/tfbusqueda.cpp": '#include "data/dataset.h"\n#include "sales/lib01_ventas.h"\n',
            "sales/lib01_ventas.h": "#pragma once\n",
        }
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(src, rel)), exist_ok=True)
            with open(os.path.join(src, rel), "w") as f:
                f.write(text)
        os.makedirs(qt)
        for n in ("QWidget", "QDialog"):
            open(os.path.join(qt, n), "w").close()
        p = lambda rel: os.path.normpath(os.path.join(src, rel))
        core = [p(r) for r in files if not os.path.basename(r).startswith("tf")]
        ui = [p("patients/tfclientes.h")]
        found = check(src, core, ui, [qt])
        expected = [
            "data/reglas.cpp:2: the data layer includes patients/lib01_clientes.h",
            "grids/tfbusqueda.cpp:2: the grid family includes the subsystem header sales/lib01_ventas.h",
            "patients/lib01_clientes.cpp:2: a core file includes the widget header <QDialog>",
            "sales/lib01_ventas.cpp:1: a core file includes the window header patients/tfclientes.h",
        ]
        ok = sorted(found) == sorted(expected)
        if not ok:
            print("selftest: expected\n  %s\ngot\n  %s" % ("\n  ".join(expected), "\n  ".join(found)))
        for rel in ("data/reglas.cpp", "patients/lib01_clientes.cpp", "sales/lib01_ventas.cpp",
                    "grids/tfbusqueda.cpp"):
            with open(os.path.join(src, rel)) as f:
                kept = [l for l in f if "patients/" not in l and "sales/" not in l and "QDialog" not in l]
            with open(os.path.join(src, rel), "w") as f:
                f.writelines(kept)
        mended = check(src, core, ui, [qt])
        if mended:
            print("selftest: a tree keeping the rules was refused:\n  " + "\n  ".join(mended))
            ok = False
        return 0 if ok else 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--src")
    ap.add_argument("--core")
    ap.add_argument("--ui")
    ap.add_argument("--qt-include", action="append", default=[])
    ap.add_argument("--selftest", action="store_true")
    a = ap.parse_args()
    if a.selftest:
        return selftest()
    if not (a.src and a.core and a.ui):
        ap.error("--src, --core and --ui are required")
    qt_dirs = [d for arg in a.qt_include for d in arg.split(";") if d]
    if not widget_headers(qt_dirs):
        print("no Qt Widgets headers found in %s" % qt_dirs)
        return 1
    problems = check(a.src, read_list(a.core), read_list(a.ui), qt_dirs)
    for p in problems:
        print(p)
    print("%d layering problem(s)" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
