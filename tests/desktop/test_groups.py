"""Groups as users make and share them through the real program: the key management dialog creates
a new user's first group, which then locks a file, and a member key made with /send registers for
another user."""
from harness.user import User
from harness.waiting import wait_for

PASSWORD = "desk secret"


def log_in(user, program):
    t = user.texts
    dialog = program.window("dialog", t[205])
    dialog.type(t[283], PASSWORD)
    dialog.press(t[217])


def test_a_new_user_makes_a_first_group_and_locks_with_it(user):
    t = user.texts
    user.fixture("password", PASSWORD)
    # Without the drop target running, the menu commands open only in login mode 1.
    user.fixture("setting", "loginMode", 1)

    program = user.kestrum("/edit")
    log_in(user, program)
    keys = program.window("dialog", t["136.caption"])
    keys.press(t["136.1019"])
    new_group = program.window("dialog", t[302])
    new_group.type(t["180.nameLabel"], "family")
    new_group.type(t["180.remarkLabel"], "our photos")
    new_group.press(t["180.1"])
    keys = program.window("dialog", t["136.caption"])
    wait_for(lambda: keys.find_all(None, "family"), "the new group's row")
    keys.press(t["136.1"])
    assert program.wait() == 0
    assert user.groups() == ["family"]

    (user.docs / "report.txt").write_text("plain")
    program = user.kestrum("/encrypt", user.docs / "report.txt")
    log_in(user, program)
    assert program.wait() == 0
    assert user.fixture("opens", user.docs / "report_txt.kvt") == ["family"]


def test_a_member_key_made_with_send_registers_for_another_user(user, locale_path, tmp_path):
    t = user.texts
    user.fixture("password", PASSWORD)
    user.fixture("setting", "loginMode", 1)
    user.fixture("group", "family", 1)

    program = user.kestrum("/send")
    log_in(user, program)
    program.window("dialog", t["164.caption"]).press(t["164.1077"])
    program.window("dialog", t[240]).press(t["140.1"])
    password = program.window("dialog", t[241])
    password.type(t[282], "member secret")
    password.press(t["137.1"])
    program.alert(t[158], showing_text=t[246]).press(t["msgbox.ok"])
    program.window("dialog", t["164.caption"]).press(t["164.1"])
    assert program.wait() == 0
    member_keys = list(user.desktop_folder.glob("*.tam"))
    assert len(member_keys) == 1

    friend = User(tmp_path / "friend", user.language, locale_path)
    try:
        friend.fixture("password", "friend secret")
        program = friend.kestrum("/drop", member_keys[0])
        login = program.window("dialog", t[205])
        login.type(t[283], "friend secret")
        login.press(t[217])
        ask = program.window("dialog", t[241])
        ask.type(t[282], "member secret")
        ask.press(t["137.1"])
        program.alert(t[158], showing_text=t[180]).press(t["msgbox.ok"])
        assert program.wait() == 0
        assert friend.groups() == ["family"]
    finally:
        friend.end()
