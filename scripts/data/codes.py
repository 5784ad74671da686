"""The two code lists behind the F12 code hint: winpy.db (pinyin), winwb.db (wubi 86).

Both have one line per character: the character, then the text the hint shows,
with nothing between them (the program shows the rest of the line as stored).
"""

import bz2
import sqlite3
import unicodedata

from common import UNIHAN_READINGS, WUBI_TABLE, BuildError, write_gbk_lines

# Combining marks left after NFD; the numbers are the tones they stand for.
TONE_MARKS = {"\u0304": 1, "\u0301": 2, "\u030c": 3, "\u0300": 4}
UMLAUT = "\u0308"


# ---------------------------------------------------------------- pinyin

def read_unihan_readings(path=UNIHAN_READINGS):
    """kMandarin (first value only) and kTGHZ2013 readings per character.

    kMandarin's first value is the usual reading in mainland use; a second
    value, when present, is the Taiwan reading, which a mainland pinyin input
    method does not expect, so it is left out. kTGHZ2013 lists every reading of
    the 2013 standard dictionary, which is where the polyphones come from.
    """
    mandarin, tghz = {}, {}
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            if field == "kMandarin":
                mandarin[chr(int(code[2:], 16))] = value.split()[0]
            elif field == "kTGHZ2013":
                # "131.140:háng 136.100:héng" or "223.010,223.020:liǎo":
                # page positions, a colon, then comma-separated readings.
                readings = []
                for entry in value.split():
                    readings.extend(entry.split(":", 1)[1].split(","))
                tghz[chr(int(code[2:], 16))] = readings
    return mandarin, tghz


def toneless(reading):
    """What a pinyin input method user types: nǚ -> nv, xíng -> xing, ê -> e."""
    out = []
    for ch in unicodedata.normalize("NFD", reading):
        if ch == UMLAUT:
            out[-1] = "v"  # ü is typed as v
        elif unicodedata.combining(ch):
            continue
        else:
            out.append(ch)
    text = "".join(out)
    if not text.isascii() or not text.isalpha():
        raise BuildError(f"unexpected pinyin reading {reading!r}")
    return text


def shown_with_tone(reading):
    """The tone-marked reading if GBK can hold it, else the letters and a tone digit.

    GBK has the tone-marked vowels, ü and ê, but not ḿ, ǹ or a toned ê (呣, 嗯,
    欸); those few are shown as m2, ng4, ê1 so the line stays encodable.
    """
    try:
        reading.encode("gbk")
        return reading
    except UnicodeEncodeError:
        pass
    decomposed = unicodedata.normalize("NFD", reading)
    tone = next((TONE_MARKS[c] for c in decomposed if c in TONE_MARKS), "")
    letters = unicodedata.normalize("NFC", "".join(c for c in decomposed if c not in TONE_MARKS))
    try:
        letters.encode("gbk")
    except UnicodeEncodeError:
        letters = toneless(reading)
    return f"{letters}{tone}"


def unique(items):
    seen, out = set(), []
    for item in items:
        if item not in seen:
            seen.add(item)
            out.append(item)
    return out


def pinyin_line(ch, mandarin, tghz):
    """A line such as 行xing hang heng (xíng háng héng): typed forms, then tones."""
    readings = unique([mandarin[ch]] + tghz.get(ch, []))
    typed = unique(toneless(r) for r in readings)
    toned = unique(shown_with_tone(r) for r in readings)
    return f"{ch}{' '.join(typed)} ({' '.join(toned)})"


def build_pinyin(path, chars):
    """Write winpy.db; returns (lines written, characters without a reading)."""
    mandarin, tghz = read_unihan_readings()
    lines, missing = [], []
    for ch in chars:
        if ch in mandarin:
            lines.append(pinyin_line(ch, mandarin, tghz))
        else:
            missing.append(ch)
    write_gbk_lines(path, lines)
    return len(lines), missing


# ---------------------------------------------------------------- wubi 86

# The table gives some radicals this placeholder instead of a real full code.
PLACEHOLDER = "zzpp"


def read_wubi(path=WUBI_TABLE):
    """Full codes (goucima) and all single-character codes (phrases) per character."""
    # Read-only URI: the table lives in /usr/share and must never be touched.
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        full = dict(db.execute("SELECT zi, goucima FROM goucima"))
        codes = {}
        for keys, phrase in db.execute(
                "SELECT tabkeys, phrase FROM phrases WHERE length(phrase) = 1 ORDER BY id"):
            if keys != PLACEHOLDER:
                codes.setdefault(phrase, []).append(keys)
    finally:
        db.close()
    return full, codes


def wubi_codes(ch, full, codes):
    """Full code first, then the shorter codes that bring up the character alone.

    Short codes are prefixes of the full code (二级/三级简码), plus the 25
    one-key codes (一级简码), which for 我 (q), 的 (r) and a few others are
    not prefixes. Any other code that is not a prefix is left out: it is not
    part of the standard short codes a learner is taught.
    Returns None when the table does not know the character.
    """
    own = codes.get(ch, [])
    whole = full.get(ch)
    if whole is None or whole == PLACEHOLDER:
        # Radicals such as 亻 only have their real code among the phrases.
        if not own:
            return None
        whole = max(own, key=len)  # max keeps the first of equal length
    shorter = [k for k in own
               if len(k) < len(whole) and (whole.startswith(k) or len(k) == 1)]
    shorter = sorted(unique(shorter), key=len, reverse=True)
    return [whole] + shorter


def build_wubi(path, chars):
    """Write winwb.db; returns (lines written, characters the table lacks)."""
    full, codes = read_wubi()
    lines, missing = [], []
    for ch in chars:
        found = wubi_codes(ch, full, codes)
        if found:
            lines.append(ch + " ".join(found))
        else:
            missing.append(ch)
    write_gbk_lines(path, lines)
    return len(lines), missing
