// The server's windows on the real score table, paper and service, with real
// sockets on 127.0.0.1 and real files in a temporary program folder.
#include "support/fakeprompts.h"
#include "support/freeport.h"
#include "support/pump.h"
#include "support/qtprint.h"

#include "common/gbk.h"
#include "common/ini.h"
#include "common/lanmsg.h"
#include "common/programfolder.h"
#include "common/ui/widgetprompts.h"
#include "server/app/windows/frmPaper.h"
#include "server/app/windows/frmPort.h"
#include "server/app/windows/frmServer.h"
#include "server/core/examhost.h"
#include "server/core/examservice.h"
#include "server/core/paperconfig.h"
#include "server/core/resultsjournal.h"
#include "server/core/scoreexport.h"
#include "server/core/scoretable.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace
{

using Icon = desktop::Icon;
using Answer = desktop::Answer;

// Drives the server's main window, port dialog and paper dialog through their named controls, with
// FakePrompts answering every box and programfolder pointed at a temporary folder, so svr.cfg,
// journals and exports land there. The ServerWindow fixture sets that folder before each test, and
// open() writes the stored port before building frmServer, because the window reads it at
// start-up. Modal dialogs are handled by onModal, which must be armed before the click that calls
// exec(). The Export fixture adds one scored row for the export tests. The last two tests check
// the file dialog's Chinese texts outside any fixture.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Runs fn on the dialog once it is the active modal window, then closes it if
// fn left it open, so a failing check never leaves the test inside exec().
template <class Dialog> void onModal(std::function<void(Dialog *)> fn, bool *ran)
{
    *ran = false;
    // The timer fires inside the event loop that exec() runs, so it must be started before the
    // click that opens the dialog; 5 ms keeps the wait short.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, fn, ran] {
        // Ticks that find no active modal widget of type Dialog do nothing. The first one that
        // finds it stops the timer and schedules its deletion, so fn runs only once.
        auto *d = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        timer->stop();
        timer->deleteLater();
        *ran = true;
        fn(d);
        // Rejecting a dialog that is still open ends its exec(), so the click that opened it
        // returns even when an assertion inside fn stopped it partway.
        if (d->isVisible())
            d->reject();
    });
    timer->start();
}

// A control by the object name it has had since the first version of the
// windows. Without it no check could go on, so the test program stops.
template <class T> T *child(const QObject *parent, const char *name)
{
    T *c = parent->findChild<T *>(QString::fromLatin1(name));
    if (!c) {
        ADD_FAILURE() << "no control named " << name;
        // ASSERT_* cannot be used in a function that returns a value, so a missing control ends
        // the program here instead of handing back a null pointer to the caller.
        std::abort();
    }
    return c;
}

// The paper dialog's restriction boxes in PaperConfig::Flag order.
const char *const kBoxNames[] = {"chkLock",      "chkSel",       "chkPause", "chkFileStart",
                                 "chkBackSpace", "chkCheckCode", "chkMulti"};

QString cfg()
{
    // svr.cfg in whatever folder programfolder points at, which SetUp sets to the test's temporary
    // folder.
    return programfolder::file(QStringLiteral("svr.cfg"));
}
QString storedPort()
{
    // Section SVR, key port: what the window reads at start-up and each start, and what the port
    // dialog writes.
    return ini::readText(cfg(), u"SVR", u"port");
}
void storePort(const QString &text)
{
    ini::writeText(cfg(), u"SVR", u"port", text);
}

QStringList statuses(const ScoreTable &t)
{
    // Rows in the table's own order, top row first.
    QStringList l;
    for (int r = 0; r < t.count(); ++r)
        l << t.cell(r, ScoreTable::Status);
    return l;
}

QStringList column(const ScoreTable &t, int c)
{
    QStringList l;
    for (int r = 0; r < t.count(); ++r)
        l << t.cell(r, c);
    return l;
}

// Whether a text a user reads is written in Chinese, not in Qt's or the system's English.
bool isChinese(const QString &text)
{
    // A character at or above U+4E00, where the CJK Unified Ideographs begin, counts. One is
    // enough, so mixed text passes, and full-width forms also count.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4e00; });
}

QStringList fileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Files are decoded as GBK and split on CR LF. A missing file gives an empty list, and a file
    // ending in CR LF gives an empty last entry.
    return gbk::decode(f.readAll()).split(QStringLiteral("\r\n"));
}

class ServerWindow : public ::testing::Test
{
  protected:
    // One test's program folder, removed with its files when the fixture is destroyed.
    QTemporaryDir dir;
    FakePrompts prompts;
    // Built by open() rather than SetUp, so a test can store settings before the window reads
    // them.
    std::unique_ptr<frmServer> w;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        programfolder::setPath(dir.path());
    }
    void TearDown() override
    {
        // Destroying the window while the override still holds keeps any file it touches on the
        // way out inside the temporary folder.
        w.reset();
        programfolder::clearOverride();
    }
    QPushButton *button(const char *name) const { return child<QPushButton>(w.get(), name); }
    QLabel *label(const char *name) const { return child<QLabel>(w.get(), name); }
    QTableView *scoreView() const { return child<QTableView>(w.get(), "ListView1"); }
    // The window as a school starts it; port: what svr.cfg holds before.
    void open(const QString &port = {})
    {
        // A null port leaves svr.cfg untouched, which is how the repair test's nullptr case starts
        // with no file at all.
        if (!port.isNull())
            storePort(port);
        w = std::make_unique<frmServer>(&prompts);
        // Every window here reports the workbook tool as missing unless a test swaps the check, so
        // .xls exports take the fallback question.
        w->setWorkbookCheck([] { return false; });
        w->show();
        // Waits until the window is on screen, so widths such as the panels' are read after
        // layout.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    void openListening()
    {
        // A port free at this moment, so the start is expected to succeed; the failure message
        // carries whatever box the start showed.
        open(QString::number(freePort()));
        button("cmdRun")->click();
        ASSERT_TRUE(w->host().service().isListening()) << prompts.lastText().toStdString();
    }
};

