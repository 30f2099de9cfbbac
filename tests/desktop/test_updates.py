"""The update launcher on a desktop: its warning box, which its worker asks for, is shown and answered
like any other, and the launcher then ends with its failure code."""
import os


def test_the_update_launchers_warning_is_answered_and_the_launcher_ends(user):
    t = user.texts
    # A file where the launcher's own folder goes in the private temporary folder on disk: nothing can be
    # unpacked.
    temp = user.home / ".cache" / "kestrum" / "tmp"
    temp.mkdir(mode=0o700, parents=True)
    (temp / "KestrumUpdates").write_text("in the way")

    launcher = user.start(os.environ["KESTRUM_UPDATES_PROGRAM"])
    alert = launcher.alert(t[521])
    assert t[520] in alert.labels()
    alert.press(t["msgbox.ok"])
    assert launcher.wait() == 1
    assert [p.name for p in temp.iterdir()] == ["KestrumUpdates"]
