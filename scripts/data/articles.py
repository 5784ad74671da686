"""Practice articles for Files/: our own texts plus Tang and Song poems;
and the sample exam papers for exam/.

An article is a list of lines; the program joins them, so its length is the
number of characters without line ends, and it must lie in 300..3000.
"""

import glob
import os
import re

from common import BuildError, write_gbk_lines

MIN_CHARS, MAX_CHARS = 300, 3000
# Poems are grouped to about a page of practice: long enough for a timed test,
# short enough to finish in one sitting.
POEM_TARGET_MIN, POEM_TARGET_MAX = 800, 1500
POEM_ARTICLES_EACH = 6

ANSI_COLOUR = re.compile(r"\x1b\[[0-9;]*m")
# Fixes for the fortune files: a katakana middle dot and a few ASCII
# punctuation marks slipped into the Chinese titles.
REPLACE = str.maketrans({"・": "·", ",": "，", ".": "。"})


def length(lines):
    return sum(len(line) for line in lines)


def check_length(name, lines):
    n = length(lines)
    if not MIN_CHARS <= n <= MAX_CHARS:
        raise BuildError(f"article {name}: {n} characters, must be {MIN_CHARS}..{MAX_CHARS}")


def read_own_articles(folder, at_least=4):
    """data/articles/*.txt: UTF-8, one paragraph a line; blank lines are dropped."""
    articles = []
    for path in sorted(glob.glob(os.path.join(folder, "*.txt"))):
        name = os.path.splitext(os.path.basename(path))[0]
        with open(path, encoding="utf-8") as f:
            lines = [line.strip() for line in f if line.strip()]
        for line in lines:
            try:
                line.encode("gbk")
            except UnicodeEncodeError as e:
                raise BuildError(f"{path}: {line[e.start]!r} is not in GBK; please rephrase") from e
        check_length(name, lines)
        articles.append((name, lines))
    if len(articles) < at_least:
        raise BuildError(f"{folder}: expected at least {at_least} articles, found {len(articles)}")
    return articles


def build_exam_papers(exam_dir, own_dir):
    """Write the sample papers of own_dir to exam_dir as GBK, where the
    server's paper dialog browses first.

    The dialog drops half-width commas and quotes and the confirm keeps
    only double-byte characters, so a paper holds no ASCII at all: what is
    in the file is what the candidates type. Returns (summary rows, all text).
    """
    rows, text = [], []
    for name, lines in read_own_articles(own_dir, at_least=2):
        for line in lines:
            ascii_chars = sorted({ch for ch in line if ord(ch) < 0x80})
            if ascii_chars:
                raise BuildError(f"exam paper {name}: ASCII {''.join(ascii_chars)!r}; "
                                 "use the full-width forms")
        write_gbk_lines(os.path.join(exam_dir, name + ".txt"), lines)
        rows.append((name + ".txt", length(lines)))
        text.extend(lines)
    return rows, "".join(text)


def read_poems(path):
    """Poems of a fortune file as lists of lines: title, author, verses.

    Returns (poems, dropped) where dropped names the poems left out because
    a character cannot be written in GBK (a practice text with a hole in it
    would teach nothing).
    """
    with open(path, encoding="utf-8") as f:
        text = ANSI_COLOUR.sub("", f.read())
    poems, dropped = [], []
    for entry in re.split(r"^%\n", text, flags=re.MULTILINE):
        lines = []
        for raw in entry.splitlines():
            line = raw.strip(" \t\u3000").translate(REPLACE)
            if not line:
                continue
            if line.startswith(("题目:", "题目：")):
                line = line[3:]
            elif line.startswith(("作者:", "作者：")):
                # Drop the life dates and notes after the name: "柳开（946－999）".
                line = "作者：" + line[3:].split("（")[0]
            lines.append(line)
        if not lines:
            continue
        try:
            "".join(lines).encode("gbk")
        except UnicodeEncodeError:
            dropped.append(lines[0])
            continue
        poems.append(lines)
    return poems, dropped


def group_poems(poems, count):
    """Consecutive poems joined into at most `count` articles of fitting length."""
    articles, current = [], []
    for poem in poems:
        if len(articles) == count:
            break
        if current and (length(current) + length(poem) > MAX_CHARS
                        or (length(current) >= POEM_TARGET_MIN
                            and length(current) + length(poem) > POEM_TARGET_MAX)):
            articles.append(current)
            current = []
        current = current + poem
    if current and len(articles) < count and length(current) >= MIN_CHARS:
        articles.append(current)
    return articles


def build_articles(files_dir, own_dir, poem_sources):
    """Write every article to files_dir as GBK.

    poem_sources: [(fortune file, article name stem), ...].
    Returns (summary rows (file name, characters), titles of the poems
    left out, all text).
    """
    articles = read_own_articles(own_dir)
    dropped = []
    for path, stem in poem_sources:
        poems, lost = read_poems(path)
        dropped += lost
        groups = group_poems(poems, POEM_ARTICLES_EACH)
        if len(groups) < 2:
            raise BuildError(f"{path}: only {len(groups)} articles of poems")
        for i, lines in enumerate(groups):
            # Digits, not 一二三: the chooser lists names in code order, and
            # （一）（三）（二） would come out of sequence.
            articles.append((f"{stem}（{i + 1}）", lines))

    rows, text = [], []
    for name, lines in articles:
        check_length(name, lines)
        write_gbk_lines(os.path.join(files_dir, name + ".txt"), lines)
        rows.append((name + ".txt", length(lines)))
        text.extend(lines)
    return rows, dropped, "".join(text)