// Results a killed run never exported: the window offers them back; what the
// teacher declines is kept under a dated name, and the table starts empty.
TEST_F(ServerWindow, OffersTheResultsOfARunThatWasNeverExported)
{
    // Each round writes a journal as a killed run leaves it, opens the window, and answers the
    // recovery question with resume.
    for (const bool resume : {true, false}) {
        SCOPED_TRACE(resume);
        {
            // A host that logs one candidate and flushes its journal, then is destroyed without
            // any export.
            ExamHost killed;
            ASSERT_TRUE(killed.startJournal(nullptr));
            killed.table().login(QStringLiteral("A01"), u("甲"), u("9:00"), QStringLiteral("10.0.0.1"),
                                 QStringLiteral("NOMULTI"));
            killed.journal().flush();
        }
        prompts.shown.clear();
        prompts.yesNo = {resume};
        open();
        ASSERT_EQ(prompts.asked(), QStringList{u("发现上次未导出的考试成绩，是否恢复？")});
        EXPECT_EQ(w->host().table().count(), resume ? 1 : 0);
        // Declining moves the journal aside under a results-*.journal name, so exactly one such
        // file exists. Resuming leaves none.
        const QStringList kept =
            QDir(dir.path()).entryList({QStringLiteral("results-*.journal")}, QDir::Files);
        EXPECT_EQ(kept.size(), resume ? 0 : 1);
        w.reset();
        // Both the set-aside and the default journal go, so the next round finds only the journal
        // it writes itself.
        for (const QString &k : kept)
            QFile::remove(dir.filePath(k));
        QFile::remove(ResultsJournal::defaultPath());
    }
}

TEST_F(ServerWindow, StartsWithCaptionPanelsAndTableSettings)
{
    open();
    EXPECT_EQ(w->windowTitle(), u("青禾打字通服务端 10.1 (2014.4.14)"));
    EXPECT_EQ(w->statusText(1), u("总人数:0  在线人数:0"));
    EXPECT_EQ(w->statusText(2), u("试卷未准备"));
    EXPECT_EQ(w->statusText(3), u("服务未启动"));
    EXPECT_EQ(w->statusText(4), u("点击各列头可以按该列排序"));
    EXPECT_EQ(button("cmdRun")->text(), u("启动服务"));
    EXPECT_FALSE(w->host().service().isListening()) << "the operator starts the service, not the start-up";
    // Only parseability is checked, because the address shown depends on the machine running the
    // test.
    EXPECT_FALSE(QHostAddress(label("lblIP")->text()).isNull()) << label("lblIP")->text().toStdString();
    EXPECT_TRUE(prompts.shown.isEmpty());

    // Four panels of equal width.
    QList<int> widths;
    // panel1 to panel4 are found by object name; their widths may differ by at most one pixel.
    for (int i = 1; i <= 4; ++i)
        widths << w->findChild<QWidget *>(QStringLiteral("panel%1").arg(i))->width();
    EXPECT_LE(
        *std::max_element(widths.begin(), widths.end()) - *std::min_element(widths.begin(), widths.end()), 1);

    QHeaderView *h = scoreView()->horizontalHeader();
    // The time column is never narrower than its set width, and wide enough for a whole time.
    EXPECT_GE(h->sectionSize(ScoreTable::Time), 1900 / 15);
    // The column may grow past its set width to fit a full date and time in the view's font.
    EXPECT_GE(h->sectionSize(ScoreTable::Time),
              scoreView()->fontMetrics().horizontalAdvance(QStringLiteral("2026/12/12 23:59:59")));
    // Rank must match its set width exactly, unlike Time.
    EXPECT_EQ(h->sectionSize(ScoreTable::Rank), 600 / 15);
    EXPECT_EQ(scoreView()->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Sorting stays off in the view: header clicks reorder the table itself, as the header-click
    // test checks through the table's cells.
    EXPECT_FALSE(scoreView()->isSortingEnabled());
}

TEST_F(ServerWindow, StartUpRepairsAMissingOrAbsurdPort)
{
    // What svr.cfg holds before start-up, what lblPort then shows, and what svr.cfg holds
    // afterwards.
    struct Case {
        const char *stored; // nullptr: no svr.cfg at all
        const char *shown, *after;
    } cases[] = {
        {nullptr, "5000", "5000"}, {"", "5000", "5000"},         {"abc", "5000", "5000"},
        {"0", "5000", "5000"},     {"99999", "5000", "5000"},    {"99998", "99998", "99998"},
        {"6001", "6001", "6001"},  {"6000.5", "6000", "6000.5"},
    };
    // For example, 99999 is replaced by 5000 in both the label and the file, while 99998 is kept.
    // 6000.5 shows as 6000 but stays unchanged in the file.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(no file)");
        // Removed before each case, so the nullptr case starts with no file and no case sees the
        // previous case's repair.
        QFile::remove(cfg());
        open(c.stored ? u(c.stored) : QString());
        EXPECT_EQ(label("lblPort")->text(), u(c.shown));
        EXPECT_EQ(storedPort(), u(c.after));
        w.reset();
    }
    QFile f(cfg());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // After the last case the file exists and holds the SVR section.
    EXPECT_TRUE(f.readAll().contains("[SVR]"));
}

TEST_F(ServerWindow, StartAndStopWithoutCandidatesAskNothing)
{
    const int port = freePort();
    open(QString::number(port));
    button("cmdRun")->click();
    EXPECT_EQ(w->statusText(3), u("服务已启动"));
    EXPECT_EQ(button("cmdRun")->text(), u("停止服务"));
    ASSERT_TRUE(w->host().service().isListening());
    EXPECT_EQ(w->host().service().serverPort(), port);

    button("cmdRun")->click();
    EXPECT_FALSE(w->host().service().isListening());
    EXPECT_EQ(w->statusText(3), u("服务未启动"));
    EXPECT_EQ(button("cmdRun")->text(), u("启动服务"));
    EXPECT_TRUE(prompts.shown.isEmpty());

    // The same port again: a stop really let it go.
    button("cmdRun")->click();
    EXPECT_TRUE(w->host().service().isListening()) << prompts.lastText().toStdString();
}

