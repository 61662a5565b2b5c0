# Drives a cleanup that needs attention, `rounds` times, through AT-SPI actions as a reader user
# would: the map's Clean, a folder swapped between the review and the confirm, Move to Trash, the
# results sheet's Review Again, the new review closed, a rescan. Usage: driver.py HOME ROUNDS
import os, shutil, sys, time; sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reader_common import *
home, rounds = sys.argv[1], int(sys.argv[2])
a = app()

def find(pred, timeout=120, what="?"):
    end = time.time() + timeout
    while time.time() < end:
        for node, d in walk(a):
            try:
                if showing(node) and pred(node): return node
            except Exception:
                pass
        time.sleep(0.3)
    raise SystemExit("never found: " + what)

def button(prefix, enabled=True, timeout=120, contains=None):
    def pred(n):
        if n.getRoleName() != "push button" or not (n.name or "").startswith(prefix): return False
        if contains and contains not in n.name: return False
        return (not enabled) or n.getState().contains(pyatspi.STATE_SENSITIVE)
    return find(pred, timeout, prefix)

def press(node):
    node.queryAction().doAction(0)

def sidebar(title):
    lst = find(lambda n: n.getRoleName() == "list" and n.name == "Sidebar", what="sidebar")
    for i in range(lst.childCount):
        item = lst.getChildAtIndex(i)
        if item.name == title:
            try:
                lst.querySelection().selectChild(i); return
            except NotImplementedError:
                pass
            act = item.queryAction()
            names = [act.getName(k) for k in range(act.nActions)]
            for wanted in ("press", "select", "toggle", "SetFocus", "click", "activate"):
                if wanted in names:
                    act.doAction(names.index(wanted)); return
            act.doAction(0); return
    raise SystemExit("no sidebar item " + title)

def victim():
    for name in ["blog", "shop-checkout", "api-fix-auth"]:
        p = os.path.join(home, "Developer", name, "node_modules")
        if os.path.isdir(p) and not os.path.exists(p + ".kept"): return p
    raise SystemExit("nothing left to swap")

for r in range(rounds):
    sidebar("Projects")
    clean = button("Clean ")
    press(clean)
    move = button("Move ", contains="Trash")
    p = victim()
    os.rename(p, p + ".kept"); os.mkdir(p)
    open(os.path.join(p, "swapped.txt"), "w").write("not what was reviewed\n")
    press(move)
    again = button("Review Again")
    press(again)
    move = button("Move ", contains="Trash")
    cancel = button("Cancel")
    press(cancel)
    # The rescan: the toolbar's Scan, until it is offered again.
    scan = button("Scan")
    press(scan)
    button("Scan", timeout=180)
    shutil.rmtree(p); os.rename(p + ".kept", p)
    print("round", r + 1, "done", flush=True)
print("driver finished", flush=True)
