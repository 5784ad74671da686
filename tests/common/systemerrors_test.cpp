#include "common/systemerrors.h"
#include "support/qtprint.h"

#include <QDir>
#include <QFile>
#include <QMetaEnum>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

bool isChineseSentence(const QString &text)
{
    return text.endsWith(u("。")) &&
           std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4e00; });
}

// Every kind the enumeration knows, now and in a later Qt, has a Chinese
// sentence of its own: a kind left to the fallback would share its text.
template <class Enum> void expectEachKindDescribed(QString (*describe)(Enum))
{
    const QMetaEnum kinds = QMetaEnum::fromType<Enum>();
    QSet<QString> seen;
    for (int i = 0; i < kinds.keyCount(); ++i) {
        const QString text = describe(Enum(kinds.value(i)));
        EXPECT_TRUE(isChineseSentence(text)) << kinds.key(i) << ": " << text.toStdString();
        EXPECT_FALSE(seen.contains(text)) << kinds.key(i) << " shares its text: " << text.toStdString();
        seen.insert(text);
    }
}

TEST(SystemErrors, EverySocketAndProcessErrorHasItsOwnChineseText)
{
    expectEachKindDescribed(&systemerrors::socketText);
    expectEachKindDescribed(&systemerrors::processText);
}

// Real failures of the file system, as the paper dialog and the export meet them.
TEST(SystemErrors, FileFailuresAreDescribedByTheirCause)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile plain(dir.filePath("plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const struct {
        QString path;
        QIODevice::OpenMode mode;
        const char *text;
    } cases[] = {
        {dir.filePath("missing.txt"), QIODevice::ReadOnly, "文件或其所在的文件夹不存在。"},
        {dir.filePath("no/such/folder/r.csv"), QIODevice::WriteOnly, "文件或其所在的文件夹不存在。"},
        {dir.path(), QIODevice::ReadOnly, "这是一个文件夹，不是文件。"},
        {dir.filePath("plain.txt/r.csv"), QIODevice::WriteOnly, "路径中有一部分不是文件夹。"},
        {dir.filePath(QString(300, u'长')), QIODevice::WriteOnly, "文件名太长。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QFile f(c.path);
        ASSERT_FALSE(f.open(c.mode));
        EXPECT_EQ(systemerrors::fileText(f), u(c.text)) << f.errorString().toStdString();
    }
}

} // namespace