TEST_F(ServerWindow, StoppingWithACandidateAsksFirstAndMarksRowsDisconnected)
{
    openListening();
    QTcpSocket candidate;
    candidate.connectToHost(QHostAddress::LocalHost, w->host().service().serverPort());
    // Connects first, then sends a GBK-encoded login; the status line waits until the row is
    // counted as online.
    ASSERT_TRUE(pumpUntil([&] { return candidate.state() == QAbstractSocket::ConnectedState; }));
    candidate.write(gbk::encode(lanmsg::build(lanmsg::Login{u("A01"), u("张三"), u("10.1"), {}})));
    ASSERT_TRUE(pumpUntil([&] { return w->statusText(1) == u("总人数:1  在线人数:1"); }))
        << w->statusText(1).toStdString();

    // Answering No must leave the service listening, the button as it was and the row online.
    prompts.yesNo = {false};
    button("cmdRun")->click();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, u("停止服务后将与所有客户端断开连接，确定要继续吗？"));
    EXPECT_EQ(prompts.shown[0].title, u("Zuve"));
    EXPECT_EQ(prompts.shown[0].icon, Icon::Question);
    EXPECT_TRUE(w->host().service().isListening());
    EXPECT_EQ(button("cmdRun")->text(), u("停止服务"));
    EXPECT_EQ(statuses(w->host().table()), QStringList{u("在线")});

    prompts.yesNo = {true};
    button("cmdRun")->click();
    EXPECT_FALSE(w->host().service().isListening());
    EXPECT_EQ(statuses(w->host().table()), QStringList{u("断线")});
    EXPECT_EQ(w->statusText(1), u("总人数:1  在线人数:0"));
    EXPECT_EQ(w->statusText(3), u("服务未启动"));
    EXPECT_EQ(button("cmdRun")->text(), u("启动服务"));
    // The candidate's socket closing shows the stop dropped the connection itself, not only the
    // row's status.
    EXPECT_TRUE(pumpUntil([&] { return candidate.state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(ServerWindow, AStartThatCannotListenShowsThePortMessageAndCanBeRetried)
{
    QTcpServer occupant;
    // Port 0 lets the system pick a free port, which this listener then keeps busy for the whole
    // test.
    ASSERT_TRUE(occupant.listen(QHostAddress::Any, 0));
    const QString busy = QString::number(occupant.serverPort());
    const QString prefix =
        u("端口被占用，请检查本软件是否已经运行。端口如果被其他程序占用，点击“高级”按钮更改端口号。\r\n");

    open(QString::number(freePort()));
    // Written after start-up, as the port dialog or an editor would.
    for (const QString &stored : {u("99999"), u("65536"), u("70000"), u("abc"), QString(), busy}) {
        SCOPED_TRACE(stored.toStdString());
        prompts.shown.clear();
        // Written straight to svr.cfg after start-up, so each click has to take the port from the
        // file rather than from what start-up loaded.
        storePort(stored);
        button("cmdRun")->click();
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(prompts.shown[0].icon, Icon::Error);
        EXPECT_TRUE(prompts.shown[0].text.startsWith(prefix)) << prompts.shown[0].text.toStdString();
        // The prefix ends in CR LF; everything after it is the description of the failure.
        const QString description = prompts.shown[0].text.mid(prefix.size());
        EXPECT_TRUE(isChinese(description))
            << "the system's description follows: " << description.toStdString();
        if (stored == busy) {
            EXPECT_EQ(description, u("该端口已被其他程序占用。"));
        }
        EXPECT_FALSE(w->host().service().isListening());
        EXPECT_TRUE(button("cmdRun")->isEnabled());
        EXPECT_EQ(button("cmdRun")->text(), u("启动服务"));
        EXPECT_EQ(w->statusText(3), u("服务未启动"));
    }

    prompts.shown.clear();
    // After all those failures a good port starts at once, updates lblPort and shows no box.
    const int good = freePort();
    storePort(QString::number(good));
    button("cmdRun")->click();
    EXPECT_TRUE(w->host().service().isListening());
    EXPECT_EQ(label("lblPort")->text(), QString::number(good));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(ServerWindow, PortDialogStoresAcceptedPortsAndKeepsRejectedOnesOpen)
{
    open(u("6002"));
    bool ran = false;
    onModal<frmPort>(
        [&](frmPort *d) {
            QLineEdit *portEdit = child<QLineEdit>(d, "txtPort");
            QPushButton *ok = child<QPushButton>(d, "cmdOK");
            EXPECT_EQ(d->windowTitle(), u("端口号"));
            EXPECT_EQ(portEdit->text(), u("6002"));
            // The stored port comes in selected, so typing replaces it.
            EXPECT_EQ(portEdit->selectedText(), u("6002"));

            // Empty, zero, all-zero and six-digit values are refused. The dialog stays open, a box
            // names the range, the bad text is selected again and svr.cfg keeps 6002.
            for (const char *bad : {"", "0", "00000", "123456"}) {
                SCOPED_TRACE(bad);
                prompts.shown.clear();
                portEdit->setText(u(bad));
                ok->click();
                EXPECT_TRUE(d->isVisible());
                EXPECT_EQ(prompts.lastText(), u("端口范围不符合要求！"));
                EXPECT_EQ(portEdit->selectedText(), u(bad));
                EXPECT_EQ(storedPort(), u("6002"));
            }

            // Only digits get typed in.
            portEdit->clear();
            // The edit drops the letter, dash, space and dot, leaving 99999. The dialog accepts
            // it, although a start with 99999 fails and start-up replaces it with 5000.
            QTest::keyClicks(portEdit, "9a9-9 .99");
            EXPECT_EQ(portEdit->text(), u("99999"));
            prompts.shown.clear();
            ok->click();
            EXPECT_FALSE(d->isVisible());
            EXPECT_EQ(prompts.lastText(), u("设置完成，请尝试启动服务。"));
        },
        &ran);
    button("cmdPort")->click();
    ASSERT_TRUE(ran);
    EXPECT_EQ(storedPort(), u("99999"));
    EXPECT_EQ(label("lblPort")->text(), u("99999"));

    // Closing the dialog without "确定" changes nothing.
    onModal<frmPort>([&](frmPort *d) { child<QLineEdit>(d, "txtPort")->setText(u("7000")); }, &ran);
    button("cmdPort")->click();
    ASSERT_TRUE(ran);
    EXPECT_EQ(storedPort(), u("99999"));
    EXPECT_EQ(label("lblPort")->text(), u("99999"));
}

TEST_F(ServerWindow, PaperDialogConfirmsIntoPanel2AndReopensAsConfirmed)
{
    open();
    bool ran = false;
    onModal<frmPaper>(
        [&](frmPaper *d) {
            EXPECT_EQ(d->windowTitle(), u("试卷"));
            EXPECT_EQ(child<QLineEdit>(d, "txtTime")->text(), u("10"));
            for (int f = 0; f < PaperConfig::FlagCount; ++f)
                EXPECT_FALSE(child<QCheckBox>(d, kBoxNames[f])->isChecked());
            EXPECT_EQ(child<QLabel>(d, "lblSum")->text(), u("字数：0"));
            // Mixed half-width text with a CR LF; the count label follows each edit through
            // countText.
            child<QPlainTextEdit>(d, "txtPaper")->setPlainText(u("Hello, 世界#1$\r\n第二行"));
            EXPECT_EQ(child<QLabel>(d, "lblSum")->text(),
                      PaperConfig::countText(child<QPlainTextEdit>(d, "txtPaper")->toPlainText().size()));
            // The leading space and the non-alphanumeric PIN keys end up dropped, so ' 12' is
            // stored as 12 and 'k#4 2' as k42.
            child<QLineEdit>(d, "txtTime")->setText(u(" 12"));
            EXPECT_TRUE(child<QLineEdit>(d, "txtPin")->text().isEmpty());
            QTest::keyClicks(child<QLineEdit>(d, "txtPin"), "k#4 2");
            child<QCheckBox>(d, "chkMulti")->setChecked(true);
            child<QCheckBox>(d, "chkSel")->setChecked(true);
            EXPECT_EQ(child<QCheckBox>(d, "chkWholeTime")->text(), u("按全程计分"));
            child<QCheckBox>(d, "chkWholeTime")->setChecked(true);
            child<QPushButton>(d, "cmdOK")->click();
        },
        &ran);
    button("cmdPaper")->click();
    ASSERT_TRUE(ran);
    // Confirming turns ASCII letters, digits and punctuation into full-width forms and drops the
    // line break. That leaves 15 characters: five letters, comma, space, 世界, #, 1, $ and 第二行.
    EXPECT_EQ(w->host().paper().text, u("Ｈｅｌｌｏ，　世界＃１＄第二行"));
    EXPECT_EQ(w->statusText(2), u("试卷已准备， 15字，12分钟"));
    EXPECT_EQ(ini::readText(cfg(), u"OPTION", u"multi"), u("ALLOWMULTI"));
    // Boxes are stored as words, so the unchecked chkLock reads NOLOCK and the checked chkMulti
    // reads ALLOWMULTI.
    EXPECT_EQ(ini::readText(cfg(), u"OPTION", u"lock"), u("NOLOCK"));
    EXPECT_EQ(ini::readText(cfg(), u"OPTION", u"time"), u("12"));
    EXPECT_EQ(w->host().paper().wholeTimeMinutes(), 12);
    EXPECT_EQ(ini::readText(cfg(), u"OPTION", u"pin"), u("k42"));
    EXPECT_EQ(w->host().paper().pin, u("k42"));

    // Reopened: the stored paper, time and boxes; cancelling keeps them all.
    onModal<frmPaper>(
        [&](frmPaper *d) {
            EXPECT_EQ(child<QPlainTextEdit>(d, "txtPaper")->toPlainText(),
                      u("Ｈｅｌｌｏ，　世界＃１＄第二行"));
            EXPECT_EQ(child<QLabel>(d, "lblSum")->text(), u("字数：15"));
            EXPECT_EQ(child<QLineEdit>(d, "txtTime")->text(), u("12"));
            EXPECT_EQ(child<QLineEdit>(d, "txtPin")->text(), u("k42"));
            EXPECT_TRUE(child<QCheckBox>(d, "chkMulti")->isChecked());
            EXPECT_TRUE(child<QCheckBox>(d, "chkSel")->isChecked());
            EXPECT_FALSE(child<QCheckBox>(d, "chkLock")->isChecked());
            EXPECT_TRUE(child<QCheckBox>(d, "chkWholeTime")->isChecked());
            // These edits exist only to be thrown away by cmdCancel.
            child<QPlainTextEdit>(d, "txtPaper")->setPlainText(QString());
            child<QCheckBox>(d, "chkMulti")->setChecked(false);
            child<QPushButton>(d, "cmdCancel")->click();
        },
        &ran);
    button("cmdPaper")->click();
    ASSERT_TRUE(ran);
    EXPECT_EQ(w->host().paper().text, u("Ｈｅｌｌｏ，　世界＃１＄第二行"));
    EXPECT_EQ(w->statusText(2), u("试卷已准备， 15字，12分钟"));
    EXPECT_EQ(ini::readText(cfg(), u"OPTION", u"multi"), u("ALLOWMULTI"));

    // Confirming an empty box takes the paper away.
    onModal<frmPaper>(
        [&](frmPaper *d) {
            child<QPlainTextEdit>(d, "txtPaper")->setPlainText(QString());
            child<QPushButton>(d, "cmdOK")->click();
        },
        &ran);
    button("cmdPaper")->click();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(w->host().paper().text.isEmpty());
    EXPECT_EQ(w->statusText(2), u("试卷未准备"));
}

TEST_F(ServerWindow, BrowseFillsThePaperAndAnUnreadableFileLeavesTheDialogUsable)
{
    open();
    QDir(dir.path()).mkdir(QStringLiteral("exam"));
    const QString good = dir.filePath(QStringLiteral("exam/paper.txt"));
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // "春眠不觉晓, "处处闻啼鸟"" CR LF "夜来风雨声" in GBK.
        f.write("\xb4\xba\xc3\xdf\xb2\xbb\xbe\xf5\xcf\xfe, \"\xb4\xa6\xb4\xa6\xce\xc5\xcc\xe4\xc4\xf1\"\r\n"
                "\xd2\xb9\xc0\xb4\xb7\xe7\xd3\xea\xc9\xf9\r\n");
    }
    bool ran = false;
    onModal<frmPaper>(
        [&](frmPaper *d) {
            prompts.openAnswer = good;
            child<QPushButton>(d, "cmdBrowse")->click();
            // Browse starts in the program folder's exam subfolder, with text files offered first.
            EXPECT_EQ(prompts.openFolder, programfolder::file(QStringLiteral("exam")));
            EXPECT_EQ(prompts.openFilters, u("文本文件(*.txt);;所有文件(*.*)"));
            // Reading the GBK file keeps only the Chinese characters, dropping the comma, quotes,
            // space and line breaks, which leaves 15.
            EXPECT_EQ(child<QPlainTextEdit>(d, "txtPaper")->toPlainText(),
                      u("春眠不觉晓处处闻啼鸟夜来风雨声"));
            EXPECT_EQ(child<QLabel>(d, "lblSum")->text(), u("字数：15"));

            // A path that does not exist and a folder each give one error box built by
            // readErrorText, and the paper read earlier stays in place.
            const struct {
                QString path;
                const char *why;
            } bad[] = {
                {dir.filePath(QStringLiteral("exam/missing.txt")), "文件或其所在的文件夹不存在。"},
                {dir.filePath(QStringLiteral("exam")), "这是一个文件夹，不是文件。"},
            };
            for (const auto &b : bad) {
                SCOPED_TRACE(b.path.toStdString());
                prompts.shown.clear();
                prompts.openAnswer = b.path;
                child<QPushButton>(d, "cmdBrowse")->click();
                ASSERT_EQ(prompts.shown.size(), 1);
                EXPECT_EQ(prompts.shown[0].icon, Icon::Error);
                EXPECT_EQ(prompts.shown[0].text, frmPaper::readErrorText(b.path, u(b.why)));
                EXPECT_TRUE(d->isVisible());
                EXPECT_EQ(child<QPlainTextEdit>(d, "txtPaper")->toPlainText(),
                          u("春眠不觉晓处处闻啼鸟夜来风雨声"));
            }

            // Cancelling the file dialog changes nothing.
            prompts.shown.clear();
            // An empty answer stands for a cancelled file dialog.
            prompts.openAnswer.clear();
            child<QPushButton>(d, "cmdBrowse")->click();
            EXPECT_TRUE(prompts.shown.isEmpty());
            EXPECT_EQ(child<QLabel>(d, "lblSum")->text(), u("字数：15"));
            child<QPushButton>(d, "cmdOK")->click();
        },
        &ran);
    button("cmdPaper")->click();
    ASSERT_TRUE(ran);
    // The time was never touched, so the default 10 minutes goes with the 15 characters.
    EXPECT_EQ(w->statusText(2), u("试卷已准备， 15字，10分钟"));
}

TEST_F(ServerWindow, HeaderClicksAndTheRankButtonOrderTheRows)
{
    open();
    ScoreTable &t = w->host().table();
    const QStringList scores = {u("90"), u("85"), u("90"), u("70")};
    // Scores 90, 85, 90 and 70, added in that order with admissions A00 to A03.
    for (int i = 0; i < scores.size(); ++i)
        t.score({u("试卷"), u("A0%1").arg(i), u("考生%1").arg(i), u("5:00"), u("100"), u("0"), u("100%"),
                 u("60"), scores[i]},
                u("2026/12/12 9:00:00"), u("10.0.0.%1").arg(i), u("NOMULTI"));
    // Rows sit newest first: 70, 90, 85, 90.
    ASSERT_EQ(column(t, ScoreTable::Score), (QStringList{u("70"), u("90"), u("85"), u("90")}));

    // The rank button sorts by score, highest first. Ties share a rank and leave a gap after them:
    // the two 90s are both 1 and 85 is 3.
    button("cmdScore")->click();
    EXPECT_EQ(column(t, ScoreTable::Score), (QStringList{u("90"), u("90"), u("85"), u("70")}));
    EXPECT_EQ(column(t, ScoreTable::Rank), (QStringList{u("1"), u("1"), u("3"), u("4")}));

    QHeaderView *h = scoreView()->horizontalHeader();
    // Clicks 5 pixels inside the section's left edge, halfway down the header.
    auto clickHeader = [&](int section) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(section) + 5, h->height() / 2));
    };
    // The first click on Score sorts ascending and the second descending. Ranks move with their
    // rows and are not recomputed.
    clickHeader(ScoreTable::Score);
    EXPECT_EQ(column(t, ScoreTable::Score), (QStringList{u("70"), u("85"), u("90"), u("90")}));
    EXPECT_EQ(column(t, ScoreTable::Rank), (QStringList{u("4"), u("3"), u("1"), u("1")}));
    clickHeader(ScoreTable::Score);
    EXPECT_EQ(column(t, ScoreTable::Rank), (QStringList{u("1"), u("1"), u("3"), u("4")}));

    // A text column sorts as text through the table, not the view.
    clickHeader(ScoreTable::Ip);
    EXPECT_EQ(column(t, ScoreTable::Ip),
              (QStringList{u("10.0.0.0"), u("10.0.0.1"), u("10.0.0.2"), u("10.0.0.3")}));
    // The view's model shows the table's new order, so the sorted rows are what the operator sees.
    EXPECT_EQ(scoreView()->model()->index(0, ScoreTable::Ip).data().toString(), u("10.0.0.0"));
}

