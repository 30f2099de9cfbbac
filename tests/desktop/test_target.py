"""The drop target as a user starts it: the password at its start, then its window on the desktop; a
new user sets the password there, and a cancelled login ends the program."""
import os

import pyatspi

from harness.accessible import has_state
from harness.waiting import wait_for


def start_target(user):
    return user.start(os.environ["KESTRUM_TARGET_PROGRAM"])


def wait_for_target_window(user, target):
    """The drop target's picture window: a plain surface (role filler) under the product's name."""
    t = user.texts

    def shown():
        application = target._application()
        if application is None:
            return []
        return [c for c in application if c is not None and c.name == t[158] and has_state(c, pyatspi.STATE_SHOWING)]

    return wait_for(shown, "the drop target's window",
                    present=lambda: [f"{w.role} {w.name!r}" for w in target.windows()])


def test_the_stored_password_opens_the_drop_target(user):
    t = user.texts
    user.fixture("password", "right secret")
    target = start_target(user)

    login = target.window("dialog", t[205])
    login.type(t[283], "wrong")
    login.press(t[217])
    wait_for(lambda: not login.enabled(t[217]), "the cleared login")
    login.type(t[283], "right secret")
    login.press(t[217])

    wait_for_target_window(user, target)
    assert target.process.poll() is None


def test_a_new_user_sets_the_password_at_the_drop_targets_start(user):
    t = user.texts
    target = start_target(user)
    dialog = target.window("dialog", t[483])
    dialog.type(t[211], "first secret")
    dialog.type(t[212], "first secret")
    dialog.press(t[219])
    wait_for_target_window(user, target)

    # The next start asks for the password set there, and takes it.
    user.end()
    again = start_target(user)
    login = again.window("dialog", t[205])
    login.type(t[283], "first secret")
    login.press(t[217])
    wait_for_target_window(user, again)


def test_a_cancelled_login_ends_the_drop_target(user):
    t = user.texts
    user.fixture("password", "right secret")
    target = start_target(user)
    target.window("dialog", t[205]).press(t[218])
    assert target.wait() == 0
