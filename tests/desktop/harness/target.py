"""The drop target as a user starts it, and its picture window as assistive technology sees it."""
import os

import pyatspi

from harness.accessible import has_state
from harness.waiting import wait_for


def start_target(user, program=None):
    return user.start(program or os.environ["KESTRUM_TARGET_PROGRAM"])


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
