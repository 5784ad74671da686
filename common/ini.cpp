/*
 * Reads and writes INI keys in GBK files. parse splits the bytes into lines; each line keeps its
 * byte offsets and, once decoded, whether it is a section header or a key, with its trimmed name
 * and value. Names match case-insensitively, and the first match wins. writeText edits the
 * original bytes around those offsets, so the other lines and their breaks come through as they
 * were, and it saves through QSaveFile.
 */
#include "common/ini.h"

#include "common/gbk.h"
#include "common/programfolder.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace ini
{
namespace
{

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView trimmed(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && (isBlank(s[e - 1]) || s[e - 1] == u'\r'))
        --e;
    return s.mid(b, e - b);
}

struct Line {
    qsizetype begin = 0;      // byte offset of the line
    qsizetype contentEnd = 0; // before the CR LF / LF
    qsizetype end = 0;        // after the line break
    enum Kind { Other, Section, Key } kind = Other;
    QString name;  // section or key name, trimmed
    QString value; // key value, trimmed and unquoted
};

std::vector<Line> parse(const QByteArray &bytes)
{
    std::vector<Line> lines;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        Line l;
        l.begin = pos;
        qsizetype nl = bytes.indexOf('\n', pos);
        l.end = nl < 0 ? bytes.size() : nl + 1;
        l.contentEnd = nl < 0 ? bytes.size() : nl;
        // A CR counts only directly before the LF or at the end of the file; contentEnd excludes
        // it, while end covers the whole break.
        if (l.contentEnd > l.begin && bytes[l.contentEnd - 1] == '\r')
            --l.contentEnd;
        pos = l.end;

        const QString text = gbk::decode(QByteArrayView(bytes).sliced(l.begin, l.contentEnd - l.begin));
        const QStringView t = trimmed(text);
        if (t.startsWith(u'[')) {
            qsizetype close = t.indexOf(u']');
            l.kind = Line::Section;
            // Without a ']', the rest of the line is the name: "[Main" gives "Main".
            l.name = trimmed(t.mid(1, close < 0 ? t.size() - 1 : close - 1)).toString();
        } else if (qsizetype eq = t.indexOf(u'='); eq > 0) {
            l.kind = Line::Key;
            l.name = trimmed(t.first(eq)).toString();
            QStringView v = trimmed(t.sliced(eq + 1));
            // Quotes are stripped only as a pair: "ab" in quotes gives ab, while a value with only
            // an opening quote stays as written.
            if (v.size() >= 2 && v.front() == u'"' && v.back() == u'"')
                v = v.mid(1, v.size() - 2);
            l.value = v.toString();
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// First section with that name: index of its header, and one past its last line.
std::optional<std::pair<size_t, size_t>> findSection(const std::vector<Line> &lines, QStringView section)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Line::Section || !sameName(lines[i].name, section))
            continue;
        size_t end = i + 1;
        // The section runs to the next header or to the end of the file; a second section with the
        // same name is never read.
        while (end < lines.size() && lines[end].kind != Line::Section)
            ++end;
        return std::make_pair(i, end);
    }
    return std::nullopt;
}

std::optional<QString> lookup(const QString &path, QStringView section, QStringView key)
{
    QFile f(path);
    // A missing or unreadable file reads as absent, so readInt gives 0 and readText gives an empty
    // string.
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::vector<Line> lines = parse(f.readAll());
    const auto range = findSection(lines, section);
    if (!range)
        return std::nullopt;
    for (size_t i = range->first + 1; i < range->second; ++i)
        if (lines[i].kind == Line::Key && sameName(lines[i].name, key))
            return lines[i].value;
    return std::nullopt;
}

// A value is one line: a line break in it would plant keys of its own.
QString singleLine(QStringView value)
{
    // Example: "a", LF, "b=1" is stored as "a b=1", not as a second key b.
    QString v = value.toString();
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');
    return v;
}

} // namespace

// Leading blanks and one sign are skipped, and digits are read up to the first non-digit: "
// -12px" gives -12, while "+" or "x" gives 0. Reading stops once the value passes kWideCap.
qint64 leadingWide(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 v = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        v = v * 10 + (text[i].unicode() - u'0');
        if (v > kWideCap)
            break;
    }
    return negative ? -v : v;
}

