# What the reader scripts share: the application on the AT-SPI bus and a walk of its tree.
import pyatspi, time, sys

def app(name="korvane", timeout=120):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            try:
                a = desktop.getChildAtIndex(i)
                if a is not None and a.name and name in a.name.lower():
                    return a
            except Exception:
                pass
        time.sleep(0.2)
    raise SystemExit("no application %s on the bus" % name)

def walk(node, depth=0, limit=60):
    if node is None or depth > limit:
        return
    yield node, depth
    try:
        n = node.childCount
    except Exception:
        return
    for i in range(n):
        try:
            c = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(c, depth + 1, limit)

def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False
