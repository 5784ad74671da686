/*
 * Tests the server's paper settings and port rules: how typed paper text is cleaned, how the time
 * box becomes minutes, how confirm writes svr.cfg and load reads it back, that stored words cannot
 * break the paper header, how a paper file is read, and which ports are accepted at startup and in
 * the dialog. Each Paper test points the program folder at its own temporary directory, so every
 * svr.cfg read or write lands there and starts from defaults.
 */
#include "common/ini.h"
#include "common/lanmsg.h"
#include "common/programfolder.h"
#include "server/core/paperconfig.h"
#include "server/core/portrules.h"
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

class Paper : public ::testing::Test
{
  protected:
    QTemporaryDir dir;
    // The override must be in place before any PaperConfig is built or loaded, since ReadIniText
    // resolves "svr.cfg" against the program folder; TearDown removes it so later tests see the
    // real folder.
    void SetUp() override { programfolder::setPath(dir.path()); }
    void TearDown() override { programfolder::clearOverride(); }
};

// Each case pairs box text with the expected paper: printable ASCII becomes its full-width form,
// including the space becoming an ideographic space; CR, LF and tab are dropped; the emoji goes
// while é stays; text made only of line breaks cleans to nothing.
TEST_F(Paper, CleaningKeepsOnlyDoubleByteFullWidthText)
{
    const struct {
        const char *box, *paper;
    } cases[] = {
        {"Hello, 世界#1$\r\n第二行", "Ｈｅｌｌｏ，　世界＃１＄第二行"},
        {"a\\b\tc\nd😀é", "ａ＼ｂｃｄé"},
        {"\r\n\r\n", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PaperConfig::clean(u(c.box)), u(c.paper)) << c.box;
}

// Leading and trailing blanks are ignored and leading digits are read, so "12abc" gives 12. Halves
// round to even (2.5 to 2, 3.5 to 4) and 7.6 rounds up to 8. Text with no number, or a negative
// one, gives 0, and 99999 is capped at 32767, the qint16 maximum.
TEST_F(Paper, MinutesFromTheTimeBox)
{
    const struct {
        const char *box;
        qint16 minutes;
    } cases[] = {
        {"10", 10},    {" 15 ", 15}, {"2.5", 2}, {"3.5", 4},       {"7.6", 8},
        {"12abc", 12}, {"abc", 0},   {"", 0},    {"99999", 32767}, {"-5", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PaperConfig::parseMinutes(u(c.box)), c.minutes) << c.box;
}

TEST_F(Paper, ConfirmWritesSvrCfgAndReopeningShowsIt)
{
    PaperConfig p;
    p.load();
    // A never-saved config shows 10 minutes, no boxes ticked and whole-time scoring off.
    PaperConfig::DialogState fresh = p.dialogState({});
    EXPECT_EQ(fresh.time, "10");
    for (bool b : fresh.checked)
        EXPECT_FALSE(b);
    EXPECT_FALSE(fresh.wholeTime);
    EXPECT_EQ(p.wholeTimeMinutes(), 0); // off by default

    PaperConfig::DialogState d;
    d.paper = QString(523, QChar(u'字'));
    d.time = " 10";
    d.checked[PaperConfig::Sel] = true;
    d.checked[PaperConfig::Pause] = true;
    d.wholeTime = true;
    // The message counts the 523 characters of the cleaned paper, and " 10" is read as 10 minutes.
    EXPECT_EQ(p.confirm(d), u("试卷已准备， 523字，10分钟"));
    EXPECT_EQ(ReadIniText("OPTION", "sel", "svr.cfg"), "ALLOWSEL");
    EXPECT_EQ(ReadIniText("OPTION", "lock", "svr.cfg"), "NOLOCK");
    EXPECT_EQ(ReadIniText("OPTION", "filestart", "svr.cfg"), "FROMSTART");
    EXPECT_EQ(ReadIniInt("OPTION", "time", "svr.cfg"), 10);

    // A second PaperConfig reads only svr.cfg, so everything it shows came through the file: a
    // ticked Pause box is stored as NOPAUSE, and whole-time scoring takes the paper's 10 minutes.
    PaperConfig restarted;
    restarted.load();
    EXPECT_EQ(restarted.minutes, 10);
    EXPECT_EQ(restarted.words[PaperConfig::Pause], "NOPAUSE");
    EXPECT_EQ(restarted.wholeTimeMinutes(), 10);
    EXPECT_TRUE(restarted.text.isEmpty()); // the paper itself is never stored
    const auto shown = restarted.dialogState({});
    EXPECT_TRUE(shown.checked[PaperConfig::Sel]);
    EXPECT_FALSE(shown.checked[PaperConfig::Lock]);
    EXPECT_TRUE(shown.wholeTime);
    EXPECT_EQ(shown.paper, QString());

    // A paper of only line breaks cleans to empty, so confirm reports the paper as not ready and
    // clears the text it held.
    d.paper = "\r\n";
    EXPECT_EQ(p.confirm(d), u("试卷未准备"));
    EXPECT_TRUE(p.text.isEmpty());
}

// A word edited by hand with "#" or "$" would shift the header's fields or
// end the paper early at the client.
TEST_F(Paper, StoredWordsCannotBreakThePaperHeader)
{
    QFile cfg(dir.filePath(QStringLiteral("svr.cfg")));
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    // The words are written with "#" and "$" inside them and lock is left empty, to see what load
    // keeps.
    cfg.write("[OPTION]\r\ntime=5\r\npause=NO#PAUSE\r\nsel=ALLOW$SEL\r\nlock=\r\n");
    cfg.close();
    PaperConfig p;
    p.load();
    EXPECT_EQ(p.words[PaperConfig::Pause], QStringLiteral("NOPAUSE"));
    EXPECT_EQ(p.words[PaperConfig::Sel], QStringLiteral("ALLOWSEL"));
    // After load strips the separators, a header built from these words has exactly the nine "#"
    // this test expects and no "$".
    const QString header = lanmsg::buildPaperHeader(p.minutes, p.paperWords());
    EXPECT_EQ(header.count(u'#'), 9);
    EXPECT_FALSE(header.contains(u'$'));
}

TEST_F(Paper, BrowseJoinsCommaSeparatedPieces)
{
    QFile f(dir.filePath("exam.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // "春眠" , "不觉晓" \r\n 处处 , 闻啼鸟  (GBK)
    f.write("\"\xB4\xBA\xC3\xDF\" , \"\xB2\xBB\xBE\xF5\xCF\xFE\"\r\n \xB4\xA6\xB4\xA6 "
            ",\xCE\xC5\xCC\xE4\xC4\xF1\r\n");
    f.close();
    QString text;
    // The pieces in the file are quoted or bare, separated by commas, blanks and CR LF; reading
    // joins them into one text with all of these removed. A missing file makes the read return
    // false.
    ASSERT_TRUE(PaperConfig::readPaperFile(f.fileName(), &text));
    EXPECT_EQ(text, u("春眠不觉晓处处闻啼鸟"));
    EXPECT_FALSE(PaperConfig::readPaperFile(dir.filePath("missing.txt"), &text));
}

TEST(PortRules, StartupAndDialogChecks)
{
    const struct {
        const char *stored;
        int port;
        bool writeBack;
    } startup[] = {
        {"", 5000, true},      {"6000", 6000, false}, {"0", 5000, true},       {"99998", 99998, false},
        {"99999", 5000, true}, {"abc", 5000, true},   {"5000.5", 5000, false}, {"-1", 5000, true},
    };
    for (const auto &c : startup) {
        // An empty, zero, out-of-range, non-numeric or negative stored port falls back to 5000 and
        // asks to be written back. 6000 and 99998 are kept as stored, and "5000.5" gives 5000 with
        // no write back.
        const auto r = portrules::startupPort(u(c.stored));
        EXPECT_EQ(r.port, c.port) << c.stored;
        EXPECT_EQ(r.writeBack, c.writeBack) << c.stored;
    }
    const struct {
        const char *text;
        bool ok;
    } dialog[] = {{"5000", true}, {"99999", true},   {"0", false},
                  {"", false},    {"123456", false}, {"00000", false}};
    // The dialog takes up to five digits that are not all zero, so "00000", "0", empty text and
    // six digits are refused.
    for (const auto &c : dialog)
        EXPECT_EQ(portrules::dialogAccepts(u(c.text)), c.ok) << c.text;
    EXPECT_FALSE(portrules::isTcpPort(70000));
    EXPECT_TRUE(portrules::isTcpPort(65535));
}

} // namespace