qint32 leadingInt(QStringView text)
{
    // Values outside the qint32 range are clamped to its ends rather than wrapped.
    return qint32(std::clamp(leadingWide(text), qint64(std::numeric_limits<qint32>::min()),
                             qint64(std::numeric_limits<qint32>::max())));
}

qint32 readInt(const QString &path, QStringView section, QStringView key)
{
    const auto v = lookup(path, section, key);
    return v ? leadingInt(*v) : 0;
}

QString readText(const QString &path, QStringView section, QStringView key, int maxBytes)
{
    const auto v = lookup(path, section, key);
    if (!v)
        return {};
    // Cut to the longest prefix whose GBK form fits maxBytes: with maxBytes 3, "a用用" gives "a用".
    return v->left(gbk::prefixFittingBytes(*v, maxBytes));
}

bool writeText(const QString &path, QStringView section, QStringView key, QStringView value)
{
    QByteArray bytes;
    {
        QFile f(path);
        if (f.exists()) {
            // An existing file that cannot be read is not overwritten.
            if (!f.open(QIODevice::ReadOnly))
                return false;
            bytes = f.readAll();
        }
    }
    const std::vector<Line> lines = parse(bytes);
    // Added lines end in CR LF for a new file, for a file with any CR LF and for a file with no LF
    // at all; otherwise they end in LF.
    const QByteArray eol = (bytes.isEmpty() || bytes.contains("\r\n") || !bytes.contains('\n'))
                               ? QByteArray("\r\n")
                               : QByteArray("\n");
    const QByteArray valueBytes = gbk::encode(singleLine(value));

    QByteArray out;
    if (const auto range = findSection(lines, section)) {
        std::optional<size_t> keyLine;
        // Only the first matching key in the section is replaced; later duplicates stay.
        for (size_t i = range->first + 1; i < range->second && !keyLine; ++i)
            if (lines[i].kind == Line::Key && sameName(lines[i].name, key))
                keyLine = i;
        if (keyLine) {
            const Line &l = lines[*keyLine];
            // The line is rebuilt from its parsed name: writing 7 over "  Speed = 5" gives
            // "Speed=7", and the line break from contentEnd on is kept.
            out = bytes.first(l.begin) + gbk::encode(l.name) + '=' + valueBytes + bytes.sliced(l.contentEnd);
        } else {
            // New key after the section's last non-blank line, so blank lines
            // that separate it from the next section stay where they are.
            size_t last = range->first;
            for (size_t i = range->first + 1; i < range->second; ++i)
                if (!trimmed(gbk::decode(QByteArrayView(bytes).sliced(lines[i].begin,
                                                                      lines[i].contentEnd - lines[i].begin)))
                         .isEmpty())
                    last = i;
            const Line &l = lines[last];
            // Only an LF ends a line: after a lone CR the key would join this line.
            const bool hasBreak = l.end > l.begin && bytes[l.end - 1] == '\n';
            // Example: a file ending in "[A]", CR LF, "x=1" with no final break gets CR LF, then
            // "key=val" and CR LF, after x=1.
            out = bytes.first(l.end) + (hasBreak ? QByteArray() : eol) + gbk::encode(key) + '=' + valueBytes +
                  eol + bytes.sliced(l.end);
        }
    } else {
        out = bytes;
        if (!out.isEmpty() && !out.endsWith('\n'))
            out += eol;
        // With no such section, a new section holding the key is appended, after a line break if
        // the file did not already end in one.
        out += '[' + gbk::encode(section) + ']' + eol + gbk::encode(key) + '=' + valueBytes + eol;
    }

    // Written through a temporary file and renamed, so a crash or a full disk
    // never leaves half a settings file behind.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(out);
    // commit renames the temporary file over the target and returns false if any write failed,
    // leaving the old file as it was.
    return f.commit();
}

} // namespace ini

qint32 ReadIniInt(const QString &section, const QString &key, const QString &file)
{
    return ini::readInt(programfolder::readablePath(file), section, key);
}

QString ReadIniText(const QString &section, const QString &key, const QString &file, int maxBytes)
{
    return ini::readText(programfolder::readablePath(file), section, key, maxBytes);
}

void WriteIniText(const QString &section, const QString &key, const QString &value, const QString &file)
{
    // Nothing is returned; a failed write leaves the file unchanged.
    ini::writeText(programfolder::writablePath(file), section, key, value);
}
