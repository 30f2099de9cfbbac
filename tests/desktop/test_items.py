"""The item commands as a user runs them through the real program: lock, unlock, view, change of
group, file information and registering a member key. Each case checks the files, the key store
and that no plain copy is left behind."""
import os

import pytest

from harness.session import PASSWORD, run_logged_in
from harness.waiting import wait_for
from harness.viewer import EXTENSION, install_viewer, reads_the_users_mime_database


@pytest.fixture
def member(user):
    """A user with a login password and the group "family"."""
    user.fixture("password", PASSWORD)
    user.fixture("group", "family", 1)
    return user


def lock(user, *items):
    program = run_logged_in(user, "/encrypt", *items)
    assert program.wait() == 0


def test_lock_and_unlock_a_file_and_a_folder(member):
    report = member.docs / "report.txt"
    report.write_bytes(bytes(range(256)) * 400)
    os.utime(report, (1600000000, 1600000000))
    album = member.docs / "album"
    (album / "deep").mkdir(parents=True)
    (album / "deep" / "b.txt").write_text("inner")

    lock(member, report, album)

    assert not report.exists() and not album.exists()
    assert member.fixture("opens", member.docs / "report_txt.kvt") == ["family"]
    assert member.fixture("opens", member.docs / "album.kvc") == ["family"]
    for locked in ("report_txt.kvt", "album.kvc"):
        program = run_logged_in(member, "/unlock", member.docs / locked)
        assert program.wait() == 0
    assert report.read_bytes() == bytes(range(256)) * 400
    assert report.stat().st_mtime == 1600000000
    assert (album / "deep" / "b.txt").read_text() == "inner"
    assert not (member.docs / "report_txt.kvt").exists() and not (member.docs / "album.kvc").exists()
    assert member.groups() == ["family"]
    assert member.plain_leftovers() == []


def test_locking_only_locked_items_says_so_and_leaves_them(member):
    t = member.texts
    (member.docs / "report.txt").write_text("report")
    lock(member, member.docs / "report.txt")
    locked = member.docs / "report_txt.kvt"
    before = locked.read_bytes()

    program = run_logged_in(member, "/encrypt", locked)
    program.alert(t[158], showing_text=t[406]).press(t["msgbox.ok"])
    assert program.wait() == 1
    assert locked.read_bytes() == before
    assert member.plain_leftovers() == []


def test_temporary_view_locks_back_both_saves_of_the_viewer(member):
    install_viewer(member)
    if not reads_the_users_mime_database(member):
        pytest.skip("xdg-mime does not read the user's MIME database here")
    t = member.texts
    notes = member.docs / f"notes.{EXTENSION}"
    notes.write_text("first line\n")
    lock(member, notes)
    locked = member.docs / f"notes_{EXTENSION}.kvt"

    view = run_logged_in(member, "/decrypt", locked)
    view.window("dialog", t["151.caption"])
    # The viewer saves twice and exits; the view then ends by itself.
    assert view.wait(timeout=60) == 0
    assert member.plain_leftovers() == []

    assert run_logged_in(member, "/unlock", locked).wait() == 0
    assert notes.read_text() == "first line\nfirst save\nsecond save\n"


def test_change_of_group_locks_the_item_with_the_chosen_group(member):
    t = member.texts
    member.fixture("group", "work", 2)
    (member.docs / "plan.txt").write_text("plan")
    program = run_logged_in(member, "/encrypt", member.docs / "plan.txt")
    choose = program.window("dialog", t[265])
    choose.choose("family")
    # A screen reader reads the chosen group under the prompt that captions the list.
    wait_for(lambda: getattr(choose.labelled("combo box", t["138.1054"]), "name", None) == "family",
             "the group list read as family under its prompt")
    choose.press(t["138.1"])
    assert program.wait() == 0
    locked = member.docs / "plan_txt.kvt"
    assert member.fixture("opens", locked) == ["family"]

    program = run_logged_in(member, "/chggrp", locked)
    choose = program.window("dialog", t[266])
    choose.choose("work")
    wait_for(lambda: getattr(choose.labelled("combo box", t[267]), "name", None) == "work",
             "the group list read as work under its prompt")
    choose.press(t["138.1"])
    assert program.wait() == 0

    assert member.fixture("opens", locked) == ["work"]
    assert member.plain_leftovers() == []


def test_file_information_names_the_group_without_a_password(member):
    t = member.texts
    (member.docs / "plan.txt").write_text("plan")
    lock(member, member.docs / "plan.txt")

    program = member.kestrum("/dispfinfo", member.docs / "plan_txt.kvt")
    info = program.window("dialog", t["154.caption"])
    assert "plan_txt.kvt" in info.labels() and "family" in info.labels()
    info.press(t["154.1"])
    assert program.wait() == 0


def test_a_member_key_registers_its_group(member):
    t = member.texts
    member.fixture("member-key", "shared", 5, "shared.tam", "member secret")

    program = run_logged_in(member, "/drop", member.desktop_folder / "shared.tam")
    ask = program.window("dialog", t[241])
    ask.type(t[282], "member secret")
    ask.press(t["137.1"])
    program.alert(t[158], showing_text=t[180]).press(t["msgbox.ok"])
    assert program.wait() == 0

    assert member.groups() == ["family", "shared"]
    assert member.plain_leftovers() == []


def test_settings_open_in_login_mode_1_and_keep_a_folder_choice(member):
    t = member.texts
    member.fixture("setting", "loginMode", 1)
    folder = member.home / "locked here"
    folder.mkdir()

    program = run_logged_in(member, "/conf")
    settings = program.window("dialog", t[242])
    assert not settings.enabled(t["146.1050"], role="text")
    # Checking "This folder:" from the accessibility tree enables its edit, as a click does.
    settings.press(t["146.1050"])
    assert wait_for(lambda: settings.enabled(t["146.1050"], role="text"), "the folder edit enabled")
    settings.press(t["146.1"])
    assert program.wait() == 0
    assert member.fixture("setting", "lockMode") == ["2"]
