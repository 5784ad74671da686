// Each key of a version description is cut at its own byte limit; a
// double-byte character that would straddle it goes whole.
#include "common/gbk.h"
#include "common/versionfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// n characters of 2 bytes each, then "x": 2n + 1 bytes.
QString longValue(int n)
{
    return QString(n, u'版') + u'x';
}

} // namespace

TEST(VersionFile, EachKeyKeepsItsOwnByteLimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("typeupt.cfg"));
    const QString v = longValue(200); // longer than any limit
    QString text =
        QStringLiteral(
            "[VERSION]\r\ntotal=13 (beta)\r\nver=%1\r\nbuild=%1\r\ndate=%1\r\n"
            "[CONTENT]\r\nline1=%1\r\nline2=%1\r\n"
            "[ADDRESS]\r\nurl=%1\r\nfile=%1\r\nfolder=%1\r\nsha256=%1\r\n"
            "[ADDITIONAL]\r\nvisible=1\r\ncaption=%1\r\ntarget=%1\r\nurl=%1\r\nfile=%1\r\nmsg=%1\r\n")
            .arg(v);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(gbk::encode(text));
    }
    // An odd limit keeps (limit - 1) / 2 characters.
    const auto cut = [](int limit) { return QString(limit / 2, u'版'); };

    const versionfile::Description d = versionfile::read(path);
    EXPECT_EQ(d.total, 13);
    EXPECT_EQ(d.ver, cut(19));
    EXPECT_EQ(d.build, cut(19));
    EXPECT_EQ(d.date, cut(19));
    EXPECT_EQ(d.changes, (QStringList{cut(49), cut(49)}));
    EXPECT_EQ(d.address.url, cut(199));
    EXPECT_EQ(d.address.file, cut(59));
    EXPECT_EQ(d.address.folder, cut(254));
    EXPECT_EQ(d.additional.visible, 1);
    EXPECT_EQ(d.additional.caption, cut(49));
    EXPECT_EQ(d.additional.target, cut(199));
    EXPECT_EQ(d.additional.url, cut(199));
    EXPECT_EQ(d.additional.file, cut(19));
    EXPECT_EQ(d.additional.msg, cut(254));

    // The installed description: ver and build at 39 bytes, nothing else.
    const versionfile::Description installed = versionfile::readInstalled(path);
    EXPECT_EQ(installed.total, 13);
    EXPECT_EQ(installed.ver, cut(39));
    EXPECT_EQ(installed.build, cut(39));
    EXPECT_TRUE(installed.address.url.isEmpty());
    EXPECT_TRUE(installed.changes.isEmpty());

    EXPECT_EQ(versionfile::readTotal(path), 13);
    EXPECT_EQ(versionfile::readTotal(dir.filePath(QStringLiteral("missing.cfg"))), 0);
}
