# Reads the program's main window over AT-SPI, as a screen reader does, and
# checks that the names reach it: the window, the commands by their
# captions, the page tabs with their marks, a grid as a table whose cells
# are read with their row and column. Exits 1 naming what it missed.
import sys
import time

import pyatspi


def find_program(timeout):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "KMT-3" and app.childCount > 0:
                return app
        time.sleep(0.5)
    return None


def walk(node, found, depth=0):
    if node is None or depth > 25:
        return
    try:
        role, name = node.getRoleName(), node.name or ""
        count = node.childCount
    except Exception:
        return
    found.append((role, name))
    # A table's rows beyond the first few say nothing new.
    for i in range(min(count, 60 if role == "table" else 400)):
        walk(node.getChildAtIndex(i), found, depth + 1)


app = find_program(60)
if app is None:
    print("the program never reached the accessibility bus")
    sys.exit(1)
time.sleep(2)
found = []
walk(app, found)
missing = []


def expect(what, test):
    if not any(test(role, name) for role, name in found):
        missing.append(what)


expect("the window «Форма № КМТ-3 (2012)»", lambda r, n: r == "frame" and n == "Форма № КМТ-3 (2012)")
for caption in ("Реквизиты", "Отменить", "Выходной файл", "Сервис", "Печатные формы", "Контроль", "Справка", "Выйти"):
    expect("the button «%s»" % caption, lambda r, n, c=caption: r == "push button" and n == c)
expect("the institution selector", lambda r, n: r == "combo box" and n != "")
expect("a page tab with its mark", lambda r, n: r == "page tab" and n.endswith(", есть нарушения"))
expect("a table named by its caption", lambda r, n: r == "table" and n.startswith("1.1."))
expect("a column header with its column", lambda r, n: r == "table column header" and ", графа 3" in n)
expect("a row header", lambda r, n: r == "table row header" and n.startswith("Строка 01, "))
expect("a cell read with its row and column", lambda r, n: r == "table cell" and n.startswith("Строка 01, ") and "графа 3: " in n)
if missing:
    print("not read over AT-SPI: " + "; ".join(missing))
    for role, name in found[:80]:
        print("  %s: %s" % (role, name))
    sys.exit(1)
print("read over AT-SPI: %d objects" % len(found))
