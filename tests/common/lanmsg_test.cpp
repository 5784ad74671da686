/*
 * Tests the text side of lanmsg: building messages as "#"-delimited QStrings, reading fields back,
 * the login greeting, splitting, and cutting a paper into pieces that end in "$#". Built texts are
 * compared with exact wire texts before GBK encoding. The round trip strips the framing with split
 * and hands the inner fields to the *FromFields readers. Paper tests join a header and the
 * cutPaper pieces into one buffer and expect readPaper to recover the minutes, the six words and
 * the text.
 */
#include "common/gbk.h"
#include "common/lanmsg.h"
#include "support/qtprint.h"

#include <gtest/gtest.h>

namespace
{

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Positional order is lock, sel, pause, start, backspace, checkcode, as the readPaper checks below
// confirm. PAPER sends all six words; LOGINOK sends only the last five.
const lanmsg::PaperWords kSelAndPause{u("NOLOCK"),    u("ALLOWSEL"),       u("NOPAUSE"),
                                      u("FROMSTART"), u("ALLOWBACKSPACE"), u("ALLOWCHECKCODE")};

TEST(LanMessages, BuildExactWireTexts)
{
    // Empty words still take their slots. LOGINOK with none gives five empty fields after the
    // greeting ("######"), and a PAPER header gives six ("#######"). Minutes are written as given,
    // including 0 and -1.
    const struct {
        QString built;
        const char *wire;
    } cases[] = {
        {lanmsg::build(lanmsg::Login{u("A01"), u("考生甲"), u("10.1"), {}}), "#LOGIN#A01#考生甲#10.1##"},
        {lanmsg::buildGetPaper(), "#GETPAPER#1#"},
        {lanmsg::buildContinue(), "#CONTINUE#"},
        {lanmsg::build(lanmsg::Score{u("试卷"), u("A01"), u("考生甲"), u("3分25秒"), u("120"), u("3"),
                                     u("97%"), u("35"), u("85.5")}),
         "#SCORE#试卷#A01#考生甲#3分25秒#120#3#97%#35#85.5#"},
        {lanmsg::build(lanmsg::Quit{u("A01")}), "#QUIT#A01#"},
        {lanmsg::build(lanmsg::LoginOk{u("10.1"), u("登录成功"), kSelAndPause}),
         "#LOGINOK#10.1#登录成功#ALLOWSEL#NOPAUSE#FROMSTART#ALLOWBACKSPACE#ALLOWCHECKCODE#"},
        {lanmsg::build(lanmsg::LoginOk{u("10.1"), u("登录成功"), {}}), "#LOGINOK#10.1#登录成功######"},
        {lanmsg::buildPaperHeader(10, kSelAndPause),
         "#PAPER#10#NOLOCK#ALLOWSEL#NOPAUSE#FROMSTART#ALLOWBACKSPACE#ALLOWCHECKCODE#"},
        {lanmsg::buildPaperHeader(0, {}), "#PAPER#0#######"},
        {lanmsg::buildPaperHeader(-1, {}), "#PAPER#-1#######"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.built, u(c.wire));
    // On the wire it is GBK.
    EXPECT_EQ(gbk::encode(lanmsg::build(lanmsg::Quit{u("用")})), QByteArray("#QUIT#\xD3\xC3#"));
}

// What one end builds the other reads back field for field.
TEST(LanMessages, TypedMessagesSurviveTheRoundTrip)
{
    const lanmsg::Login login{u("A01"), u("考生甲"), u("10.1"), u("")};
    // split("#QUIT#A01#") gives "", "QUIT", "A01", ""; mid(2, 4 - 3) drops the leading empty, the
    // keyword and the trailing empty, leaving {"A01"}, the way the framer hands fields over.
    const auto fields = [](const QString &wire) {
        return lanmsg::split(wire).mid(2, lanmsg::split(wire).size() - 3);
    };
    const lanmsg::Login l = lanmsg::loginFromFields(fields(lanmsg::build(login)));
    EXPECT_EQ(QStringList({l.admission, l.name, l.clientVersion, l.reserved}),
              QStringList({login.admission, login.name, login.clientVersion, login.reserved}));

    const lanmsg::Score score{u("试卷"), u("A01"), u("考生甲"), u("3分25秒"), u("120"),
                              u("3"),    u("97%"), u("35"),     u("85.5")};
    const lanmsg::Score s = lanmsg::scoreFromFields(fields(lanmsg::build(score)));
    EXPECT_EQ(QStringList({s.testKind, s.admission, s.name, s.elapsed, s.right, s.wrong, s.accuracy, s.speed,
                           s.score}),
              QStringList({score.testKind, score.admission, score.name, score.elapsed, score.right,
                           score.wrong, score.accuracy, score.speed, score.score}));
    EXPECT_EQ(lanmsg::quitFromFields(fields(lanmsg::build(lanmsg::Quit{u("B7")}))).admission, u("B7"));
    // Fields the framer did not deliver read empty.
    EXPECT_EQ(lanmsg::scoreFromFields({u("自选")}).score, QString());

    const lanmsg::LoginOk ok =
        lanmsg::readLoginOk(lanmsg::build(lanmsg::LoginOk{u("10.1"), u("登录成功"), kSelAndPause}));
    EXPECT_EQ(ok.serverVersion, u("10.1"));
    EXPECT_EQ(ok.greeting, u("登录成功"));
    // LOGINOK carries no lock word, so lock reads empty even though kSelAndPause has one.
    EXPECT_EQ(ok.words.lock, QString());
    EXPECT_EQ(
        QStringList({ok.words.sel, ok.words.pause, ok.words.start, ok.words.backspace, ok.words.checkcode}),
        QStringList({kSelAndPause.sel, kSelAndPause.pause, kSelAndPause.start, kSelAndPause.backspace,
                     kSelAndPause.checkcode}));
}

TEST(LanMessages, GreetingComparesVersionsAsNumbers)
{
    // Expected greetings show versions compared by value. "10.10" passes against "10.1", "11beta"
    // passes on its leading 11, and an empty or non-numeric version counts as too low.
    const struct {
        const char *client, *server, *greeting;
    } cases[] = {
        {"10.1", "10.1", "登录成功"},   {"10.2", "10.1", "登录成功"},   {"9.5", "10.1", "版本低，请升级"},
        {"10.10", "10.1", "登录成功"},  {"", "10.1", "版本低，请升级"}, {"abc", "10.1", "版本低，请升级"},
        {"11beta", "10.1", "登录成功"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lanmsg::loginGreeting(u(c.client), u(c.server)), u(c.greeting)) << c.client;
}

TEST(LanMessages, SplitKeepsEmptyElementsAtBothEnds)
{
    const QStringList e = lanmsg::split(u("#LOGIN#A01#考生甲#10.1##"));
    // Both empty ends are kept, so index 0 is empty, 1 the keyword, 2 the admission and 3 the
    // name. element returns an empty QString for any index outside the list, negative ones
    // included.
    EXPECT_EQ(e, (QStringList{"", "LOGIN", "A01", u("考生甲"), "10.1", "", ""}));
    EXPECT_EQ(lanmsg::element(e, 3), u("考生甲"));
    EXPECT_EQ(lanmsg::element(e, 40), QString());
    EXPECT_EQ(lanmsg::element(e, -1), QString());
    EXPECT_EQ(lanmsg::split(QString()), QStringList{QString()});
}

TEST(LanMessages, PaperIsCutIntoPiecesOfAtMost300)
{
    // The "$#" terminator is not counted in the 300. Exactly 300 characters stay one piece of 302,
    // while 301 characters become 300 and "乙$#".
    const QString a(300, QChar(u'甲')), b(300, QChar(u'乙')), c(50, QChar(u'丙'));
    const struct {
        QString text;
        QStringList pieces;
    } cases[] = {
        {QString(), {"$#"}},           {u("你好"), {u("你好$#")}}, {a, {a + "$#"}},
        {a + u("乙"), {a, u("乙$#")}}, {a + b, {a, b + "$#"}},     {a + b + c, {a, b, c + "$#"}},
    };
    for (const auto &cs : cases)
        EXPECT_EQ(lanmsg::cutPaper(cs.text), cs.pieces) << cs.text.size();
}

TEST(LanMessages, ReadPaperFromAssembledBuffer)
{
    // 652 characters cut into 300, 300 and 52 plus "$#".
    const QString text = QString(650, QChar(u'字')) + u("，完");
    QString buffer = lanmsg::buildPaperHeader(15, kSelAndPause);
    for (const QString &piece : lanmsg::cutPaper(text))
        buffer += piece;
    const auto paper = lanmsg::readPaper(buffer);
    ASSERT_TRUE(paper.has_value());
    EXPECT_EQ(paper->minutes, u("15"));
    EXPECT_EQ(paper->words.lock, u("NOLOCK"));
    EXPECT_EQ(paper->words.sel, u("ALLOWSEL"));
    EXPECT_EQ(paper->words.pause, u("NOPAUSE"));
    EXPECT_EQ(paper->words.start, u("FROMSTART"));
    EXPECT_EQ(paper->words.backspace, u("ALLOWBACKSPACE"));
    EXPECT_EQ(paper->words.checkcode, u("ALLOWCHECKCODE"));
    EXPECT_EQ(paper->text, text);

    // An empty paper is "not prepared".
    EXPECT_FALSE(lanmsg::readPaper(lanmsg::buildPaperHeader(0, {}) + "$#").has_value());
    // "$" signs in the text are removed.
    const auto dollars = lanmsg::readPaper(u("#PAPER#5#######甲$乙$$#"));
    ASSERT_TRUE(dollars.has_value());
    EXPECT_EQ(dollars->text, u("甲乙"));
    EXPECT_EQ(dollars->minutes, u("5"));
    // A short or garbled buffer reads empty fields, never crashes.
    const auto garbled = lanmsg::readPaper(u("#PAPER#"));
    ASSERT_TRUE(garbled.has_value());
    EXPECT_EQ(garbled->text, QString());
}

} // namespace
