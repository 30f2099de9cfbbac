"""The group tree dialog (/editpro) through the real program: a group renamed from its list keeps its
new name in the key store."""
from harness.session import PASSWORD, log_in


def test_a_group_renamed_in_editpro_keeps_its_new_name(user):
    t = user.texts
    user.fixture("password", PASSWORD)
    # Without the drop target running, the menu commands open only in login mode 1.
    user.fixture("setting", "loginMode", 1)
    user.fixture("group", "family", 1)
    user.fixture("group", "work", 2)

    program = user.kestrum("/editpro")
    log_in(user, program)
    keys = program.window("dialog", t["174.caption"])
    # The first folder holds every group, and its first row is selected.
    keys.press(t["174.1017"])
    label = program.window("dialog", t[157])
    label.type(t["134.nameLabel"], "relatives")
    label.press(t["134.1"])
    keys = program.window("dialog", t["174.caption"])
    keys.press(t["174.1"])
    assert program.wait() == 0
    assert user.groups() == ["relatives", "work"]
