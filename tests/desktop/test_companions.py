"""The programs of one user speaking to each other on the desktop's bus: Kestrum takes the password the
logged-in drop target holds, a new skin chosen in Kestrum reaches the running drop target, a second
Kestrum closes an idle dialog of the first, and the installer's removal ends the running drop target."""
import os

import pyatspi

from harness.session import PASSWORD, log_in
from harness.target import start_target, wait_for_target_window
from harness.waiting import wait_for

PRODUCT_CODE = "{C6E2A0D4-7F31-4B8E-A5D9-3E17B2C84F60}"


def logged_in_target(user, program=None):
    target = start_target(user, program)
    log_in(user, target)
    wait_for_target_window(user, target)
    return target


def test_kestrum_takes_the_password_the_drop_target_holds(user):
    t = user.texts
    user.fixture("password", PASSWORD)
    user.fixture("group", "family", 1)
    user.fixture("group", "work", 2)
    logged_in_target(user)
    (user.docs / "plan.txt").write_text("plan")

    # Straight to the choice of group: no login of its own comes first.
    kestrum = user.kestrum("/encrypt", user.docs / "plan.txt")
    choose = kestrum.window("dialog", t[265])
    choose.choose("work")
    choose.press(t["138.1"])
    assert kestrum.wait() == 0
    assert user.fixture("opens", user.docs / "plan_txt.kvt") == ["work"]


def extents(accessible):
    return tuple(accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))[2:]


def test_a_skin_made_current_in_kestrum_reaches_the_running_drop_target(user):
    t = user.texts
    user.fixture("password", PASSWORD)
    target = logged_in_target(user)
    window = wait_for_target_window(user, target)[0]
    skin = user.docs / "tiny.tgt"
    user.fixture("skin", skin, 40, 30)
    installing = user.kestrum("/addtgt", skin)
    installing.alert(t[158], showing_text=t[188]).press(t["msgbox.ok"])
    assert installing.wait() == 0
    assert extents(window) != (40, 30)

    chooser = user.kestrum("/skin")
    targets = chooser.window("dialog", t[244])
    targets.choose("tiny")
    targets.press(t["145.1040"])
    wait_for(lambda: extents(window) == (40, 30), "the drop target in the new skin's size",
             present=lambda: extents(window))
    targets.press(t["145.1"])
    assert chooser.wait() == 0
    assert target.process.poll() is None


def test_a_second_kestrum_closes_the_idle_dialog_of_the_first(user):
    t = user.texts
    first = user.kestrum("/verinfo")
    first.window("dialog", t[245])

    second = user.kestrum("/verinfo")
    assert first.wait() == 0
    second.window("dialog", t[245]).press(t["153.1"])
    assert second.wait() == 0


def installer(user, *args):
    return user.start(os.environ["KESTRUM_MSIEXEC_PROGRAM"], *args)


def test_removing_the_installed_product_ends_its_running_drop_target(user):
    assert installer(user, "/i", os.environ["KESTRUM_PACKAGE"], "/quiet", "AUTOSTART=0").wait(timeout=120) == 0
    installed = user.home / ".local" / "lib" / "kestrum" / "kestrum_target"
    user.fixture("password", PASSWORD)
    target = logged_in_target(user, installed)

    assert installer(user, "/x", PRODUCT_CODE, "/quiet").wait(timeout=120) == 0
    assert target.wait() == 0
    assert not installed.exists()
