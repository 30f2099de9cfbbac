"""Fixtures of the desktop tests: one private desktop per test file, the locales of the languages
under test, and a fresh user per case."""
import os
import subprocess

import pytest

from harness.desktop import Desktop, missing_tools
from harness.mounts import keep_capabilities_from_programs
from harness.user import LOCALES, User


def pytest_configure(config):
    keep_capabilities_from_programs()


def pytest_collection_modifyitems(config, items):
    missing = missing_tools()
    if missing:
        reason = f"desktop tests skipped: {', '.join(missing)} not installed"
        for item in items:
            item.add_marker(pytest.mark.skip(reason=reason))


@pytest.fixture(scope="session")
def desktop(tmp_path_factory):
    started = Desktop(tmp_path_factory.mktemp("desktop"))
    try:
        started.start()
        yield started
    finally:
        started.stop()


@pytest.fixture(scope="session")
def locale_path(tmp_path_factory):
    """A folder of the test locales the machine lacks (built with localedef), or None."""
    have = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower().replace("utf8", "utf-8")
    wanted = [name for name in LOCALES.values() if name.lower() not in have.split()]
    if not wanted:
        return None
    folder = tmp_path_factory.mktemp("locales")
    for name in wanted:
        language = name.split(".")[0]
        subprocess.run(["localedef", "-i", language, "-f", "UTF-8", str(folder / name)], check=False,
                       capture_output=True)
    return folder


@pytest.fixture(params=["en", "ja"])
def language(request):
    return request.param


@pytest.fixture
def user(desktop, locale_path, language, tmp_path):
    fresh = User(tmp_path / "user", language, locale_path)
    yield fresh
    fresh.end()
