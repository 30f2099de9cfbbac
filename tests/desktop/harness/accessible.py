"""Finding a program's windows and controls in the accessibility tree, and working them as
assistive technology does: buttons take their Press action, edits take new contents."""
import pyatspi

from harness.waiting import DEFAULT_TIMEOUT, wait_for

TOP_LEVEL_ROLES = ("dialog", "alert", "frame", "window")
EDIT_ROLES = ("text", "password text", "entry")


def _matches(accessible, role, name):
    if role is not None and accessible.getRoleName() not in ((role,) if isinstance(role, str) else role):
        return False
    return name is None or accessible.name == name


def _descendants(accessible):
    for child in accessible:
        if child is None:
            continue
        yield child
        yield from _descendants(child)


def has_state(accessible, state):
    return accessible.getState().contains(state)


class Window:
    def __init__(self, accessible):
        self.accessible = accessible

    @property
    def name(self):
        return self.accessible.name

    @property
    def role(self):
        return self.accessible.getRoleName()

    def find_all(self, role=None, name=None):
        return [a for a in _descendants(self.accessible) if _matches(a, role, name)]

    def find(self, role=None, name=None):
        found = self.find_all(role, name)
        if not found:
            present = sorted({f"{a.getRoleName()} {a.name!r}" for a in _descendants(self.accessible)})
            raise AssertionError(f"no {role} {name!r} in {self.role} {self.name!r}; it holds: {present}")
        return found[0]

    def labels(self):
        return [a.name for a in self.find_all("label")]

    def labelled(self, role, caption):
        """The control of that role that a screen reader announces under `caption`: the target of a
        labelled-by relation to the label showing it, or None."""
        def captions(accessible):
            return [relation.getTarget(i).name for relation in accessible.getRelationSet()
                    if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                    for i in range(relation.getNTargets())]
        return next((a for a in self.find_all(role) if caption in captions(a)), None)

    def press(self, name):
        button = wait_for(lambda: self._enabled_button(name), f"button {name!r} enabled in {self.name!r}", timeout=5)
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("Press") if "Press" in names else 0)

    def enabled(self, name, role=("push button", "radio button", "check box")):
        return has_state(self.find(role, name), pyatspi.STATE_ENABLED)

    def choose(self, row):
        """Picks a row of the combo box, as a screen reader does: by toggling it in the closed list."""
        item = self.find("list item", row)
        action = item.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("Toggle") if "Toggle" in names else 0)

    def toggle(self, name, role="radio button"):
        """Chooses the radio button or check box named `name` by its Toggle action, as a screen reader
        does: no click reaches the program."""
        button = wait_for(lambda: self._showing(role, name), f"{role} {name!r} showing in {self.name!r}", timeout=5)
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("Toggle") if "Toggle" in names else 0)

    def showing(self, role, name):
        """The control of that role and name that is shown (a window may hold hidden ones of the same name)."""
        return self._showing(role, name) or self.find(role, name)

    def _showing(self, role, name):
        return next((a for a in self.find_all(role, name) if has_state(a, pyatspi.STATE_SHOWING)), None)

    def _enabled_button(self, name):
        button = self.find(("push button", "radio button", "check box"), name)
        return button if has_state(button, pyatspi.STATE_ENABLED) else None

    def type(self, name, text):
        """Sets the contents of the edit named `name` (its label), as a screen reader's user does."""
        self.find(EDIT_ROLES, name).queryEditableText().setTextContents(text)

    def is_open(self):
        try:
            return has_state(self.accessible, pyatspi.STATE_SHOWING)
        except Exception:
            return False


class Program:
    """One running program and its windows."""

    def __init__(self, process):
        self.process = process

    def _application(self):
        for application in pyatspi.Registry.getDesktop(0):
            if application is not None and application.get_process_id() == self.process.pid:
                return application
        return None

    def windows(self):
        application = self._application()
        if application is None:
            return []
        return [Window(w) for w in application if w is not None and w.getRoleName() in TOP_LEVEL_ROLES
                and has_state(w, pyatspi.STATE_SHOWING)]

    def window(self, role=None, name=None, timeout=DEFAULT_TIMEOUT, showing_text=None):
        """The program's active window of that role and name (and showing that label), once it shows."""
        def find():
            shown = [w for w in self.windows() if _matches(w.accessible, role, name)
                     and (showing_text is None or showing_text in w.labels())]
            active = [w for w in shown if has_state(w.accessible, pyatspi.STATE_ACTIVE)]
            return (active or shown or [None])[0]
        def present():
            return [f"{w.role} {w.name!r} {w.labels()}" for w in self.windows()]
        return wait_for(find, f"{role or 'window'} {name!r} of process {self.process.pid}", timeout, present)

    def alert(self, caption, timeout=DEFAULT_TIMEOUT, showing_text=None):
        return self.window("alert", caption, timeout, showing_text)

    def wait(self, timeout=DEFAULT_TIMEOUT):
        """The exit code, once the program has ended."""
        return self.process.wait(timeout)
