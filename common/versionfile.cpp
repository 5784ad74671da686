/*
 * Reads a version description from an ini-style file through common/ini, cutting each text value
 * to a fixed byte limit that depends on its key. read fills every field of a Description, while
 * readInstalled fills only total, ver and build, the last two with a longer limit. Both take total
 * from readTotal.
 */
#include "common/versionfile.h"

#include "common/ini.h"

namespace versionfile
{
namespace
{

// Lets sections and keys be written as plain Latin-1 literals; the limit goes straight to
// ini::readText.
QString text(const QString &path, const char *section, const char *key, int maxBytes)
{
    return ini::readText(path, QString::fromLatin1(section), QString::fromLatin1(key), maxBytes);
}

} // namespace

qint32 readTotal(const QString &path)
{
    return ini::readInt(path, u"VERSION", u"total");
}

Description read(const QString &path)
{
    Description d;
    d.total = readTotal(path);
    d.ver = text(path, "VERSION", "ver", 19);
    d.build = text(path, "VERSION", "build", 19);
    d.date = text(path, "VERSION", "date", 19);
    // CONTENT line1 to line50 are read in order and the first empty one ends the list: with line1
    // and line2 set, line3 empty and line4 set, changes holds two entries.
    for (int n = 1; n <= kMaxChangeLines; ++n) {
        const QString line = ini::readText(path, u"CONTENT", QStringLiteral("line%1").arg(n), 49);
        if (line.isEmpty())
            break;
        d.changes << line;
    }
    d.address.url = text(path, "ADDRESS", "url", 199);
    d.address.file = text(path, "ADDRESS", "file", 59);
    d.address.folder = text(path, "ADDRESS", "folder", 254);
    d.address.sha256 = text(path, "ADDRESS", "sha256", 199);
    // visible is read as text under a 19-byte limit and then turned into a number by
    // ini::leadingInt.
    d.additional.visible = ini::leadingInt(text(path, "ADDITIONAL", "visible", 19));
    d.additional.caption = text(path, "ADDITIONAL", "caption", 49);
    d.additional.target = text(path, "ADDITIONAL", "target", 199);
    d.additional.url = text(path, "ADDITIONAL", "url", 199);
    d.additional.file = text(path, "ADDITIONAL", "file", 19);
    d.additional.msg = text(path, "ADDITIONAL", "msg", 254);
    return d;
}

Description readInstalled(const QString &path)
{
    Description d;
    d.total = readTotal(path);
    d.ver = text(path, "VERSION", "ver", 39);
    d.build = text(path, "VERSION", "build", 39);
    return d;
}

} // namespace versionfile
