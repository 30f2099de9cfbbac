"""Waiting for what a program shows, without sleeping longer than it takes."""
import time

DEFAULT_TIMEOUT = 20


def wait_for(find, what, timeout=DEFAULT_TIMEOUT, present=lambda: ""):
    """Polls find() until it answers something true, and returns that; present() tells what there
    was instead."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            found = find()
        except Exception:  # the tree changes under us while windows come and go
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}; there were: {present()}")
        time.sleep(0.05)
