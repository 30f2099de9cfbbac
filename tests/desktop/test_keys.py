"""Member keys and key bundles as users make and use them through the real program: a member key made
with /send registers its group for a second user with /drop, also with a limit chosen through the
accessibility tree, and a key bundle made in key management restores exactly its groups for a third user.
No plain copy is left behind."""
import datetime

import pyatspi
import pytest

from harness.accessible import EDIT_ROLES, has_state
from harness.session import PASSWORD, run_logged_in
from harness.user import User
from harness.waiting import wait_for

MEMBER_PASSWORD = "member secret"
BACKUP_PASSWORD = "Backup2030"


@pytest.fixture
def make_user(desktop, locale_path, language, tmp_path):
    """Fresh users with a login password; the menu commands log in themselves (login mode 1)."""
    made = []

    def make(name, *groups):
        fresh = User(tmp_path / name, language, locale_path)
        made.append(fresh)
        fresh.fixture("password", PASSWORD)
        fresh.fixture("setting", "loginMode", 1)
        for number, group in enumerate(groups, start=1):
            fresh.fixture("group", group, number)
        return fresh

    yield make
    for fresh in made:
        fresh.end()


def choose_file(program, filter_text, path):
    """Types the path into the file picker (the window offering the bundle filter) and accepts it."""
    def picker():
        return next((w for w in program.windows() if w.find_all("combo box", filter_text)), None)
    window = wait_for(picker, "a file picker")
    window.find(EDIT_ROLES).queryEditableText().setTextContents(str(path))
    # Qt's own labels of the accept button, in both languages.
    accept = next(b.name for b in window.find_all("push button") if b.name.startswith(("Save", "Open", "保存", "開く")))
    window.press(accept)


def test_a_member_key_made_with_send_registers_for_another_user(make_user):
    giver = make_user("giver", "family", "work")
    t = giver.texts
    program = run_logged_in(giver, "/send")
    keys = program.window("dialog", t["164.caption"])
    # A screen reader reads the chosen group's name under its caption.
    wait_for(lambda: getattr(keys.labelled("label", t["164.nameLabel"]), "name", None) == "family",
             "the selected key read as family",
             present=lambda: [(a.name, a.getRelationSet()) for a in keys.find_all("label")])
    keys.press(t["164.1077"])
    program.window("dialog", t[240]).press(t["140.1"])
    ask = program.window("dialog", t[241])
    ask.type(t[282], MEMBER_PASSWORD)
    ask.press(t["137.1"])
    program.alert(t[158], showing_text=t[246]).press(t["msgbox.ok"])
    keys.press(t["164.1"])
    assert program.wait() == 0
    key = giver.desktop_folder / "family_group.tam"
    assert key.exists()
    assert giver.plain_leftovers() == []

    receiver = make_user("receiver")
    received = receiver.desktop_folder / "family_group.tam"
    received.write_bytes(key.read_bytes())
    program = run_logged_in(receiver, "/drop", received)
    ask = program.window("dialog", t[241])
    ask.type(t[282], MEMBER_PASSWORD)
    ask.press(t["137.1"])
    program.alert(t[158], showing_text=t[180]).press(t["msgbox.ok"])
    assert program.wait() == 0
    assert receiver.groups() == ["family"]
    assert receiver.plain_leftovers() == []


def test_a_limit_chosen_through_the_accessibility_tree_is_the_member_keys_date(make_user):
    giver = make_user("giver", "family")
    t = giver.texts
    program = run_logged_in(giver, "/send")
    keys = program.window("dialog", t["164.caption"])
    keys.press(t["164.1077"])
    dates = program.window("dialog", t[240])
    dates.toggle(t["140.1031"])
    picker = dates.showing("spin button", t["140.1031"])
    wait_for(lambda: has_state(picker, pyatspi.STATE_ENABLED), "the date picker enabled by the Limit radio")
    chosen = datetime.date.today() + datetime.timedelta(days=400)
    picker.queryEditableText().setTextContents(chosen.strftime("%Y/%m/%d"))
    dates.press(t["140.1"])
    ask = program.window("dialog", t[241])
    ask.type(t[282], MEMBER_PASSWORD)
    ask.press(t["137.1"])
    program.alert(t[158], showing_text=t[246]).press(t["msgbox.ok"])
    keys.press(t["164.1"])
    assert program.wait() == 0

    receiver = make_user("receiver")
    received = receiver.desktop_folder / "family_group.tam"
    received.write_bytes((giver.desktop_folder / "family_group.tam").read_bytes())
    program = run_logged_in(receiver, "/drop", received)
    ask = program.window("dialog", t[241])
    ask.type(t[282], MEMBER_PASSWORD)
    ask.press(t["137.1"])
    program.alert(t[158], showing_text=t[180]).press(t["msgbox.ok"])
    assert program.wait() == 0
    # The member key's lock limit follows its unlock limit.
    assert receiver.fixture("dates") == [f"family {chosen:%Y-%m-%d} {chosen:%Y-%m-%d}"]


def test_a_key_bundle_made_in_key_management_restores_its_groups_for_another_user(make_user):
    owner = make_user("owner", "family", "work")
    t = owner.texts
    bundle = owner.docs / "keys.kgt"
    program = run_logged_in(owner, "/edit")
    management = program.window("dialog", t["136.caption"])
    management.press(t["136.1021"])
    program.window("dialog", t[299]).press(t["176.1108"])
    save = program.window("dialog", t["177.caption"])
    save.press(t["177.1110"])
    save.press(t["177.1111"])
    password = program.window("dialog", t[301])
    password.type(t[304], BACKUP_PASSWORD)
    password.press(t["179.1"])
    choose_file(program, t[310].split("|")[0], bundle)
    program.alert(t[299], showing_text=t[309]).press(t["msgbox.ok"])
    save.press(t["177.1"])
    management.press(t["136.1"])
    assert program.wait() == 0
    assert bundle.exists()
    assert not (owner.docs / "keys.kestrumtmp").exists()

    restorer = make_user("restorer", "old group")
    copy = restorer.docs / "keys.kgt"
    copy.write_bytes(bundle.read_bytes())
    program = run_logged_in(restorer, "/edit")
    management = program.window("dialog", t["136.caption"])
    management.press(t["136.1021"])
    program.window("dialog", t[299]).press(t["176.1109"])
    program.window("dialog", t["181.caption"]).press(t["181.1"])
    choose_file(program, t[310].split("|")[0], copy)
    password = program.window("dialog", t[303])
    password.type(t[305], BACKUP_PASSWORD)
    password.press(t["179.1"])
    program.alert(t[299], showing_text=t[311]).press(t["msgbox.ok"])
    management.press(t["136.1"])
    assert program.wait() == 0
    assert restorer.groups() == ["family", "work"]
    assert restorer.plain_leftovers() == []
    assert not (restorer.docs / "keys.kestrumtmp").exists()