TEST_F(ServerWindow, DeleteRemovesTheSelectedRowOrSaysNothingIsSelected)
{
    open();
    // An empty table: the button does nothing at all and shows no box.
    button("cmdDel")->click();
    EXPECT_TRUE(prompts.shown.isEmpty()) << "an empty table: nothing happens";

    ScoreTable &t = w->host().table();
    t.login(u("A01"), u("甲"), u("t"), u("1.1.1.1"), u("NOMULTI"));
    t.login(u("A02"), u("乙"), u("t"), u("1.1.1.2"), u("NOMULTI"));
    t.login(u("A03"), u("丙"), u("t"), u("1.1.1.3"), u("NOMULTI"));
    // With rows but no selection, one error box appears whose text continues after its first line.
    scoreView()->clearSelection();
    button("cmdDel")->click();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].text.startsWith(u("成绩表已空！\r\n")));
    EXPECT_GT(prompts.shown[0].text.size(), u("成绩表已空！\r\n").size());
    EXPECT_EQ(prompts.shown[0].title, u("Quillmoor"));
    EXPECT_EQ(prompts.shown[0].icon, Icon::Error);
    EXPECT_EQ(t.count(), 3);

    // Rows: A03, A02, A01; the middle one goes.
    scoreView()->selectRow(1);
    button("cmdDel")->click();
    EXPECT_EQ(column(t, ScoreTable::Admission), (QStringList{u("A03"), u("A01")}));
    EXPECT_EQ(w->statusText(1), u("总人数:2  在线人数:0"));
    // Deleting a selected row adds no box: the count stays at the one shown before.
    EXPECT_EQ(prompts.shown.size(), 1);
}

