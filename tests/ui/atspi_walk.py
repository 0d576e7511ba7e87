#!/usr/bin/python3
"""Veltrane as a screen reader meets it: through AT-SPI, the accessibility bus
that screen readers listen on, with the real assistive-technology client
(pyatspi). Run by atspi-test.sh on a private D-Bus session and X server.

It starts the program, then checks what a screen-reader user hears and does:
every toolbar button has a name, menu items carry their keys as key bindings,
the scene view is a picture that says how many spheres there are and which is
picked, and a sphere is picked and edited with the keyboard alone (Tab, the
arrow keys, the Edit menu, the properties dialog), whose controls are heard in
tab order with their names. A listener on the bus, as a screen reader's, hears
the view's new description each time the pick changes: by key, by a click, and
by an edit in Properties. Keys and clicks go to the X server (xdotool), as a
user's.
"""

import os
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

PATIENCE = 30.0  # seconds any one wait may take
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def pump():
    """Hands the events that came over the bus to their listeners."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(read, accept, what):
    """Reads until accept(value) holds or the patience is spent; the last value."""
    deadline = time.monotonic() + PATIENCE
    value = None
    while True:
        pump()
        try:
            value = read()
        except Exception:  # an object may go away while it is read
            value = None
        if accept(value) or time.monotonic() > deadline:
            break
        time.sleep(0.05)
    check(accept(value), what + (f" (last: {value!r})" if not accept(value) else ""))
    return value


def children(obj):
    try:
        return [c for c in obj if c is not None]
    except Exception:
        return []


def walk(obj, depth=0):
    yield obj
    if depth < 20:
        for c in children(obj):
            yield from walk(c, depth + 1)


def find(root, role=None, name=None):
    for o in walk(root):
        try:
            if (role is None or o.getRoleName() == role) and (name is None or o.name == name):
                return o
        except Exception:
            pass
    return None


def showing(obj):
    return obj.getState().contains(pyatspi.STATE_SHOWING)


def focused(app):
    for o in walk(app):
        try:
            if o.getState().contains(pyatspi.STATE_FOCUSED):
                return o
        except Exception:
            pass
    return None


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "30", *keys], check=True)


def click_at(x, y):
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], check=True)


class DescriptionListener:
    """What a screen reader hears of the view's description: each change
    event the program sends for it, with the words the view has then."""

    def __init__(self):
        self.view = None
        self.heard = []
        pyatspi.Registry.registerEventListener(self.on_event, "object:property-change:accessible-description")

    def on_event(self, event):
        try:
            if self.view is not None and event.source == self.view:
                self.heard.append(event.source.description)
        except Exception:
            pass

    def hears(self, words, what):
        """Waits for a change event after which the view says `words`."""
        wait_for(lambda: list(self.heard), lambda h: words in (h or []), what)
        self.heard.clear()


def main(program):
    home = tempfile.mkdtemp(prefix="veltrane-atspi-")
    env = dict(os.environ)
    for name in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"):
        env[name] = home
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"  # no screen reader announces itself here
    veltrane = subprocess.Popen([program], env=env)
    try:
        run(veltrane)
    finally:
        veltrane.terminate()
        veltrane.wait(timeout=PATIENCE)
    print(f"{len(failures)} failed" if failures else "all passed", flush=True)
    return 1 if failures else 0


def run(veltrane):
    def application():
        for a in children(pyatspi.Registry.getDesktop(0)):
            if a.get_process_id() == veltrane.pid:
                return a
        return None

    listener = DescriptionListener()
    app = wait_for(application, lambda a: a is not None, "the program is on the accessibility bus")
    if app is None:
        return
    view = wait_for(lambda: find(app, name="Scene"), lambda v: v is not None, "the scene view is named Scene")
    if view is None:
        return
    listener.view = view
    # A screen reader announces the view as a picture, not as a filler.
    check(view.getRoleName() == "image", f"the scene view is a picture (its role: {view.getRoleName()!r})")

    # Every toolbar button is named: the image-only ones by their commands' prompts.
    bar = find(app, role="tool bar")
    buttons = [b.name for b in children(bar) if b.getRoleName() == "push button" and showing(b)]
    print("toolbar buttons:", buttons)
    check(buttons == ["New", "Open", "Save", "Change Sphere Properties", "Print", "About"],
          "every toolbar button has its name")
    check(all(b.name for b in children(bar) if showing(b) and b.getRoleName() != "filler"),
          "nothing on the toolbar is unnamed")

    # Menu items are named without their keys; the keys are their key bindings.
    for item, binding in (("New", "Ctrl+N"), ("Open...", "Ctrl+O"), ("Save", "Ctrl+S")):
        o = find(app, role="menu item", name=item)
        got = o.queryAction().getKeyBinding(0) if o else None
        check(o is not None and binding.split("+")[-1] in (got or "") and "Ctrl" in (got or "").replace("Control", "Ctrl"),
              f"menu item {item!r} has the key binding {binding} (heard {got!r})")

    # The view is reached by Tab and says its scene; the arrow keys pick.
    check(view.description == "Spheres: 50. No sphere picked.", f"the view's description: {view.description!r}")
    # With no window manager on this X server, the keyboard goes to the main
    # window only once it is given the input focus, as a manager would.
    window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(veltrane.pid), "--name",
                             "Veltrane - "], capture_output=True, text=True, timeout=PATIENCE).stdout.split()
    check(len(window) == 1, f"the main window is on the screen ({window})")
    subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], check=True, timeout=PATIENCE)
    wait_for(lambda: focused(app) is not None, lambda f: f, "something has the keyboard focus")
    for _ in range(10):
        if view.getState().contains(pyatspi.STATE_FOCUSED):
            break
        key("Tab")
        time.sleep(0.1)
    check(view.getState().contains(pyatspi.STATE_FOCUSED), "Tab reaches the scene view")
    # The new scene's window shows the 20th to the 22nd of its 50 spheres.
    listener.heard.clear()
    key("Right")
    listener.hears("Spheres: 50. Picked: sphere 20, red 0, green 0, blue 255, radius 1.",
                   "after Right a screen reader hears that the first sphere on screen is picked")
    key("Right", "Right")
    listener.hears("Spheres: 50. Picked: sphere 22, red 0, green 0, blue 255, radius 1.",
                   "two more Rights: it hears the third on screen")
    # A click at the middle of the view picks the sphere there, the 21st.
    x, y, width, height = view.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    click_at(x + width // 2, y + height // 2)
    listener.hears("Spheres: 50. Picked: sphere 21, red 0, green 0, blue 255, radius 1.",
                   "after a click it hears the sphere clicked on")
    check(view.getState().contains(pyatspi.STATE_FOCUSED), "the clicked view keeps the keyboard focus")

    # Edit > Properties from the keyboard: the dialog's controls in tab order.
    # Return goes to the menu only once it is open, however long that takes.
    # On a loaded machine Alt+E is now and then taken as the Alt key alone
    # (the menu bar's focus, no menu): Escape leaves that, and Alt+E is
    # pressed again.
    item = lambda: find(app, role="menu item", name="Properties")  # noqa: E731
    deadline = time.monotonic() + PATIENCE
    while True:
        key("alt+e")
        settled = time.monotonic() + 5.0
        while time.monotonic() < settled and not (item() is not None and showing(item())):
            pump()
            time.sleep(0.05)
        if (item() is not None and showing(item())) or time.monotonic() > deadline:
            break
        key("Escape")
    check(item() is not None and showing(item()), "Alt+E opens the Edit menu")
    key("Return")
    dialog = wait_for(lambda: find(app, role="dialog"), lambda d: d is not None, "Properties opens its dialog")
    if dialog is None:
        return
    expected = [("slider", "Red"), ("slider", "Green"), ("slider", "Blue"), ("text", "Red"), ("text", "Green"),
                ("text", "Blue"), ("push button", "OK"), ("push button", "Cancel"), ("text", "Radius")]
    heard = []
    previous = None
    for i in range(len(expected)):
        # Each Tab moves the focus on: wait for it to leave the control before.
        f = wait_for(lambda: focused(dialog), lambda f: f is not None and f.getIndexInParent() != previous,
                     f"a control of the dialog has the focus ({i + 1})")
        heard.append((f.getRoleName(), f.name) if f else None)
        previous = f.getIndexInParent() if f else None
        key("Tab")
    print("dialog in tab order:")
    for role, name in [h or ("?", "?") for h in heard]:
        print(f"  {role:12} {name}")
    check(heard == expected, "the dialog's controls, in tab order, are heard with their names")
    for role, name in [("slider", "Red"), ("text", "Green"), ("text", "Blue")]:
        control = find(dialog, role=role, name=name)
        labels = [t.name for r in control.getRelationSet() if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
                  for t in [r.getTarget(j) for j in range(r.getNTargets())]] if control else []
        check(labels == [name + ":"], f"the {name.lower()} {role} is labelled by \"{name}:\" ({labels})")
    radius_label = find(dialog, role="label", name="Radius:")
    check(radius_label is not None and any(r.getRelationType() == pyatspi.RELATION_LABEL_FOR
                                           for r in radius_label.getRelationSet()),
          "the label \"Radius:\" says what it labels")

    # Back at the red slider: two steps of 10, then the radius, then OK.
    wait_for(lambda: focused(dialog), lambda f: f is not None and f.name == "Red" and f.getRoleName() == "slider",
             "Tab comes round to the red slider")
    key("Right", "Right")
    number = find(dialog, role="text", name="Red")
    wait_for(lambda: number.queryText().getText(0, -1), lambda t: t == "20", "the red number follows the keys")
    key("shift+Tab")
    wait_for(lambda: focused(dialog), lambda f: f is not None and f.name == "Radius",
             "Shift+Tab goes back round to the radius")
    key("ctrl+a", "2", "period", "5", "Return")
    wait_for(lambda: find(app, role="dialog"), lambda d: d is None, "Return accepts the dialog")
    listener.hears("Spheres: 50. Picked: sphere 21, red 20, green 0, blue 255, radius 2.5.",
                   "after Properties it hears the edited sphere's new colour and radius")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
