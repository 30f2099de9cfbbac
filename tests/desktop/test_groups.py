"""Key management as a user meets it through the real program: a first group made with /edit locks a
file, the group's new name from /editpro's list is kept, and a member key made with /send registers
for another user."""
from harness.user import User

PASSWORD = "desk secret"


def run_logged_in(user, *args):
    t = user.texts
    program = user.kestrum(*args)
    login = program.window("dialog", t[205])
    login.type(t[283], PASSWORD)
    login.press(t[217])
    return program


def test_a_first_group_made_in_edit_locks_a_file(user):
    t = user.texts
    user.fixture("password", PASSWORD)
    # Without the drop target the menu commands open only in login mode 1.
    user.fixture("setting", "loginMode", 1)
    assert user.groups() == []

    edit = run_logged_in(user, "/edit")
    keys = edit.window("dialog", t["136.caption"])
    keys.press(t["136.1019"])
    new = edit.window("dialog", t[302])
    new.type(t["180.nameLabel"], "family")
    new.type(t["180.remarkLabel"], "at home")
    new.press(t["180.1"])
    keys = edit.window("dialog", t["136.caption"])
    keys.press(t["136.1"])
    assert edit.wait() == 0
    assert user.groups() == ["family"]

    (user.docs / "report.txt").write_text("plain")
    assert run_logged_in(user, "/encrypt", user.docs / "report.txt").wait() == 0
    assert user.fixture("opens", user.docs / "report_txt.kvt") == ["family"]
    assert not (user.docs / "report.txt").exists()


def test_a_group_renamed_in_editpro_keeps_its_new_name(user):
    t = user.texts
    user.fixture("password", PASSWORD)
    user.fixture("setting", "loginMode", 1)
    user.fixture("group", "family", 1)
    user.fixture("group", "work", 2)

    tree = run_logged_in(user, "/editpro")
    keys = tree.window("dialog", t["174.caption"])
    # The first folder holds every group, and its first row is selected.
    keys.press(t["174.1017"])
    label = tree.window("dialog", t[157])
    label.type(t["134.nameLabel"], "relatives")
    label.press(t["134.1"])
    keys = tree.window("dialog", t["174.caption"])
    keys.press(t["174.1"])
    assert tree.wait() == 0
    assert user.groups() == ["relatives", "work"]


def test_a_member_key_made_with_send_registers_for_another_user(user, locale_path, tmp_path):
    t = user.texts
    user.fixture("password", PASSWORD)
    user.fixture("setting", "loginMode", 1)
    user.fixture("group", "family", 1)

    send = run_logged_in(user, "/send")
    send.window("dialog", t["164.caption"]).press(t["164.1077"])
    send.window("dialog", t[240]).press(t["140.1"])
    password = send.window("dialog", t[241])
    password.type(t[282], "member secret")
    password.press(t["137.1"])
    send.alert(t[158], showing_text=t[246]).press(t["msgbox.ok"])
    send.window("dialog", t["164.caption"]).press(t["164.1"])
    assert send.wait() == 0
    member_keys = list(user.desktop_folder.glob("*.tam"))
    assert len(member_keys) == 1

    friend = User(tmp_path / "friend", user.language, locale_path)
    try:
        friend.fixture("password", "friend secret")
        drop = friend.kestrum("/drop", member_keys[0])
        login = drop.window("dialog", t[205])
        login.type(t[283], "friend secret")
        login.press(t[217])
        ask = drop.window("dialog", t[241])
        ask.type(t[282], "member secret")
        ask.press(t["137.1"])
        drop.alert(t[158], showing_text=t[180]).press(t["msgbox.ok"])
        assert drop.wait() == 0
        assert friend.groups() == ["family"]
    finally:
        friend.end()
