/*
 * Tests the GBK profile-file reader and writer. The Ini fixture writes raw bytes to a file in a
 * fresh temporary folder, calls readText, readInt or writeText on it, and then compares the exact
 * bytes or values. The tests pin case-insensitive and trimmed names, the first-match rule,
 * byte-length cuts, in-place updates that keep every other byte and the line-end style, and the
 * program-folder wrappers. leadingInt, the integer rule behind readInt, is tested on its own.
 */
#include "common/gbk.h"
#include "common/ini.h"
#include "common/programfolder.h"
#include "support/qtprint.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

class Ini : public ::testing::Test
{
  protected:
    QTemporaryDir dir;
    // Every helper defaults to the same file name, so put, get and the ini calls all act on one
    // file unless another name is given.
    QString path(const QString &name = QStringLiteral("t.cfg")) const { return dir.filePath(name); }

    void put(const QByteArray &bytes, const QString &name = QStringLiteral("t.cfg")) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray get(const QString &name = QStringLiteral("t.cfg")) const
    {
        QFile f(path(name));
        // An unreadable file returns a marker instead of empty bytes, so a missing file can't pass
        // as a file that was emptied.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST_F(Ini, ReadsValuesByTheProfileRules)
{
    // GBK file with odd lines: blanks around names, no '=', duplicates, a
    // repeated section, quotes, and bytes that are not valid GBK.
    put("; comment\r\n"
        "[OPTION]\r\n"
        "  FileStart = 1 \r\n"
        "textsize=21.75\r\n"
        "font1=\xCB\xCE\xCC\xE5\r\n" // 宋体
        "noequals\r\n"
        "empty=\r\n"
        "neg=-12abc\r\n"
        "plus=+7\r\n"
        "huge=99999999999\r\n"
        "quoted=\" spaced \"\r\n"
        "dup=first\r\n"
        "dup=second\r\n"
        "bad=\xFF\x81 z\r\n"
        "[ other ]\r\n"
        "dup=elsewhere\r\n"
        "[option]\r\n"
        "late=ignored\r\n"
        "[\xD3\xC3\xBB\xA7]\r\n" // [用户]
        "\xBC\xFC=\xD6\xB5");    // 键=值, no final line break

    const struct {
        const char *section, *key, *text;
        qint32 number;
    } cases[] = {
        {"option", "filestart", "1", 1},
        {"OPTION", "TEXTSIZE", "21.75", 21},
        {"OPTION", "font1", "宋体", 0},
        {"OPTION", "noequals", "", 0},
        {"OPTION", "empty", "", 0},
        {"OPTION", "neg", "-12abc", -12},
        {"OPTION", "plus", "+7", 7},
        {"OPTION", "huge", "99999999999", 2147483647},
        {"OPTION", "quoted", " spaced ", 0},
        {"OPTION", "dup", "first", 0},
        {"OPTION", "bad", "\xEF\xBF\xBD\xEF\xBF\xBD z", 0},
        {"OTHER", "dup", "elsewhere", 0},
        {"OPTION", "late", "", 0}, // only the first section of a name is read
        {"OPTION", "missing", "", 0},
        {"NOSECTION", "dup", "", 0},
        {"用户", "键", "值", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini::readText(path(), u(c.section), u(c.key)), u(c.text));
        EXPECT_EQ(ini::readInt(path(), u(c.section), u(c.key)), c.number);
    }
    // A missing file is not an error: text reads as empty and numbers read as 0.
    EXPECT_EQ(ini::readText(path(QStringLiteral("none.cfg")), u"OPTION", u"filestart"), QString());
    EXPECT_EQ(ini::readInt(path(QStringLiteral("none.cfg")), u"OPTION", u"filestart"), 0);
}

TEST_F(Ini, TextIsCutToTheByteLimitWithoutSplittingACharacter)
{
    // The two ASCII letters take 2 bytes and the 99 double-byte characters take 198, so the value
    // is 200 bytes.
    const QString value = u("ab") + QString(99, QChar(u'用')); // 200 bytes
    put("[S]\r\nk=" + gbk::encode(value) + "\r\nascii=" + QByteArray(250, 'x') + "\r\n");
    const QString cut = ini::readText(path(), u"S", u"k");
    // With no limit given, reading stops at 199 bytes. Two letters plus 98 characters make 198
    // bytes, and one more character would reach 200, so 100 characters are kept. With a limit of
    // 5, "ab" plus one character makes 4 bytes, and the next would make 6.
    EXPECT_EQ(cut, value.left(100)); // 198 bytes: the 199th would split a character
    EXPECT_EQ(ini::readText(path(), u"S", u"ascii").size(), 199);
    EXPECT_EQ(ini::readText(path(), u"S", u"ascii", 19).size(), 19);
    EXPECT_EQ(ini::readText(path(), u"S", u"ascii", 254).size(), 250);
    EXPECT_EQ(ini::readText(path(), u"S", u"k", 5), u("ab用"));
}

TEST_F(Ini, WritingOneKeyKeepsEveryOtherByte)
{
    // The file mixes a comment, spaces around a key, differently cased names and a blank line
    // between sections. Every case must change only the target line or add one line.
    const QByteArray original = "; keep me\r\n"
                                "[OPTION]\r\n"
                                "Unknown = x \r\n"
                                "FONT1=old\r\n"
                                "\r\n"
                                "[CNT]\r\n"
                                "exam=1\r\n";
    const struct {
        const char *name;
        const char *section, *key, *value;
        QByteArray expected;
    } cases[] = {
        {"replace in place, keeping the file's spelling of the key", "option", "font1", "宋体",
         "; keep me\r\n[OPTION]\r\nUnknown = x \r\nFONT1=\xCB\xCE\xCC\xE5\r\n\r\n[CNT]\r\nexam=1\r\n"},
        {"new key after the section's last line, before the blank line", "OPTION", "space", "0",
         "; keep me\r\n[OPTION]\r\nUnknown = x \r\nFONT1=old\r\nspace=0\r\n\r\n[CNT]\r\nexam=1\r\n"},
        {"new key at the end of the last section", "CNT", "294S", "2",
         "; keep me\r\n[OPTION]\r\nUnknown = x \r\nFONT1=old\r\n\r\n[CNT]\r\nexam=1\r\n294S=2\r\n"},
        {"new section at the end", "IME", "text", "英语(美国)",
         "; keep me\r\n[OPTION]\r\nUnknown = x \r\nFONT1=old\r\n\r\n[CNT]\r\nexam=1\r\n[IME]\r\n"
         "text=\xD3\xA2\xD3\xEF(\xC3\xC0\xB9\xFA)\r\n"},
        {"empty value", "CNT", "exam", "",
         "; keep me\r\n[OPTION]\r\nUnknown = x \r\nFONT1=old\r\n\r\n[CNT]\r\nexam=\r\n"},
        {"a line break in a value cannot plant a key", "CNT", "exam", "1\r\n[OPTION]\r\nfont1=evil",
         "; keep me\r\n[OPTION]\r\nUnknown = x \r\nFONT1=old\r\n\r\n[CNT]\r\nexam=1  [OPTION]  "
         "font1=evil\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the original bytes, so no case sees what an earlier one
        // wrote.
        put(original);
        ASSERT_TRUE(ini::writeText(path(), u(c.section), u(c.key), u(c.value)));
        EXPECT_EQ(get(), c.expected);
        // Reading the key back must give the written value with CR and LF changed to spaces. This
        // ties writeText's escaping to readText.
        EXPECT_EQ(ini::readText(path(), u(c.section), u(c.key)),
                  u(c.value).replace(u'\r', u' ').replace(u'\n', u' '));
    }
}

TEST_F(Ini, WritingCreatesFilesAndKeepsTheirLineEnds)
{
    ASSERT_TRUE(ini::writeText(path(), u"SERVER", u"ip", u"127.0.0.1"));
    // A new file gets CRLF line ends and a final line break.
    EXPECT_EQ(get(), QByteArray("[SERVER]\r\nip=127.0.0.1\r\n"));

    put("[A]\nx=1"); // LF only, no final line break
    ASSERT_TRUE(ini::writeText(path(), u"A", u"y", u"2"));
    // The file's own LF style is used for the added line. The missing final break is added first,
    // so "x=1" and "y=2" stay on separate lines.
    EXPECT_EQ(get(), QByteArray("[A]\nx=1\ny=2\n"));
    ASSERT_TRUE(ini::writeText(path(), u"B", u"z", u"3"));
    EXPECT_EQ(get(), QByteArray("[A]\nx=1\ny=2\n[B]\nz=3\n"));

    // A file cut between the CR and the LF of its last line: the new key still gets a line of its own.
    put("[A]\r\nx=1\r");
    ASSERT_TRUE(ini::writeText(path(), u"A", u"y", u"2"));
    // The stray CR at the end is not counted as a finished line, so a CRLF is added before the new
    // key. readText must still find the key on that new line.
    EXPECT_EQ(get(), QByteArray("[A]\r\nx=1\r\r\ny=2\r\n"));
    EXPECT_EQ(ini::readText(path(), u"A", u"y"), QStringLiteral("2"));

    put("[A]"); // header alone
    // The lower-case section name matches the existing "[A]" header, so the key goes under it and
    // no second section is made.
    ASSERT_TRUE(ini::writeText(path(), u"a", u"k", u"v"));
    EXPECT_EQ(get(), QByteArray("[A]\r\nk=v\r\n"));

    // A folder that doesn't exist makes writeText return false instead of creating the path.
    EXPECT_FALSE(ini::writeText(dir.filePath(QStringLiteral("no/such/dir/x.cfg")), u"A", u"k", u"v"));
}

TEST_F(Ini, ProductOperationsUseTheProgramFolder)
{
    programfolder::setPath(dir.path());
    // The product wrappers take a bare file name and resolve it inside the folder set by
    // programfolder::setPath.
    WriteIniText(u("CNT"), u("294S"), u("3"), u("options.cfg"));
    WriteIniText(u("CNT"), u("294SD"), u("2026-12-12"), u("options.cfg"));
    EXPECT_EQ(ReadIniInt(u("cnt"), u("294s"), u("options.cfg")), 3);
    EXPECT_EQ(ReadIniText(u("CNT"), u("294SD"), u("options.cfg")), u("2026-12-12"));
    EXPECT_EQ(get(QStringLiteral("options.cfg")), QByteArray("[CNT]\r\n294S=3\r\n294SD=2026-12-12\r\n"));
    // Backslashes in the relative path are turned into '/' and joined to the program folder.
    EXPECT_EQ(programfolder::file(u("music\\else\\stop.wav")), dir.path() + u("/music/else/stop.wav"));
    // Clearing the override stops later tests from using this test's temporary folder.
    programfolder::clearOverride();
}

TEST(IniLeadingInt, ReadsTheLeadingDecimalInteger)
{
    const struct {
        const char *text;
        qint32 value;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"42", 42},
        {"  42 ", 42},
        {"-5", -5},
        {"+5x", 5},
        {"- 5", 0},
        {"3.9", 3},
        {"0x10", 0},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999", -2147483647 - 1},
        {"２", 0}, // full-width digits are not digits here
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini::leadingInt(u(c.text)), c.value) << c.text;
}

} // namespace
