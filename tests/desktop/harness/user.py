"""A fresh user account inside the test's folder: HOME and the XDG folders point there, the
interface language is the one under test, and every program runs on the private desktop."""
import os
import pathlib
import subprocess

from harness.desktop import end_process_group
from harness.strings import Texts

LOCALES = {"en": "en_US.UTF-8", "ja": "ja_JP.UTF-8"}

# Variables of the outer session that would lead the programs elsewhere.
_DROPPED = ("QT_QPA_PLATFORM", "LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANGUAGE", "XDG_CONFIG_DIRS", "KDE_FULL_SESSION",
            "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "DESKTOP_SESSION", "SESSION_MANAGER", "XDG_CACHE_HOME")


class User:
    def __init__(self, root, language, locale_path):
        self.root = pathlib.Path(root)
        self.language = language
        self.texts = Texts(language)
        self.home = self.root / "home"
        self.config_home = self.home / ".config"
        self.data_home = self.home / ".local" / "share"
        self.desktop_folder = self.home / "Desktop"
        self.docs = self.home / "docs"
        runtime = self.root / "run"
        for folder in (self.config_home, self.data_home, self.desktop_folder, self.docs, self.root / "tmp", runtime):
            folder.mkdir(parents=True, exist_ok=True)
        runtime.chmod(0o700)
        self.env = {k: v for k, v in os.environ.items() if k not in _DROPPED}
        self.env.update({
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.config_home),
            "XDG_DATA_HOME": str(self.data_home),
            "XDG_RUNTIME_DIR": str(runtime),
            "TMPDIR": str(self.root / "tmp"),
            "XDG_CURRENT_DESKTOP": "X-Generic",
            "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
            "LANG": LOCALES[language],
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        })
        if locale_path:
            self.env["LOCPATH"] = str(locale_path)
        self._programs = []

    def switch_language(self, language):
        """The same account in another interface language and locale, as another terminal gives it."""
        self.language = language
        self.texts = Texts(language)
        self.env["LANG"] = LOCALES[language]

    @property
    def data_folder(self):
        return self.data_home / "Kestrum"

    @property
    def store(self):
        return self.data_folder / "kestrum.gid"

    def start(self, program, *args, cwd=None):
        from harness.accessible import Program
        process = subprocess.Popen([program, *map(str, args)], env=self.env, cwd=cwd or self.docs,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
        self._programs.append(process)
        return Program(process)

    def kestrum(self, *args, cwd=None):
        return self.start(os.environ["KESTRUM_PROGRAM"], *args, cwd=cwd)

    def fixture(self, *args, check=True):
        """Runs the arranging program; its output lines."""
        done = subprocess.run([os.environ["KESTRUM_DESKTOP_FIXTURE"], *map(str, args)], env=self.env,
                              capture_output=True, text=True)
        if check and done.returncode != 0:
            raise AssertionError(f"desktop_fixture {args} failed ({done.returncode}): {done.stderr}")
        return done.stdout.splitlines()

    def groups(self):
        return self.fixture("groups")

    def end(self):
        for process in self._programs:
            end_process_group(process)

    def plain_leftovers(self):
        """Work files left in the data folder after every program has ended."""
        leftovers = []
        for folder in ("Work", "Zip", "ChGp", "TempView"):
            path = self.data_folder / folder
            if path.exists():
                leftovers += [str(p) for p in path.rglob("*")]
        if (self.data_folder / "kestrum.dat").exists():
            leftovers.append("kestrum.dat")
        return leftovers