TEST_F(ServerWindow, Panel4ShowsAProblemInTheMessageHandling)
{
    openListening();
    QTcpSocket flood;
    flood.connectToHost(QHostAddress::LocalHost, w->host().service().serverPort());
    ASSERT_TRUE(pumpUntil([&] { return flood.state() == QAbstractSocket::ConnectedState; }));
    // A LOGIN whose fields never end: the service gives up on the connection.
    flood.write("#LOGIN#" + QByteArray(100 * 1024, 'x'));
    // Panel 4 leaves its sorting hint once the problem is reported, and the report names the
    // peer's address.
    EXPECT_TRUE(pumpUntil([&] { return w->statusText(4) != u("点击各列头可以按该列排序"); }));
    EXPECT_TRUE(w->statusText(4).contains(u("127.0.0.1"))) << w->statusText(4).toStdString();
}

// A window opened with one scored row, whose CSV line row() gives.
class Export : public ServerWindow
{
  protected:
    void SetUp() override
    {
        ServerWindow::SetUp();
        open();
        w->host().table().score(
            {u("试卷"), u("20260001"), u("张三"), u("5:00"), u("300"), u("2"), u("99%"), u("60"), u("95")},
            u("2026/12/12 9:00:00"), u("10.0.0.1"), u("NOMULTI"));
    }
    // The field after the paper name is empty, and the time stamp sits between the name and the
    // first result field.
    QString row() const { return u("试卷,,20260001,张三,2026/12/12 9:00:00,5:00,300,2,99%,60,95"); }
};

