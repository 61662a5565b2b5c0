# Usage: walker.py STOPFILE. A reader walking the whole tree again and again, asking what a reader asks, and asking again the
# elements it met on earlier walks (as a reader holding an element does).
import os, sys; sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reader_common import *
a = app()
held = []
walks = 0
stop = sys.argv[1]
def ask(node):
    try:
        node.name; node.getRoleName(); node.getState(); node.description
        node.getIndexInParent()
        p = node.parent
        if p is not None: p.childCount
        try: node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        except NotImplementedError: pass
        try:
            act = node.queryAction()
            for i in range(act.nActions): act.getName(i)
        except NotImplementedError: pass
        try: node.queryText().getText(0, -1)
        except NotImplementedError: pass
    except Exception:
        pass
while not os.path.exists(stop):
    for node in held[-4000:]:
        ask(node)
    met = []
    for node, d in walk(a):
        ask(node); met.append(node)
    held = (held + met)[-8000:]
    walks += 1
print("walks", walks)
