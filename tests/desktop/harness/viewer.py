"""A scripted default application for the temporary view: a test file type registered in the
user's shared MIME database, and a viewer that saves the copy it is given twice and then exits."""
import subprocess

MIME_TYPE = "application/x-kestrum-desktop-test"
EXTENSION = "kestrumdesk"

_VIEWER = """#!/bin/sh
printf 'first save\\n' >> "$1"
sleep 1.5
printf 'second save\\n' >> "$1"
"""


def install_viewer(user):
    viewer = user.root / "bin" / "kestrum-desktop-viewer"
    viewer.parent.mkdir(parents=True, exist_ok=True)
    viewer.write_text(_VIEWER)
    viewer.chmod(0o755)
    packages = user.data_home / "mime" / "packages"
    packages.mkdir(parents=True, exist_ok=True)
    (packages / "kestrum-desktop-test.xml").write_text(
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">\n'
        f'  <mime-type type="{MIME_TYPE}">\n'
        "    <comment>Kestrum desktop test document</comment>\n"
        f'    <glob pattern="*.{EXTENSION}"/>\n'
        "  </mime-type>\n"
        "</mime-info>\n")
    subprocess.run(["update-mime-database", str(user.data_home / "mime")], check=True, env=user.env)
    applications = user.data_home / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    (applications / "kestrum-desktop-viewer.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Kestrum desktop test viewer\n"
        f'Exec="{viewer}" %f\nMimeType={MIME_TYPE};\n')
    (user.config_home / "mimeapps.list").write_text(
        f"[Default Applications]\n{MIME_TYPE}=kestrum-desktop-viewer.desktop\n")


def reads_the_users_mime_database(user):
    """xdg-mime's generic rules need the mimetype tool to see the test type."""
    probe = user.docs / f"probe.{EXTENSION}"
    probe.write_text("x")
    answer = subprocess.run(["xdg-mime", "query", "filetype", str(probe)], capture_output=True, text=True,
                            env=user.env)
    probe.unlink()
    return answer.stdout.strip() == MIME_TYPE