TEST_F(Export, CsvAndTxtAreWrittenWhereTheDialogSaysAndReported)
{
    prompts.saveAnswer = dir.filePath(QStringLiteral("成绩.csv"));
    button("cmdExport")->click();
    // The filter offers .xls, .csv and .txt, and the ending of the chosen name picks the format.
    EXPECT_EQ(prompts.saveFilters, u("Excel工作簿(*.xls);;Excel分隔值文件(*.csv);;文本文件(*.txt)"));
    const QStringList csv = fileLines(prompts.saveAnswer);
    // Five entries: four lines with the title first and the row fourth, plus the empty one after
    // the final CR LF.
    ASSERT_EQ(csv.size(), 5) << csv.join(u'|').toStdString();
    EXPECT_EQ(csv[0], u(",,,青禾打字通成绩报告单"));
    EXPECT_EQ(csv[3], row());
    EXPECT_EQ(csv[4], QString()) << "CR LF after the last line";
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, u("Execl(CSV)文件保存完成。"));
    EXPECT_EQ(prompts.shown[0].title, u("RiverOak"));
    EXPECT_EQ(prompts.shown[0].icon, Icon::Information);

    // The next export offers the last path again.
    prompts.saveAnswer = dir.filePath(QStringLiteral("成绩.txt"));
    button("cmdExport")->click();
    // The save dialog starts at the path of the previous export.
    EXPECT_EQ(prompts.saveStart, dir.filePath(QStringLiteral("成绩.csv")));
    const QStringList txt = fileLines(prompts.saveAnswer);
    ASSERT_EQ(txt.size(), 5);
    // In TXT the title is indented with 44 spaces and fields are padded, the paper name followed
    // by 8 spaces.
    EXPECT_EQ(txt[0], QString(44, u' ') + u("青禾打字通成绩报告单"));
    EXPECT_TRUE(txt[3].startsWith(u("试卷        "))) << txt[3].toStdString();
    EXPECT_EQ(prompts.lastText(), u("TXT文件保存完成。"));
}

