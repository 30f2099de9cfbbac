"""The key store as a user meets it when something is wrong: a damaged store is named, kept and
never claimed to take new groups, and after the ten-try wipe the new password's first member key is
kept."""
from harness.session import PASSWORD, run_logged_in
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
    # Nothing claims a registration that could not be saved.
    assert program.wait() == 0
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
