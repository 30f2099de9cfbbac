"""The login as a new user meets it: the first start sets the password, ten wrong entries wipe
every group and the password, and a stored password that has rotted still lets the right one in."""
from harness.waiting import wait_for


def set_first_password(user, program, password):
    t = user.texts
    dialog = program.window("dialog", t[210])
    dialog.type(t[211], password)
    dialog.type(t[212], password)
    dialog.press(t[219])


def test_first_start_sets_the_login_password(user):
    t = user.texts
    (user.docs / "report.txt").write_text("plain")
    kestrum = user.kestrum("/encrypt", user.docs / "report.txt")

    set_first_password(user, kestrum, "first secret")

    # A new user has no group yet: the lock says so and keeps the file.
    alert = kestrum.alert(t[158])
    assert t[225] in alert.labels()
    alert.press(t["msgbox.ok"])
    # Nothing was locked: the run says so in its exit status.
    assert kestrum.wait() == 1
    assert (user.docs / "report.txt").read_text() == "plain"
    assert not (user.docs / "report_txt.kvt").exists()

    # The next start asks for that password, and takes it.
    again = user.kestrum("/encrypt", user.docs / "report.txt")
    login = again.window("dialog", t[205])
    login.type(t[283], "first secret")
    login.press(t[217])
    again.alert(t[158]).press(t["msgbox.ok"])
    assert again.wait() == 1


def test_ten_wrong_passwords_delete_every_group_and_the_password(user):
    t = user.texts
    user.fixture("password", "right secret")
    user.fixture("group", "family", 1)
    assert user.groups() == ["family"]
    (user.docs / "report.txt").write_text("plain")
    kestrum = user.kestrum("/encrypt", user.docs / "report.txt")

    login = kestrum.window("dialog", t[205])
    for entry in range(9):
        login.type(t[283], "wrong")
        login.press(t[217])
        if entry < 8:
            # A wrong entry is cleared without a word; the cleared edit disables the button again.
            wait_for(lambda: not login.enabled(t[217]), "the cleared login")
    # The last try warns before anything is deleted.
    last = kestrum.window("dialog", t[205], showing_text=t[208])
    assert t[209] in last.labels()
    last.type(t[290], "wrong")
    last.press(t[217])

    wiped = kestrum.alert(t[214])
    assert any(t.line(213, 0) in label for label in wiped.labels())
    wiped.press(t["msgbox.ok"])
    # A new password is set at once; the groups are gone for good.
    set_first_password(user, kestrum, "new secret")
    kestrum.alert(t[158]).press(t["msgbox.ok"])
    # No group is left to lock with.
    assert kestrum.wait() == 1
    assert user.groups() == []
    assert (user.docs / "report.txt").read_text() == "plain"


def test_a_damaged_stored_password_is_named_and_the_right_one_still_opens_the_groups(user):
    t = user.texts
    user.fixture("password", "right secret")
    user.fixture("group", "family", 1)
    # A bit in the block that carries the password's first bytes, and one in the zero bytes at its end that
    # tells the damage whatever the random filler holds.
    user.fixture("flip-password", 48)
    user.fixture("flip-password", 428)
    store = user.store.read_bytes()
    (user.docs / "report.txt").write_text("plain")
    kestrum = user.kestrum("/encrypt", user.docs / "report.txt")

    login = kestrum.window("dialog", t[205])
    login.type(t[283], "wrong")
    login.press(t[217])
    # Named, not counted, and nothing deleted.
    damaged = kestrum.alert(t[214])
    assert any(t.line(458, 0) in label for label in damaged.labels())
    damaged.press(t["msgbox.ok"])
    assert user.store.read_bytes() == store
    login.type(t[283], "right secret")
    login.press(t[217])

    # The one group locks the file, and the password is stored whole again.
    assert kestrum.wait() == 0
    assert (user.docs / "report_txt.kvt").exists()
    user.fixture("password-is", "right secret")
    assert user.groups() == ["family"]