TEST_F(Export, NothingHappensForCancelOrAnUnknownEnding)
{
    // A cancelled dialog, an uppercase .XLS and an unknown .doc all write nothing and show
    // nothing. No fallback question is queued, so none may be asked.
    for (const QString &answer :
         {QString(), dir.filePath(QStringLiteral("成绩.XLS")), dir.filePath(QStringLiteral("成绩.doc"))}) {
        SCOPED_TRACE(answer.toStdString());
        prompts.saveAnswer = answer;
        button("cmdExport")->click();
        EXPECT_TRUE(prompts.shown.isEmpty());
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("成绩*")}, QDir::Files), QStringList());
    }
}

TEST_F(Export, AFileThatCannotBeWrittenIsReported)
{
    // A path under a missing folder gives one error box: the path, CR LF, then the reason.
    prompts.saveAnswer = dir.filePath(QStringLiteral("no-such-folder/成绩.csv"));
    button("cmdExport")->click();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].icon, Icon::Error);
    EXPECT_EQ(prompts.shown[0].text, dir.filePath(QStringLiteral("no-such-folder/成绩.csv")) +
                                         u("\r\n文件或其所在的文件夹不存在。"));
}

TEST_F(Export, WithoutCalcTheWorkbookFallsBackToThePlainFormats)
{
    // Each answer to the fallback question: Yes writes CSV, No writes TXT, Cancel writes nothing.
    // A written file keeps the stem of the .xls name.
    struct Case {
        Answer answer;
        const char *written; // nullptr: nothing
        const char *done;
    } cases[] = {
        {Answer::Yes, "成绩.csv", "Execl(CSV)文件保存完成。"},
        {Answer::No, "成绩.txt", "TXT文件保存完成。"},
        {Answer::Cancel, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.answer));
        // Earlier exports are cleared, so the listing shows only what this case wrote.
        for (const QString &f : QDir(dir.path()).entryList({QStringLiteral("成绩*")}, QDir::Files))
            QFile::remove(dir.filePath(f));
        prompts.shown.clear();
        prompts.saveAnswer = dir.filePath(QStringLiteral("成绩.xls"));
        prompts.yesNoCancel = {c.answer};
        button("cmdExport")->click();
        ASSERT_GE(prompts.shown.size(), 1);
        EXPECT_TRUE(prompts.shown[0].question);
        EXPECT_EQ(prompts.shown[0].title, u("RiverOak"));
        EXPECT_EQ(prompts.shown[0].icon, Icon::Information);
        // The question text comes from xlsFailedText, given the reason the tool was not found.
        EXPECT_EQ(prompts.shown[0].text, scoreexport::xlsFailedText(u("未找到 LibreOffice Calc。")));
        const QStringList files = QDir(dir.path()).entryList({QStringLiteral("成绩*")}, QDir::Files);
        if (c.written) {
            EXPECT_EQ(files, QStringList{u(c.written)});
            ASSERT_EQ(prompts.shown.size(), 2);
            EXPECT_EQ(prompts.shown[1].text, u(c.done));
        } else {
            EXPECT_TRUE(files.isEmpty());
            EXPECT_EQ(prompts.shown.size(), 1);
        }
    }
}

TEST_F(Export, AFailingWorkbookRunShowsTheWaitPanelThenOffersThePlainFormats)
{
    // Calc counts as present, but the program folder has no export script:
    // the child process fails the way a broken installation would.
    w->setWorkbookCheck([] { return true; });
    prompts.saveAnswer = dir.filePath(QStringLiteral("成绩.xls"));
    prompts.yesNoCancel = {Answer::Yes};
    button("cmdExport")->click();
    // The click returns while the workbook is made: the busy label shows and cmdExport stays
    // disabled until the child process ends.
    EXPECT_TRUE(label("lblBusy")->isVisible());
    EXPECT_EQ(label("lblBusy")->text(), u("正在生成报表，请稍候……"));
    EXPECT_FALSE(button("cmdExport")->isEnabled());
    EXPECT_TRUE(prompts.shown.isEmpty()) << "the window is not blocked while the workbook is made";

    // Up to 15 seconds for the child to fail and the fallback question to appear.
    ASSERT_TRUE(pumpUntil([&] { return !prompts.shown.isEmpty(); }, 15000));
    EXPECT_FALSE(label("lblBusy")->isVisible());
    EXPECT_TRUE(button("cmdExport")->isEnabled());
    EXPECT_TRUE(prompts.shown[0].text.endsWith(scoreexport::xlsFailedText(QString())));
    // The description comes before the fixed xlsFailedText ending, and it must name the missing
    // script's path.
    const QString description = prompts.shown[0].text.chopped(scoreexport::xlsFailedText(QString()).size());
    EXPECT_TRUE(isChinese(description)) << description.toStdString();
    EXPECT_TRUE(description.contains(dir.filePath(QStringLiteral("tools/xlsexport.py"))))
        << description.toStdString();
    // The queued Yes takes the CSV fallback, written beside the requested name.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("成绩.csv"))));
    EXPECT_EQ(prompts.lastText(), u("Execl(CSV)文件保存完成。"));
}

