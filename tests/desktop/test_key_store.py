"""The key store as a user meets it when something is wrong: a damaged store is named, kept and
never claimed to take new groups, and after the ten-try wipe the new password's first member key is
kept, and a password with characters beyond ASCII opens the account from a terminal in another
language; a change that cannot be saved is said so, and one that was announced outlives a logout."""
import contextlib
import signal

import pytest

from harness import mounts
from harness.session import PASSWORD, log_in, run_logged_in
from harness.waiting import wait_for


def member_key(user):
    user.fixture("member-key", "shared", 5, "shared.tam", "member secret")
    return user.desktop_folder / "shared.tam"


def enter_member_password(user, program):
    t = user.texts
    ask = program.window("dialog", t[241])
    ask.type(t[282], "member secret")
    ask.press(t["137.1"])


def test_a_damaged_store_is_named_kept_and_takes_no_new_group(user):
    t = user.texts
    user.fixture("password", PASSWORD)
    user.fixture("group", "family", 1)
    key = member_key(user)
    damaged = user.store.read_bytes()[:100]
    user.store.write_bytes(damaged)

    program = run_logged_in(user, "/drop", key)

    notice = program.alert(t[158])
    assert notice.labels() == [t[420].replace("%s", str(user.store))]
    notice.press(t["msgbox.ok"])
    # Nothing claims a registration that could not be saved, and the run says it failed.
    assert program.wait() == 1
    assert user.store.read_bytes() == damaged


def test_after_the_wipe_the_new_passwords_first_member_key_is_kept(user):
    t = user.texts
    user.fixture("password", PASSWORD)
    user.fixture("group", "family", 1)
    key = member_key(user)

    program = user.kestrum("/drop", key)
    login = program.window("dialog", t[205])
    for entry in range(9):
        login.type(t[283], "wrong")
        login.press(t[217])
        if entry < 8:
            wait_for(lambda: not login.enabled(t[217]), "the cleared login")
    last = program.window("dialog", t[205], showing_text=t[208])
    last.type(t[290], "wrong")
    last.press(t[217])
    program.alert(t[214]).press(t["msgbox.ok"])
    reset = program.window("dialog", t[210])
    reset.type(t[211], "new secret")
    reset.type(t[212], "new secret")
    reset.press(t[219])
    enter_member_password(user, program)
    program.alert(t[158], showing_text=t[180]).press(t["msgbox.ok"])
    assert program.wait() == 0

    assert user.groups() == ["shared"]
    # The old groups are gone for good: no copy of the store from before the wipe is left.
    assert sorted(p.name for p in user.data_folder.glob("*kestrum*.gid*")) == ["kestrum.gid"]


def test_a_non_ascii_password_set_under_one_language_opens_under_another(user):
    t = user.texts
    # A password of the character set the account started with, which stays the account's.
    password = "パスワード secret" if user.language == "ja" else "Passwörd été"
    (user.docs / "report.txt").write_text("plain")
    first = user.kestrum("/encrypt", user.docs / "report.txt")
    reset = first.window("dialog", t[210])
    reset.type(t[211], password)
    reset.type(t[212], password)
    reset.press(t[219])
    first.alert(t[158], showing_text=t[225]).press(t["msgbox.ok"])
    # The login went through; a new account has no group to lock with yet, so nothing was locked.
    assert first.wait() == 1

    # The same account from a terminal in the other language.
    other = "en" if user.language == "ja" else "ja"
    user.switch_language(other)
    t = user.texts
    again = user.kestrum("/encrypt", user.docs / "report.txt")
    log_in(user, again, password)
    again.alert(t[158], showing_text=t[225]).press(t["msgbox.ok"])
    assert again.wait() == 1


@contextlib.contextmanager
def data_folder_made_read_only(user):
    """The data folder on a small file system of its own, which the returned call makes read-only."""
    folder = user.data_folder
    folder.mkdir(parents=True, exist_ok=True)
    mounts.mount_tmpfs(folder, 8 << 20)
    try:
        yield lambda: mounts.remount_read_only(folder)
    finally:
        user.end()
        mounts.unmount(folder)


def test_a_new_group_that_cannot_be_saved_is_said_once_and_the_run_fails(user):
    t = user.texts
    user.fixture("password", PASSWORD)
    user.fixture("setting", "loginMode", 1)
    with data_folder_made_read_only(user) as make_read_only:
        user.fixture("group", "family", 1)
        for folder in ("Work", "Zip", "Target"):
            (user.data_folder / folder).mkdir(exist_ok=True)
        make_read_only()
        stored = user.store.read_bytes()

        edit = run_logged_in(user, "/edit")
        keys = edit.window("dialog", t["136.caption"])
        keys.press(t["136.1019"])
        new = edit.window("dialog", t[302])
        new.type(t["180.nameLabel"], "friends")
        new.press(t["180.1"])
        failed = edit.alert(t[158], showing_text=t[297])
        failed.press(t["msgbox.ok"])
        wait_for(lambda: not failed.is_open(), "the first message closed")
        keys = edit.window("dialog", t["136.caption"])
        keys.press(t["136.1"])
        # The failed change was taken back, so the end of the run has nothing to save and says nothing more.
        assert edit.wait() == 1
        assert user.store.read_bytes() == stored
        assert user.groups() == ["family"]


@pytest.mark.parametrize("ending", [signal.SIGTERM, signal.SIGHUP], ids=["logout", "terminal-closed"])
def test_a_group_announced_is_kept_when_the_session_ends_right_after(user, ending):
    t = user.texts
    user.fixture("password", PASSWORD)
    key = member_key(user)

    program = run_logged_in(user, "/drop", key)
    enter_member_password(user, program)
    program.alert(t[158], showing_text=t[180])
    program.process.send_signal(ending)
    assert program.wait() == 0
    assert user.groups() == ["shared"]
    assert user.plain_leftovers() == []


def test_a_group_made_in_edit_is_kept_when_the_session_ends_with_the_list_open(user):
    t = user.texts
    user.fixture("password", PASSWORD)
    user.fixture("setting", "loginMode", 1)

    edit = run_logged_in(user, "/edit")
    keys = edit.window("dialog", t["136.caption"])
    keys.press(t["136.1019"])
    new = edit.window("dialog", t[302])
    new.type(t["180.nameLabel"], "family")
    new.press(t["180.1"])
    # Saved with the list still open, before anything ends the run.
    wait_for(lambda: user.groups() == ["family"], "the new group in the key store")
    edit.process.send_signal(signal.SIGTERM)
    assert edit.wait() == 0
    assert user.groups() == ["family"]
