"""Key management as a new user meets it through the real program: a first group made with /edit
locks a file."""
from harness.session import PASSWORD, run_logged_in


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