TEST_F(Export, TheWorkbookIsMadeFromTheShippedTemplateWhenCalcIsThere)
{
    // The script and template as the program folder ships them.
    const QDir dist(QStringLiteral(ZUVE_DIST_DIR));
    // Skipped unless the tool and the shipped files exist. Otherwise they are copied into the
    // temporary program folder, where the export looks for them.
    if (!scoreexport::WorkbookExport::available() || !dist.exists(QStringLiteral("templet.dll")) ||
        !dist.exists(QStringLiteral("tools/xlsexport.py")))
        GTEST_SKIP() << "LibreOffice Calc or the program folder's templet.dll and tools/xlsexport.py missing";
    QDir(dir.path()).mkdir(QStringLiteral("tools"));
    ASSERT_TRUE(QFile::copy(dist.filePath(QStringLiteral("templet.dll")),
                            dir.filePath(QStringLiteral("templet.dll"))));
    ASSERT_TRUE(QFile::copy(dist.filePath(QStringLiteral("tools/xlsexport.py")),
                            dir.filePath(QStringLiteral("tools/xlsexport.py"))));

    w->setWorkbookCheck([] { return scoreexport::WorkbookExport::available(); });
    prompts.saveAnswer = dir.filePath(QStringLiteral("成绩.xls"));
    button("cmdExport")->click();
    EXPECT_TRUE(label("lblBusy")->isVisible());
    // The real conversion is slow, so the wait allows up to two minutes.
    ASSERT_TRUE(pumpUntil([&] { return !prompts.shown.isEmpty(); }, 120000));
    EXPECT_EQ(prompts.lastText(), u("Execl文件保存完成。"));
    EXPECT_FALSE(label("lblBusy")->isVisible());
    QFile book(prompts.saveAnswer);
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    EXPECT_EQ(book.read(4), QByteArray("\xd0\xcf\x11\xe0")) << "an Excel 97 compound file";
}

TEST_F(ServerWindow, ClosingAsksAndYesEndsTheService)
{
    openListening();
    const quint16 port = w->host().service().serverPort();
    prompts.yesNo = {false};
    // close() returns false when the answer is No, and the window and service stay up.
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->host().service().isListening());
    EXPECT_EQ(prompts.lastText(), u("是否退出服务端?"));
    EXPECT_EQ(prompts.shown.last().icon, Icon::Question);

    prompts.yesNo = {true};
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(w->isVisible());
    // Binding the same port succeeds only once the window has released it.
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::Any, port)) << "the port is free once the window closed";
}

// Qt's own file dialog, as 浏览 and 导出 open it, once examhost has set up its
// application: labels, buttons and column headers in Chinese, not Qt's English.
TEST(ExamHostApp, QtsOwnFileDialogSpeaksChinese)
{
    const QLocale before;
    QStandardPaths::setTestModeEnabled(true); // the dialog keeps its state in the user's settings
    // Sets up the shared application as examhost does, including translators and the Chinese
    // locale. The end of the test undoes both for later tests.
    setUpExamHostApp(*qApp);
    {
        QFileDialog dialog(nullptr, u("导出"), QDir::tempPath(), u("文本文件(*.txt)"));
        // Qt's widget dialog rather than the platform's, so its controls can be found by object
        // name.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        QStringList shown;
        for (const char *name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
            shown << child<QLabel>(&dialog, name)->text();
        for (QAbstractButton *b : child<QDialogButtonBox>(&dialog, "buttonBox")->buttons())
            shown << b->text();
        const QAbstractItemModel *files = child<QTreeView>(&dialog, "treeView")->model();
        for (int c = 0; c < files->columnCount(); ++c)
            shown << files->headerData(c, Qt::Horizontal).toString();
        ASSERT_GE(shown.size(), 8);
        for (const QString &text : shown)
            EXPECT_TRUE(isChinese(text)) << text.toStdString();
        EXPECT_EQ(QLocale().language(), QLocale::Chinese) << "the dates of the file list";
    }
    // Translators that are direct children of the application are removed and deleted, so later
    // tests see untranslated texts.
    for (QTranslator *t : qApp->findChildren<QTranslator *>(Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    QStandardPaths::setTestModeEnabled(false);
    QLocale::setDefault(before);
}

// The file list of the dialogs the windows open (浏览, 导出): sizes, kinds and
// dates in Chinese, as the program's own locale writes them, and every column
// wide enough for its text, on a machine without a language setting too.
TEST(ExamHostApp, FileDialogListsSizesKindsAndDatesInChineseUncut)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QStandardPaths::setTestModeEnabled(true); // the dialog keeps its state in the user's settings
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("exam"));
    {
        QFile f(dir.filePath(QStringLiteral("试卷.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(952, 'a'));
    }
    // WidgetPrompts opens the real file dialog, which onModal then inspects and rejects.
    desktop::WidgetPrompts prompts;
    bool ran = false;
    onModal<QFileDialog>(
        [&](QFileDialog *d) {
            const auto *tree = child<QTreeView>(d, "treeView");
            const QAbstractItemModel *files = tree->model();
            // Two rows are expected: the exam folder and the test file.
            ASSERT_TRUE(pumpUntil([&] { return files->rowCount(tree->rootIndex()) == 2; }));
            // Sizes and dates arrive from the file system after the names.
            QTest::qWait(200);
            EXPECT_GE(tree->viewport()->width(), tree->header()->length()) << "no column out of sight";
            for (int r = 0; r < 2; ++r) {
                const QString name = files->index(r, 0, tree->rootIndex()).data().toString();
                SCOPED_TRACE(name.toStdString());
                // Columns 1 to 3 are size, kind and date. Dates may hold digits and separators but
                // no Latin letters; size and kind need Chinese.
                for (int c = 1; c < 4; ++c) {
                    const QString text = files->index(r, c, tree->rootIndex()).data().toString();
                    if (name == u("exam") && c == 1)
                        continue; // a folder has no size
                    EXPECT_TRUE(c == 3 ? !text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))
                                       : isChinese(text))
                        << "column " << c << ": " << text.toStdString();
                    // Twelve pixels beyond the text's advance must fit in the section, so the text
                    // is not cut.
                    EXPECT_LE(tree->fontMetrics().horizontalAdvance(text) + 12,
                              tree->header()->sectionSize(c))
                        << "column " << c << " cuts " << text.toStdString();
                }
            }
        },
        &ran);
    // Blocks in the dialog's exec() until onModal rejects it.
    prompts.openFileName(u("浏览"), dir.path(), u("文本文件(*.txt);;所有文件(*.*)"));
    EXPECT_TRUE(ran);
    QStandardPaths::setTestModeEnabled(false);
    QLocale::setDefault(before);
}

} // namespace
