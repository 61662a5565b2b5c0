# Usage: listener.py STOPFILE. A reader reacting to events: reads the source, its parent and its children on every event.
import os, sys
import pyatspi
from gi.repository import GLib
count = [0]
stop = sys.argv[1]
def on(event):
    count[0] += 1
    s = event.source
    try:
        s.name; s.getRoleName(); s.getState()
        n = s.childCount
        for i in range(min(n, 50)):
            c = s.getChildAtIndex(i)
            if c is not None: c.name; c.getRoleName()
        p = s.parent
        if p is not None: p.name; p.childCount
    except Exception:
        pass
    if event.any_data is not None:
        try: event.any_data.name; event.any_data.getRoleName()
        except Exception: pass
for kind in ["object:children-changed", "object:state-changed", "object:property-change:accessible-name",
             "focus:", "object:text-changed", "object:selection-changed", "object:active-descendant-changed",
             "window:"]:
    pyatspi.Registry.registerEventListener(on, kind)
def check():
    if os.path.exists(stop):
        pyatspi.Registry.stop()
        return False
    return True
GLib.timeout_add(200, check)
pyatspi.Registry.start()
print("events", count[0])
