"""The key store as a user meets it when something is wrong: a damaged store is named, kept and
never claimed to take new groups, and after the ten-try wipe the new password's first member key is
kept, and a password with characters beyond ASCII opens the account from a terminal in another
language."""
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
    assert first.wait() == 0

    # The same account from a terminal in the other language.
    other = "en" if user.language == "ja" else "ja"
    user.switch_language(other)
    t = user.texts
    again = user.kestrum("/encrypt", user.docs / "report.txt")
    log_in(user, again, password)
    again.alert(t[158], showing_text=t[225]).press(t["msgbox.ok"])
    assert again.wait() == 0
