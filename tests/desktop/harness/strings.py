"""The programs' texts by number and by template role, read from the string tables of the tree, so
that the tests find controls by the names the user sees in the language under test."""
import os
import pathlib

_LANGUAGE_FILES = {"en": "en", "ja": "ja"}


def _unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"n": "\n", "t": "\t", "\\": "\\"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def _read_table(path):
    table = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#") or "\t" not in line:
            continue
        key, text = line.split("\t", 1)
        table[key] = _unescape(text)
    return table


class Texts:
    """Texts of one interface language: texts[211] is string 211, texts["146.1064"] a template text."""

    def __init__(self, language):
        folder = pathlib.Path(os.environ["KESTRUM_SOURCE_DIR"]) / "resources" / "strings"
        suffix = _LANGUAGE_FILES[language]
        self._strings = _read_table(folder / f"strings_{suffix}.txt")
        self._dialogs = _read_table(folder / f"dialogs_{suffix}.txt")

    def __getitem__(self, key):
        if isinstance(key, int):
            return self._strings[str(key)]
        return self._dialogs[key]

    def line(self, key, index=0):
        """One line of a text that holds line breaks (labels show a line each)."""
        return self[key].split("\n")[index]
