"""The drop target as a user starts it: the password at its start, then its window on the desktop; a
new user sets the password there, and a cancelled login ends the program. Left alone under the screen
saver, the window the window manager made active hides and comes back only through the password. A skin
larger than the screen, which the window could never show, is not installed."""
import pyatspi
import pytest

from harness.accessible import has_state
from harness.screen_saver import ScreenSaver
from harness.session import PASSWORD, log_in
from harness.target import start_target, wait_for_target_window
from harness.waiting import wait_for


def wait_until_hidden(user, target):
    def hidden():
        application = target._application()
        return application is not None and not any(
            c is not None and c.name == user.texts[158] and has_state(c, pyatspi.STATE_SHOWING) for c in application)
    wait_for(hidden, "the drop target's window hidden")


@pytest.fixture
def screen_saver(desktop):
    saver = ScreenSaver()
    yield saver
    saver.end()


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


def start_logged_in_and_hide(user, screen_saver):
    """The drop target after its login, active as the window manager leaves it, hidden by the screen saver."""
    user.fixture("password", PASSWORD)
    target = start_target(user)
    log_in(user, target)
    window = wait_for_target_window(user, target)[0]
    # Active, the window is told nothing of the screen saver but what its own watch finds.
    wait_for(lambda: has_state(window, pyatspi.STATE_ACTIVE), "the drop target's window active")
    screen_saver.set_running(True)
    wait_until_hidden(user, target)
    return target


def test_the_active_drop_target_hides_for_the_screen_saver_and_returns_through_the_password(user, screen_saver):
    t = user.texts
    target = start_logged_in_and_hide(user, screen_saver)

    # Left alone, the password it holds opens nothing: each menu command says why and does not run.
    for command in ("/conf", "/edit", "/send"):
        refused = user.kestrum(command)
        refused.alert(t[158], showing_text=t[530]).press(t["msgbox.ok"])
        assert refused.wait() == 1, command

    # No tray shows its icon here: the screen saver's end brings the login, and only the password the window.
    screen_saver.set_running(False)
    relogin = target.window("dialog", t[205])
    relogin.type(t[283], "wrong")
    relogin.press(t[217])
    wait_for(lambda: not relogin.enabled(t[217]), "the cleared login")
    wait_until_hidden(user, target)
    log_in(user, target)
    wait_for_target_window(user, target)

    # Back with the password, the menu commands open again without asking for it.
    settings = user.kestrum("/conf")
    settings.window("dialog", t[242]).press(t["146.2"])
    assert settings.wait() == 0


def test_a_second_start_brings_the_hidden_drop_target_back_through_the_password(user, screen_saver):
    target = start_logged_in_and_hide(user, screen_saver)
    assert start_target(user).wait() == 0
    log_in(user, target)
    wait_for_target_window(user, target)
    assert target.process.poll() is None


def test_a_skin_larger_than_the_screen_is_refused_at_installation(user):
    t = user.texts
    wide = user.docs / "wide.tgt"
    user.fixture("skin", wide, 1281, 16)  # the test screen is 1280 pixels wide
    program = user.kestrum("/addtgt", wide)
    program.alert(t[158], showing_text=t[533]).press(t["msgbox.ok"])
    assert program.wait() == 1
    assert not (user.data_folder / "Target" / "wide.tgt").exists()
    assert not (user.data_folder / "ksttgt.gid").exists()
