"""Helpers shared by the data builders: source checks, GB2312 order, GBK files."""

import os
import shutil

# Every source we read, with the Debian package that ships it, so a missing
# file can be reported as "install X" instead of a bare traceback.
UNIHAN_READINGS = "/usr/share/unicode/Unihan_Readings.txt.bz2"
WUBI_TABLE = "/usr/share/ibus-table/tables/wubi-jidian86.db"
TANG_POEMS = "/usr/share/games/fortunes/tang300"
SONG_POEMS = "/usr/share/games/fortunes/song100"
UNICODE_COPYRIGHT = "/usr/share/doc/unicode-data/copyright"
GPL3_TEXT = "/usr/share/common-licenses/GPL-3"

SOURCE_FILES = [
    (UNIHAN_READINGS, "unicode-data"),
    (WUBI_TABLE, "ibus-table-wubi"),
    (TANG_POEMS, "fortunes-zh"),
    (SONG_POEMS, "fortunes-zh"),
    (UNICODE_COPYRIGHT, "unicode-data"),
    (GPL3_TEXT, "base-files"),
]
SOURCE_TOOLS = [
    ("sox", "sox"),
    ("abc2midi", "abcmidi"),
]


class BuildError(Exception):
    """A failure with a message meant for the person running the build."""


def check_sources():
    """Fail before writing anything when a source package is not installed."""
    problems, packages = [], set()
    for path, package in SOURCE_FILES:
        if not os.path.isfile(path):
            problems.append(f"missing {path}: install the Debian package '{package}'")
            packages.add(package)
    for tool, package in SOURCE_TOOLS:
        if shutil.which(tool) is None:
            problems.append(f"missing program '{tool}': install the Debian package '{package}'")
            packages.add(package)
    if problems:
        problems.append("(sudo apt-get install " + " ".join(sorted(packages)) + ")")
        raise BuildError("\n".join(problems))


def gb2312_hanzi():
    """The 6763 GB2312 hanzi in code order (rows 16-87, i.e. lead bytes B0-F7).

    Row 55 ends at D7F9, so some byte pairs do not decode; they are skipped.
    """
    chars = []
    for lead in range(0xB0, 0xF8):
        for trail in range(0xA1, 0xFF):
            try:
                chars.append(bytes([lead, trail]).decode("gb2312"))
            except UnicodeDecodeError:
                pass
    return chars


def gbk_key(ch):
    """Sort key that puts characters in GBK byte order (GB2312 order included)."""
    return ch.encode("gbk")


def is_hanzi(ch):
    """CJK unified ideographs, the only characters the code lists describe."""
    return "\u4e00" <= ch <= "\u9fff" or "\u3400" <= ch <= "\u4dbf"


def write_gbk_lines(path, lines):
    """Write lines as GBK with CR LF endings, the form the program reads.

    Written to a temporary name first so an interrupted build never leaves a
    half file behind that a later run would take as done.
    """
    data = "".join(line + "\r\n" for line in lines).encode("gbk")
    write_bytes(path, data)


def write_bytes(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)
