"""The installed product as a GTK desktop with the Adwaita theme shows it: each file type and the menu
entry find the product's own picture through the icon theme, five distinct ones, and the windows of the
programs carry the program's icon."""
import json
import os
import subprocess

import pytest

PRODUCT_CODE = "{C6E2A0D4-7F31-4B8E-A5D9-3E17B2C84F60}"
TYPES = ["application/x-kestrum-locked", "application/x-kestrum-locked-folder", "application/x-kestrum-member-key",
         "application/x-kestrum-skin"]

# What a GTK 3 file manager does for a file of a type, and a panel for a menu entry's icon.
LOOKUP = """
import json, sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gio, Gtk
theme = Gtk.IconTheme.new()
theme.set_custom_theme("Adwaita")
found = {t: theme.lookup_by_gicon(Gio.content_type_get_icon(t), 48, 0) for t in sys.argv[1:]}
found["kestrum"] = theme.lookup_icon("kestrum", 48, 0)
print(json.dumps({name: info.get_filename() if info else None for name, info in found.items()}))
"""


def gtk_available():
    return subprocess.run(["/usr/bin/python3", "-c", "import gi; gi.require_version('Gtk', '3.0')"],
                          capture_output=True).returncode == 0


@pytest.fixture
def installed(user):
    done = subprocess.run([os.environ["KESTRUM_MSIEXEC_PROGRAM"], "/i", os.environ["KESTRUM_PACKAGE"], "/quiet",
                           "AUTOSTART=0"], env=user.env, capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    yield user
    subprocess.run([os.environ["KESTRUM_MSIEXEC_PROGRAM"], "/x", PRODUCT_CODE, "/quiet"], env=user.env,
                   capture_output=True, timeout=300)


@pytest.mark.skipif(not gtk_available(), reason="GTK 3 for Python (gir1.2-gtk-3.0) is not installed")
def test_each_file_type_and_the_program_show_their_own_icon(installed):
    done = subprocess.run(["/usr/bin/python3", "-c", LOOKUP, *TYPES], env=installed.env, capture_output=True,
                          text=True, check=True)
    found = json.loads(done.stdout)
    hicolor = installed.data_home / "icons" / "hicolor" / "48x48"
    for mime_type in TYPES:
        assert found[mime_type] == str(hicolor / "mimetypes" / (mime_type.replace("/", "-") + ".png")), mime_type
    assert found["kestrum"] == str(hicolor / "apps" / "kestrum.png")
    pictures = {open(path, "rb").read() for path in found.values()}
    assert len(pictures) == 5


def window_icon_sizes(pid):
    """The sizes of the icons that the process's windows hand the window manager (_NET_WM_ICON)."""
    listed = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], capture_output=True, text=True).stdout
    sizes = []
    for window in listed.split("#", 1)[-1].replace(",", " ").split():
        shown = subprocess.run(["xprop", "-id", window, "_NET_WM_PID", "_NET_WM_ICON"], capture_output=True,
                               text=True).stdout
        if f"_NET_WM_PID(CARDINAL) = {pid}\n" in shown:
            sizes += [line.split("(")[1].split(")")[0] for line in shown.splitlines()
                      if line.strip().startswith("Icon (")]
    return sizes


def test_the_programs_windows_carry_the_programs_icon(user):
    t = user.texts
    about = user.kestrum("/verinfo")
    about.window()
    assert "48 x 48" in window_icon_sizes(about.process.pid)

    # The update launcher's warning box, which its worker asks for, too.
    temp = user.home / ".cache" / "kestrum" / "tmp"
    temp.mkdir(mode=0o700, parents=True, exist_ok=True)
    (temp / "KestrumUpdates").write_text("in the way")
    launcher = user.start(os.environ["KESTRUM_UPDATES_PROGRAM"])
    launcher.alert(t[521])
    assert "48 x 48" in window_icon_sizes(launcher.process.pid)
