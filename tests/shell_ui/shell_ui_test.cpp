// The practice window and the windows around it, bound to the real engine,
// a real Zuve.db and real article files, driven offscreen.
#include "fixture.h"
#include "support/imecommit.h"

#include "client/shell/core/examlock.h"
#include "client/shell/windows/ClickLabel.h"
#include "client/shell/windows/CompareLine.h"
#include "client/shell/windows/InputBox.h"
#include "client/shell/windows/frmFile.h"
#include "client/shell/windows/frmScore.h"
#include "client/shell/windows/frmSplash.h"
#include "client/shell/windows/frmTime.h"
#include "common/ini.h"

#include <QAction>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace shelluitest
{

// Reads the Window role of the mark cell's palette. The tests compare it with the option colours,
// so a cell's colour has to be set through its palette.
QColor MainWindow::cellColour(int i) const
{
    return w->markCells[size_t(i)]->palette().color(QPalette::Window);
}

// The answer to the chooser is set up before F5, because the key is what opens it. The answer
// picks the single list item whose text matches the title exactly.
void MainWindow::loadArticle(const QString &title)
{
    // A failing ASSERT in this lambda returns only from the lambda, not from loadArticle. The
    // pumpUntil below then fails because no text was loaded.
    whenModal<frmFile>([title](frmFile *chooser) {
        const auto found = chooser->articleList->findItems(title, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        chooser->articleList->setCurrentItem(found.first());
        chooser->okButton->click();
    });
    QTest::keyClick(w.get(), Qt::Key_F5);
    // Loading counts as done once the engine holds a standard text. The article may be read after
    // the dialog closes, so this pumps events rather than checking once.
    ASSERT_TRUE(pumpUntil([this] { return !w->engine().standardText().isEmpty(); }));
    // The platform may leave no window active once the dialog is gone.
    w->activateWindow();
    ASSERT_TRUE(pumpUntil([this] { return QApplication::activeWindow() == w.get(); }));
}

// F2 goes to the input box, as the pupil presses it. The time message it raises goes through the
// fixture's prompts, so nothing blocks here. The assertion makes every caller stop at once if the
// clock did not start.
void MainWindow::begin()
{
    QTest::keyClick(w->inputBox, Qt::Key_F2);
    ASSERT_TRUE(w->clockTimer->isActive());
}

namespace
{

// The event carries only a pre-edit string and no commit string. The box shows a composition, but
// nothing reaches the engine.
void preedit(QWidget *box, const QString &text)
{
    QInputMethodEvent event(text, {});
    QApplication::sendEvent(box, &event);
}

// ---- loading and starting

TEST_F(MainWindow, ArticleFromTheChooserIsReadyToType)
{
    EXPECT_EQ(w->windowTitle(), u("青禾打字通 10.1"));
    loadArticle();
    // The article's ASCII letters show in their full-width forms, the same forms typed keys arrive
    // in.
    EXPECT_EQ(w->compareLine->line().left(8), u("ａｂ你好，世界。"));
    EXPECT_EQ(w->charCountBox->text(), u("13"));
    EXPECT_EQ(w->currentCharBox->text(), u("ａ"));
    EXPECT_EQ(w->statusText(4), u("练习"));
    EXPECT_EQ(w->minuteBox->text(), u("10"));
    EXPECT_EQ(w->secondBox->text(), u("00"));
    // The box stays read-only until Begin, which is why the keys below type nothing.
    EXPECT_TRUE(w->inputBox->isReadOnly());

    // Keys before Begin type nothing.
    QTest::keyClicks(w->inputBox, "ab");
    EXPECT_EQ(w->inputBox->text(), QString());
    EXPECT_EQ(w->engine().inputText(), QString());
}

TEST_F(MainWindow, F2StartsAfterTheTimeMessageAndTheClockTicksInTheBoxes)
{
    loadArticle();
    EXPECT_EQ(w->beginAction->shortcut(), QKeySequence(Qt::Key_F2));
    begin();
    // The time message went through the fake prompts. Its text, icon and title are all checked.
    ASSERT_FALSE(prompts.shown.isEmpty());
    EXPECT_EQ(prompts.shown.last().text, u("您的测试时间是10分钟。按Enter键开始测试。"));
    EXPECT_EQ(prompts.shown.last().icon, desktop::Icon::Information);
    EXPECT_EQ(prompts.shown.last().title, u("Zuve"));
    EXPECT_FALSE(w->inputBox->isReadOnly());
    EXPECT_TRUE(w->inputBox->hasFocus());
    // Before any key the counters read with a leading space (" 0", " 0%"). After typing they read
    // without it, as the next test shows.
    EXPECT_EQ(w->rightCountBox->text(), u(" 0"));
    EXPECT_EQ(w->accuracyBox->text(), u(" 0%"));
    // The caption changes only at the first clock tick, so right after Begin it still reads the
    // Begin text.
    EXPECT_EQ(w->beginAction->text(), u("开始测试(&B)")) << "the caption changes at the first tick";

    // The window's own clock, not a call into the engine.
    ASSERT_TRUE(pumpUntil([this] { return w->secondBox->text() == u("59"); }, 3000));
    EXPECT_EQ(w->minuteBox->text(), u("9"));
    EXPECT_EQ(w->elapsedBox->text(), u("0分01秒"));
    EXPECT_EQ(w->beginAction->text(), u("暂停测试(&P)"));
}

TEST_F(MainWindow, BeginWithoutAnArticleAsksForOne)
{
    // With no article, F2 is sent to the window, not the box. The clock stays off and the only
    // prompt asks for an article.
    QTest::keyClick(w.get(), Qt::Key_F2);
    EXPECT_FALSE(w->clockTimer->isActive());
    EXPECT_EQ(prompts.texts(), QStringList{u("请选择文章或领卷后开始测试!")});
}

// ---- marking through the input box

TEST_F(MainWindow, TypedKeysColourTheirCellsRightAndWrong)
{
    loadArticle();
    begin();
    const engine::PracticeOptions o = options();
    // Against the text "ａｂ…", the 'a' is right and the 'x' wrong. That gives 1 right, 1 wrong,
    // 50%, and the current character moves to the third, "你".
    QTest::keyClicks(w->inputBox, "ax");
    EXPECT_EQ(w->inputBox->text(), u("ａｘ"));
    EXPECT_EQ(cellColour(0), colour(o.rightcolor));
    EXPECT_EQ(cellColour(1), colour(o.wrongcolor));
    EXPECT_EQ(cellColour(2), colour(o.initcolor));
    EXPECT_EQ(w->rightCountBox->text(), u("1"));
    EXPECT_EQ(w->wrongCountBox->text(), u("1"));
    EXPECT_EQ(w->accuracyBox->text(), u("50%"));
    EXPECT_EQ(w->currentCharBox->text(), u("你"));

    // Backspace takes the wrong character back and uncolours its cell.
    QTest::keyClick(w->inputBox, Qt::Key_Backspace);
    EXPECT_EQ(w->inputBox->text(), u("ａ"));
    EXPECT_EQ(cellColour(1), colour(o.initcolor));
    EXPECT_EQ(w->wrongCountBox->text(), u("0"));
    EXPECT_EQ(w->accuracyBox->text(), u("100%"));
    EXPECT_EQ(w->inputBox->cursorPosition(), 1);
}

TEST_F(MainWindow, InputMethodCommitMarksEveryCharacterOfTheWord)
{
    loadArticle();
    begin();
    const engine::PracticeOptions o = options();
    QTest::keyClicks(w->inputBox, "ab");

    // Composing shows in the box but types nothing.
    preedit(w->inputBox, u("nihao"));
    // While composing, the engine and the box both still hold only the two typed characters.
    EXPECT_EQ(w->engine().inputText(), u("ａｂ"));
    EXPECT_EQ(w->inputBox->text(), u("ａｂ"));
    EXPECT_EQ(w->rightCountBox->text(), u("2"));

    // "你们" against the text's "你好": "你" marks cell 2 right and "们" marks cell 3 wrong. So the
    // counts become 3 right and 1 wrong, and the caret moves to 4.
    commit(w->inputBox, u("你们"));
    EXPECT_EQ(w->engine().inputText(), u("ａｂ你们"));
    EXPECT_EQ(w->inputBox->text(), u("ａｂ你们"));
    EXPECT_EQ(cellColour(2), colour(o.rightcolor));
    EXPECT_EQ(cellColour(3), colour(o.wrongcolor));
    EXPECT_EQ(w->rightCountBox->text(), u("3"));
    EXPECT_EQ(w->wrongCountBox->text(), u("1"));
    EXPECT_EQ(w->inputBox->cursorPosition(), 4);

    // Punctuation committed by an input method is rewritten like a key.
    QTest::keyClick(w->inputBox, Qt::Key_Backspace);
    // Backspace first takes "们" back. The ASCII comma in the commit then becomes the full-width
    // "，" a comma key gives, so it matches the text and cell 4 is right.
    commit(w->inputBox, u("好,"));
    EXPECT_EQ(w->engine().inputText(), u("ａｂ你好，"));
    EXPECT_EQ(cellColour(4), colour(o.rightcolor));
}

TEST_F(MainWindow, InputBoxRefusesEveryWayAroundTheEngine)
{
    loadArticle();
    begin();
    QTest::keyClicks(w->inputBox, "ab");
    const QString typed = u("ａｂ");
    QGuiApplication::clipboard()->setText(u("你好，世界。"));

    struct Attempt {
        const char *name;
        std::function<void()> act;
    };
    // Each attempt is followed by refresh(), which shows the engine's text in the box again. Each
    // attempt must therefore leave the engine and the box both still holding "ａｂ".
    InputBox *box = w->inputBox;
    const QList<Attempt> attempts = {
        {"Ctrl+V", [box] { QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert", [box] { QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"middle button", [box] { QTest::mouseClick(box, Qt::MiddleButton, {}, QPoint(20, 8)); }},
        {"Ctrl+X",
         [box] {
             box->selectAll();
             QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
         }},
        {"Ctrl+Z", [box] { QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier); }},
        {"Delete at the start",
         [box] {
             QTest::keyClick(box, Qt::Key_Home);
             QTest::keyClick(box, Qt::Key_Delete);
         }},
        {"drop",
         [box] {
             // The drop is sent straight to the box. This tests the box's own handling, apart from
             // acceptDrops, which is checked below.
             QMimeData data;
             data.setText(QStringLiteral("paste"));
             QDropEvent drop(QPointF(20, 8), Qt::CopyAction, &data, Qt::LeftButton, {});
             QApplication::sendEvent(box, &drop);
         }},
        {"input method replacing the text",
         [box] {
             // An empty commit with replacement start -2 and length 2 asks to remove the two
             // characters before the caret.
             QInputMethodEvent event;
             event.setCommitString(QString(), -2, 2);
             QApplication::sendEvent(box, &event);
         }},
    };
    for (const Attempt &a : attempts) {
        a.act();
        w->refresh();
        EXPECT_EQ(w->engine().inputText(), typed) << a.name;
        EXPECT_EQ(box->text(), typed) << a.name;
    }
    // No context menu means no Paste or Undo item to reach by mouse.
    EXPECT_EQ(box->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(box->acceptDrops());

    // Caret keys and a double click leave the caret at the end with nothing
    // selected, so the next key is appended.
    QTest::keyClick(box, Qt::Key_Home);
    QTest::keyClick(box, Qt::Key_Left);
    // Home, Left and the double click would place the caret or select text in a plain line edit.
    // Here the caret must end at the end with no selection.
    QTest::mouseDClick(box, Qt::LeftButton, {}, QPoint(12, 8));
    EXPECT_FALSE(box->hasSelectedText());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(12, 8));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString()) << "a click in the box clears the clipboard";
    commit(box, u("你"));
    EXPECT_EQ(w->engine().inputText(), u("ａｂ你"));
    EXPECT_EQ(box->text(), u("ａｂ你"));
    // The commit was appended after "ａｂ" although the caret keys came before it.
    EXPECT_EQ(box->cursorPosition(), 3);
}

TEST_F(MainWindow, F12ShowsTheCodesOfTheNextCharacterForTwoSeconds)
{
    // Code lists are written GBK-encoded, one character then its code per line, and checkcode is
    // turned on before the options are read and applied again.
    writeFile(file(u("winpy.db")), gbk::encode(u("你ni\r\n好hao\r\n")));
    writeFile(file(u("winwb.db")), gbk::encode(u("你wqiy\r\n")));
    WriteIniText(u("OPTION"), u("checkcode"), u("1"), u("options.cfg")); // as shipped
    w->readOptions();
    w->applyOptions();
    loadArticle();
    begin();
    // After "ab" the next character is "你", whose codes the hint panel must show.
    QTest::keyClicks(w->inputBox, "ab");
    QTest::keyClick(w->inputBox, Qt::Key_F12);
    EXPECT_TRUE(w->hintPanel->isVisible());
    EXPECT_EQ(w->hintChar->text(), u("你"));
    EXPECT_EQ(w->hintPinyin->text(), u("ni"));
    EXPECT_EQ(w->hintWubi->text(), u("wqiy"));
    EXPECT_TRUE(w->hintTimer->isActive());
    EXPECT_EQ(w->hintTimer->interval(), 2000);
    // The 3500 ms limit leaves room beyond the timer's 2000 ms interval.
    ASSERT_TRUE(pumpUntil([this] { return !w->hintPanel->isVisible(); }, 3500));
    EXPECT_FALSE(w->hintTimer->isActive());
}

// ---- commands and their enabled states

struct Expected {
    // Names the state in failure messages through SCOPED_TRACE.
    const char *state;
    bool fileselect, time, stop, user;
    // Enabled states of toolbar items 0 to 6. Items 7 to 10 and item 11 are checked the same way
    // in every state.
    std::array<bool, 7> toolbar;
    bool pause;
    bool inputReadOnly;
    // A null caption skips the check, for states where a tick may already have changed it.
    const char *beginCaption; // not checked when null: a tick may have come
};

// Checks one state of the commands and the input box. It also checks the items that must look the
// same in every state.
void expectState(frmMain &w, const Expected &e)
{
    SCOPED_TRACE(e.state);
    EXPECT_EQ(w.chooseArticleAction->isEnabled(), e.fileselect);
    EXPECT_EQ(w.setTimeAction->isEnabled(), e.time);
    EXPECT_EQ(w.stopAction->isEnabled(), e.stop);
    EXPECT_EQ(w.userAction->isEnabled(), e.user);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(w.toolbarItems[size_t(i)]->isEnabled(), e.toolbar[size_t(i)]) << "toolbar " << i;
    EXPECT_EQ(w.pauseIcon->isVisible(), e.pause);
    EXPECT_EQ(w.inputBox->isReadOnly(), e.inputReadOnly);
    if (e.beginCaption) {
        EXPECT_EQ(w.beginAction->text(), QString::fromUtf8(e.beginCaption));
    }
    // The web service's items stay off in every state; exit never is.
    for (QAction *a :
         {w.submitRankAction, w.rankListAction, w.checkUpdateAction, w.homePageAction, w.aboutAction})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    for (int i = 7; i <= 10; ++i)
        EXPECT_FALSE(w.toolbarItems[size_t(i)]->isEnabled()) << "toolbar " << i;
    EXPECT_TRUE(w.toolbarItems[11]->isEnabled());
    EXPECT_TRUE(w.exitAction->isEnabled());
}

TEST_F(MainWindow, MenusAndToolbarFollowReadyRunningPausedEnded)
{
    loadArticle();
    // Ready: article, time and user commands are on, Stop is off, and the box is read-only until
    // Begin.
    expectState(*w, {"ready",
                     true,
                     true,
                     false,
                     true,
                     {true, true, true, false, true, true, true},
                     false,
                     true,
                     "开始测试(&B)"});

    begin();
    QTest::keyClicks(w->inputBox, "ab");
    expectState(*w, {"running",
                     false,
                     false,
                     true,
                     false,
                     {false, false, true, true, false, true, true},
                     true,
                     false,
                     nullptr});

    // F2 while running pauses: the clock stops, the box turns read-only and the caption becomes
    // Continue.
    QTest::keyClick(w->inputBox, Qt::Key_F2);
    EXPECT_FALSE(w->clockTimer->isActive());
    expectState(*w, {"paused",
                     false,
                     false,
                     true,
                     false,
                     {false, false, true, true, false, true, true},
                     false,
                     true,
                     "继续测试(&C)"});
    // F4 and F5 do nothing while their items are off.
    QTest::keyClick(w.get(), Qt::Key_F4);
    QTest::keyClick(w.get(), Qt::Key_F5);
    // Neither key opened a dialog, because their items are off while paused.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    QTest::keyClick(w->inputBox, Qt::Key_F2);
    EXPECT_TRUE(w->clockTimer->isActive());
    // After Continue, toolbar item 6 stays off, unlike in the running state before the pause.
    expectState(*w, {"continued",
                     false,
                     false,
                     true,
                     false,
                     {false, false, true, true, false, true, false},
                     true,
                     false,
                     nullptr});

    QString heading;
    whenModal<frmScore>([&heading](frmScore *d) {
        heading = d->headingLabel->text();
        d->okButton->click();
    });
    // F8 stops the test. The result dialog is answered by the handler set above, which keeps its
    // heading.
    QTest::keyClick(w->inputBox, Qt::Key_F8);
    EXPECT_EQ(heading, u("考试终止，您的成绩是："));
    EXPECT_FALSE(w->clockTimer->isActive());
    // The paper request Continue took away is back once the test is over.
    expectState(*w, {"ended",
                     true,
                     true,
                     false,
                     true,
                     {true, true, true, false, true, true, true},
                     false,
                     true,
                     "开始测试(&B)"});
}

// Each dialog the window opens takes the activation with it; once it is gone
// the window must be active again. Otherwise keys still reach the input box
// but no menu shortcut fires: F8 stops nothing after F2's message box. The
// desktop's own message boxes here, not the fake, and every key goes through
// the shortcut map as a key from the platform does.
TEST_F(MainWindow, ShortcutsStillWorkAfterEachDialogTheWindowOpens)
{
    // The fixture's window is hidden, and a second window is built with only records and clock
    // given. Its prompts therefore go to real message boxes.
    w->hide();
    frmMain::Services real;
    real.records = &records;
    real.clock = &clock;
    frmMain desk(session, real);
    desk.show();
    desk.activateWindow();
    // The new window must be active before the first key, or its shortcuts would not fire.
    ASSERT_TRUE(pumpUntil([&desk] { return QApplication::activeWindow() == &desk; }));

    QString heading;
    // One step: the key to press, the answer to the dialog it opens (set up before the key), and
    // the condition that shows the command ran.
    const struct Step {
        const char *what;
        Qt::Key key;
        std::function<void()> answer; // arms the answer to the dialog the key opens
        std::function<bool()> done;
    } steps[] = {
        {"F5 and the chooser", Qt::Key_F5,
         [] {
             whenModal<frmFile>([](frmFile *d) {
                 d->articleList->setCurrentItem(d->articleList->topLevelItem(0));
                 d->okButton->click();
             });
         },
         [&desk] { return !desk.engine().standardText().isEmpty(); }},
        {"F4 and the time dialog", Qt::Key_F4, [] { whenModal<frmTime>([](frmTime *d) { d->reject(); }); },
         [] { return true; }},
        {"F2 and the time message", Qt::Key_F2,
         [] { whenModal<QMessageBox>([](QMessageBox *box) { box->accept(); }); },
         [&desk] { return desk.clockTimer->isActive(); }},
        {"F8 and the result", Qt::Key_F8,
         [&heading] {
             whenModal<frmScore>([&heading](frmScore *d) {
                 heading = d->headingLabel->text();
                 d->okButton->click();
             });
         },
         [&heading] { return heading == u("考试终止，您的成绩是："); }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.answer();
        // The key goes to the focused child when there is one, as a platform key would. The window
        // is used when no child has focus.
        QTest::keyClick(desk.focusWidget() ? desk.focusWidget() : &desk, step.key);
        EXPECT_TRUE(pumpUntil(step.done, 2000));
        // After each step no modal may be left open, and the window must be active again before
        // the next key.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        ASSERT_TRUE(pumpUntil([&desk] { return QApplication::activeWindow() == &desk; }, 2000))
            << "no active window after the dialog";
        // Typing and one second on the clock make the test used, so the F8 step has something to
        // end.
        if (step.key == Qt::Key_F2) {
            QTest::keyClicks(desk.inputBox, "ab");
            // A second on the clock: the test is used up once it ends.
            ASSERT_TRUE(pumpUntil([&desk] { return desk.secondBox->text() == u("59"); }, 3000));
        }
    }

    // The ended test's line stays until the next Begin, which discards it:
    // the window shows what the engine holds each time.
    EXPECT_FALSE(desk.compareLine->line().isEmpty());
    // The line shown is the start of the engine's compare text: the window shows what the engine
    // holds.
    EXPECT_TRUE(desk.engine().txtCompare().startsWith(desk.compareLine->line()));
    whenModal<QMessageBox>([](QMessageBox *box) {
        EXPECT_EQ(box->text(), u("请选择文章或领卷后开始测试!"));
        box->accept();
    });
    // F2 after the ended test asks for an article again. It does not start the clock, and it
    // empties the text, the line and the box.
    QTest::keyClick(desk.inputBox, Qt::Key_F2);
    EXPECT_FALSE(desk.clockTimer->isActive());
    EXPECT_EQ(desk.engine().standardText(), QString());
    EXPECT_EQ(desk.compareLine->line(), QString());
    EXPECT_EQ(desk.inputBox->text(), QString());
}

TEST_F(MainWindow, ItemsOfOtherWindowsActOnlyWhenSomethingListens)
{
    // A window with only prompts given: its items that open other windows are off while no one
    // listens.
    shell::Session alone;
    frmMain::Services onlyPrompts;
    onlyPrompts.prompts = &prompts;
    frmMain bare(alone, onlyPrompts);
    EXPECT_FALSE(bare.viewRecordsAction->isEnabled());
    EXPECT_FALSE(bare.settingsAction->isEnabled());
    EXPECT_FALSE(bare.helpTopicsAction->isEnabled());
    EXPECT_FALSE(bare.userAction->isEnabled());
    EXPECT_FALSE(bare.toolbarItems[5]->isEnabled());
    int help = 0;
    QObject::connect(&bare, &frmMain::helpRequested, [&help] { ++help; });
    // Connecting a receiver to helpRequested is enough to turn its item on.
    EXPECT_TRUE(bare.helpTopicsAction->isEnabled());
    bare.helpTopicsAction->trigger();
    EXPECT_EQ(help, 1);

    // Records through the menu and the toolbar label.
    w->viewRecordsAction->trigger();
    // Records can be asked for from the menu item and from toolbar item 5, so the count reaches 2.
    QTest::mouseClick(w->toolbarItems[5], Qt::LeftButton);
    EXPECT_EQ(recordRequests, 2);
}

TEST_F(MainWindow, UserManagementIsRefusedUnderTheExamLock)
{
    w->userAction->trigger();
    EXPECT_EQ(userRequests, 1);
    // The exam lock is written after the window was built and no options are read again. So the
    // lock is looked up when the item is triggered.
    WriteIniText(u("CNT"), u("exam"), u("1"), u("options.cfg"));
    w->userAction->trigger();
    // The refused trigger does not reach the listener; the pupil gets a message instead.
    EXPECT_EQ(userRequests, 1);
    EXPECT_EQ(prompts.texts().last(), u("考试状态下不可用！"));
}

TEST_F(MainWindow, InternalPaperOutsideALanExamOnlySaysSo)
{
    // Outside a LAN exam, toolbar item 6 only shows the information message: one prompt, with its
    // title and icon checked.
    QTest::mouseClick(w->toolbarItems[6], Qt::LeftButton);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, u("此功能只在内网模式下可用。"));
    EXPECT_EQ(prompts.shown[0].title, u("信息"));
    EXPECT_EQ(prompts.shown[0].icon, desktop::Icon::Information);
}

TEST_F(MainWindow, SetTimeThroughTheDialogSetsTheClockBoxes)
{
    loadArticle();
    whenModal<frmTime>([](frmTime *d) {
        EXPECT_EQ(d->windowTitle(), u("设定测试时间"));
        EXPECT_EQ(d->minutesBox->text(), u("10"));
        // The dialog opens holding the current limit, fully selected, so typing replaces it.
        EXPECT_EQ(d->minutesBox->selectedText(), u("10"));
        d->minutesBox->setText(QStringLiteral("15"));
        d->okButton->click();
    });
    QTest::keyClick(w.get(), Qt::Key_F4);
    // OK sets the engine's limit, and the clock boxes show it as minutes and "00".
    EXPECT_EQ(w->engine().timeLimit(), 15);
    EXPECT_EQ(w->minuteBox->text(), u("15"));
    EXPECT_EQ(w->secondBox->text(), u("00"));

    // Closed another way: nothing changes.
    whenModal<frmTime>([](frmTime *d) {
        d->minutesBox->setText(QStringLiteral("3"));
        d->reject();
    });
    QTest::keyClick(w.get(), Qt::Key_F4);
    EXPECT_EQ(w->engine().timeLimit(), 15);
}

TEST_F(MainWindow, TimeLimit64ShowsTheCreditsUntilClosed)
{
    loadArticle();
    // A time limit of 64 makes F2 open the credits in place of a test.
    w->engine().setTimeLimit(64);
    w->engine().loadLocalArticle(u("练习.txt"));
    w->refresh();
    // Returns the visible frmAuthor top-level window, found by class name. It returns null when
    // there is none, which the ASSERT after each call catches.
    auto openCredits = [this]() -> QWidget * {
        QTest::keyClick(w.get(), Qt::Key_F2);
        // While the credits show, the practice window is hidden and its clock stays off.
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(w->clockTimer->isActive());
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->inherits("frmAuthor") && top->isVisible())
                return top;
        return nullptr;
    };
    QWidget *credits = openCredits();
    ASSERT_NE(credits, nullptr);
    // A click on the credits closes them and shows the practice window again.
    QTest::mouseClick(credits, Qt::LeftButton);
    EXPECT_TRUE(w->isVisible());

    // Closed by its close box: the practice window must come back as well.
    w->activateWindow();
    ASSERT_TRUE(pumpUntil([this] { return QApplication::activeWindow() == w.get(); }));
    credits = openCredits();
    ASSERT_NE(credits, nullptr);
    credits->close();
    EXPECT_TRUE(w->isVisible());
}

// The practice window, the result and the credits open in the middle of the
// school's screen, whatever size they reach once laid out.
TEST_F(MainWindow, WindowsOpenInTheMiddleOfTheScreen)
{
    // Centring is checked only on a screen wider than 13000/15 = 866 pixels.
    ASSERT_GT(w->screen()->geometry().width(), 13000 / 15) << "a screen the practice window is centred on";
    expectCentred(w.get());

    loadArticle();
    w->engine().setTimeLimit(64);
    w->engine().loadLocalArticle(u("练习.txt"));
    w->refresh();
    QTest::keyClick(w.get(), Qt::Key_F2);
    QWidget *credits = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->inherits("frmAuthor") && top->isVisible())
            credits = top;
    ASSERT_NE(credits, nullptr);
    // Lets the credits window reach its laid-out size before its position is checked.
    pumpFor(50);
    expectCentred(credits);
    credits->close();

    // A result built by hand, so the dialog can be checked without ending a test.
    const engine::ResultView result{u("恭喜你完成测试！"), u("36.5分"), u("欲穷千里目，更上一层楼！"),
                                    u("点击“排名”按钮，看看你在全国排第几名？")};
    bool seen = false;
    whenModal<frmScore>([&seen](frmScore *d) {
        seen = true;
        pumpFor(50);
        expectCentred(d);
        d->accept();
    });
    frmScore dialog(result, w.get());
    // Centred before exec; the handler then checks the position once the dialog has had its
    // layout.
    dialog.centreOnScreen();
    dialog.exec();
    EXPECT_TRUE(seen);
}

// ---- the end of a test

TEST_F(MainWindow, CompletingTheTextShowsTheResultAndStoresTheRecord)
{
    loadArticle();
    begin();
    struct Shown {
        QString title, heading, score, remark, rank;
    } shown;
    whenModal<frmScore>([&shown](frmScore *d) {
        shown = {d->windowTitle(), d->headingLabel->text(), d->scoreLabel->text(), d->remarkLabel->text(),
                 d->rankLabel->text()};
        d->okButton->click();
    });
    QTest::keyClicks(w->inputBox, "ab");
    commit(w->inputBox, u("你好，世界。全文结束"));
    // The commit leaves the input one character short of the text. The final period key then
    // completes it and ends the test.
    EXPECT_EQ(w->engine().inputText().size(), kStandardLength - 1);
    QTest::keyClick(w->inputBox, Qt::Key_Period);

    // The dialog's texts must equal the engine's result view, and the rank line stays empty.
    const engine::ResultView expected = w->engine().resultView();
    EXPECT_EQ(shown.title, u("成绩"));
    EXPECT_EQ(shown.heading, u("考试结束，您的成绩是："));
    EXPECT_EQ(shown.heading, expected.heading);
    EXPECT_EQ(shown.score, expected.score);
    EXPECT_EQ(shown.remark, expected.remark);
    EXPECT_EQ(shown.rank, QString());
    EXPECT_FALSE(w->clockTimer->isActive());
    EXPECT_TRUE(w->inputBox->isReadOnly());

    // The stored row: date in column 0, then right, wrong and accuracy in columns 4 to 6, and the
    // kind in column 7.
    shell::RecordViewer viewer(session.currentUser);
    ASSERT_TRUE(viewer.open()) << viewer.lastError().toStdString();
    QSqlQueryModel *rows = viewer.model();
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->index(0, 0).data().toString(), u("2026/3/9 9:05:03"));
    EXPECT_EQ(rows->index(0, 4).data().toString(), u("12")) << "right";
    EXPECT_EQ(rows->index(0, 5).data().toString(), u("0")) << "wrong";
    EXPECT_EQ(rows->index(0, 6).data().toString(), u("100%"));
    EXPECT_EQ(rows->index(0, 7).data().toString(), u("练习"));
}

TEST_F(MainWindow, ClosingDuringATestStoresItAsStopDoes)
{
    loadArticle();
    begin();
    QTest::keyClicks(w->inputBox, "ab");
    bool resultShown = false;
    whenModal<frmScore>([&resultShown](frmScore *d) {
        resultShown = true;
        d->accept();
    });
    // Closing with a test running goes the way Stop does: the result shows, and a record with the
    // two right characters is stored.
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(resultShown);
    shell::RecordViewer viewer(session.currentUser);
    ASSERT_TRUE(viewer.open());
    ASSERT_EQ(viewer.model()->rowCount(), 1);
    EXPECT_EQ(viewer.model()->index(0, 4).data().toString(), u("2"));
}

TEST_F(MainWindow, LanExamTakesPapersAndSaysGoodbyeAfterTheLastResult)
{
    const QStringList &sent = scores.sent;
    int goodbyes = 0;
    // The goodbye must come after the running test's score was sent, so the count of sent scores
    // is 1 inside the handler.
    QObject::connect(w.get(), &frmMain::examGoodbyeDue, [&] {
        EXPECT_EQ(sent.size(), 1); // the running test's result went first
        ++goodbyes;
    });
    w->setLanExam(true, u("A01"), u("考生甲"));
    // The login reply's words hold before any paper: no pause.
    w->engine().setLoginReply(u("登录成功"),
                              {QString(), u("ALLOWSEL"), u("NOPAUSE"), QString(), QString(), QString()});
    w->refresh();
    EXPECT_EQ(w->statusText(5), u("登录成功"));
    // The paper's first field is the time: the minute box shows 5 and the kind becomes the paper
    // kind.
    w->takePaper(
        {u("5"),
         {u("NOLOCK"), u("ALLOWSEL"), u("NOPAUSE"), u("FROMSTART"), u("ALLOWBACKSPACE"), u("ALLOWCHECKCODE")},
         u("春眠不觉晓")});
    EXPECT_EQ(w->engine().testKind(), u("试卷"));
    EXPECT_EQ(w->minuteBox->text(), u("5"));
    begin();
    // A second Begin would pause, but NOPAUSE refuses it, so the engine stays unpaused.
    w->beginCommand(); // refused: NOPAUSE
    EXPECT_FALSE(w->engine().paused());
    whenModal<frmScore>([](frmScore *d) { d->accept(); });
    EXPECT_TRUE(w->close());
    EXPECT_EQ(goodbyes, 1);
    ASSERT_EQ(sent.size(), 1);
    // The sent score starts with the tag, the kind, the seat and the candidate, separated by '#'.
    EXPECT_TRUE(sent[0].startsWith(u("#SCORE#试卷#A01#考生甲#")));
}

TEST_F(MainWindow, ARecordWhoseTableIsGoneIsStoredNotLost)
{
    // The user's table is gone (dropped behind the program's back): the
    // record makes it again instead of being lost.
    ASSERT_TRUE(store.deleteUser(session.currentUser));
    loadArticle();
    begin();
    QTest::keyClicks(w->inputBox, "ab");
    whenModal<frmScore>([](frmScore *d) { d->accept(); });
    QTest::keyClick(w->inputBox, Qt::Key_F8);
    // The only prompt is the time message: storing into the missing table raised none.
    EXPECT_EQ(prompts.texts(), QStringList{u("您的测试时间是10分钟。按Enter键开始测试。")});
    shell::RecordViewer viewer(session.currentUser);
    ASSERT_TRUE(viewer.open()) << viewer.lastError().toStdString();
    ASSERT_EQ(viewer.model()->rowCount(), 1);
    EXPECT_EQ(viewer.model()->index(0, 4).data().toString(), u("2")); // right
}

TEST_F(MainWindow, TheClickedRealTimeBoxShowsTheResultWithoutBlocking)
{
    // A click on the elapsed-time box opens the result window without blocking, so it is looked up
    // and closed here.
    QTest::mouseClick(w->elapsedBox, Qt::LeftButton);
    auto *result = qobject_cast<frmScore *>(w->resultWindow());
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->isVisible());
    EXPECT_FALSE(result->isModal());
    EXPECT_EQ(result->headingLabel->text(), w->engine().resultView().heading);
    result->close();
}

TEST_F(MainWindow, OptionsLayTheCellsOutAtFifteenTwipsAPixel)
{
    // Cells count, gap and width in twips, and the text size, for the small and the large setting.
    for (const auto &[fontsize, sum, gap, width, textsize] :
         {std::tuple{"小", 38, 240, 249, "12"}, std::tuple{"大", 17, 525, 530, "26.25"}}) {
        SCOPED_TRACE(fontsize);
        WriteIniText(u("OPTION"), u("notesum"), QString::number(sum), u("options.cfg"));
        WriteIniText(u("OPTION"), u("notegap"), QString::number(gap), u("options.cfg"));
        WriteIniText(u("OPTION"), u("notewidth"), QString::number(width), u("options.cfg"));
        WriteIniText(u("OPTION"), u("textsize"), QString::fromLatin1(textsize), u("options.cfg"));
        w->readOptions();
        w->applyOptions();
        int shown = 0;
        for (QLabel *cell : w->markCells)
            shown += cell->isVisibleTo(w.get()) ? 1 : 0;
        EXPECT_EQ(shown, sum);
        // The last shown cell: 2200 + 37·240 = 11080 twips from the left for the small setting,
        // 2200 + 16·525 = 10600 for the large, and 2160 twips from the top. frmMain::px turns
        // twips into pixels.
        const QRect last = w->markCells[size_t(sum - 1)]->geometry();
        EXPECT_EQ(last.left(), frmMain::px(2200 + (sum - 1) * gap));
        EXPECT_EQ(last.top(), frmMain::px(2160));
        // Whatever the cell size, the compare line stays above the cells and above the input box.
        EXPECT_LE(w->compareLine->geometry().bottom(), last.top()) << "the line sits above its cells";
        EXPECT_LT(w->compareLine->geometry().bottom(), w->inputBox->geometry().top());
    }
}

// The shipped font is one a Linux desktop has; the Windows names an old
// options.cfg holds draw with an installed CJK font of their style, and the
// file keeps them.
TEST_F(MainWindow, FontsDrawWithInstalledCjkFamilies)
{
    // With no options file, both the box and the line use the serif family.
    EXPECT_EQ(w->inputBox->fontInfo().family(), u("Noto Serif CJK SC")) << "the default, no options.cfg";
    EXPECT_EQ(w->compareLine->fontInfo().family(), u("Noto Serif CJK SC"));

    WriteIniText(u("OPTION"), u("font1"), u("黑体"), u("options.cfg"));
    WriteIniText(u("OPTION"), u("font2"), u("宋体"), u("options.cfg"));
    w->readOptions();
    w->applyOptions();
    // The Windows names map to installed families only when drawing. The options and the file
    // still hold the names as written.
    EXPECT_EQ(w->compareLine->fontInfo().family(), u("Noto Sans CJK SC"));
    EXPECT_EQ(w->currentCharBox->fontInfo().family(), u("Noto Sans CJK SC"));
    EXPECT_EQ(w->inputBox->fontInfo().family(), u("Noto Serif CJK SC"));
    EXPECT_EQ(options().font1, u("黑体"));
    EXPECT_EQ(ReadIniText(u("OPTION"), u("font2"), u("options.cfg")), u("宋体"));
}

TEST_F(MainWindow, ControlsAnswerToTheirClassicNames)
{
    // Arrays are numbered by index, the status panels from 1 as their texts are.
    const QString lastCell = QStringLiteral("Label15_%1").arg(engine::kCellCount - 1);
    const std::pair<QString, QObject *> named[] = {
        {u("mnfileselect"), w->chooseArticleAction},
        {u("mnHelp"), w->helpMenu},
        {u("txtInput"), w->inputBox},
        {u("txtCompare"), w->compareLine},
        {u("txtMinute"), w->minuteBox},
        {u("txtRealTime"), w->elapsedBox},
        {u("picWord"), w->hintPanel},
        {u("Timer1"), w->clockTimer},
        {u("tmrDel"), w->substitutionTimer},
        {u("tmrWord"), w->hintTimer},
        {u("tmrLoadFile"), w->loadTimer},
        {u("lblToolbar_0"), w->toolbarItems[0]},
        {u("lblToolbar_11"), w->toolbarItems[11]},
        {u("Label15_0"), w->markCells[0]},
        {lastCell, w->markCells.back()},
        {u("panel1"), w->statusPanels[0]},
        {u("panel5"), w->statusPanels[4]},
    };
    // findChild goes by objectName, so each control must carry its name.
    for (const auto &[name, control] : named)
        EXPECT_EQ(w->findChild<QObject *>(name), control) << name.toStdString();
}

// ---- the article chooser

class ArticleChooser : public ProgramFolder
{
  protected:
    FakePrompts prompts;
};

TEST_F(ArticleChooser, ListsTxtFilesOfTheFilesFolderInAnyCase)
{
    // An upper-case extension counts. Names with nothing before ".txt", names starting with a dot,
    // other extensions and folders do not.
    writeFile(file(u("files/春晓.TXT")), "x");
    writeFile(file(u("files/静夜思.txt")), "x");
    writeFile(file(u("files/.txt")), "x");
    writeFile(file(u("files/.隐藏.txt")), "x");
    writeFile(file(u("files/说明.doc")), "x");
    QDir().mkpath(file(u("files/文件夹.txt")));
    EXPECT_EQ(frmFile::localArticles(), (QStringList{u("春晓"), u("静夜思")}));

    frmFile chooser(prompts);
    EXPECT_EQ(chooser.windowTitle(), u("选择文章"));
    // Local articles are chosen by default, and the second source is off.
    EXPECT_TRUE(chooser.sourceOptions[0]->isChecked());
    EXPECT_FALSE(chooser.sourceOptions[1]->isEnabled());
    EXPECT_EQ(chooser.articleList->topLevelItemCount(), 2);
    EXPECT_EQ(chooser.noteLabel->text(), u("本地文章目录是打字通目录下的Files文件夹"));
}

TEST_F(ArticleChooser, OkNeedsASelectedArticle)
{
    frmFile empty(prompts);
    // An empty list gives no message, since there is nothing to choose.
    empty.okClicked();
    EXPECT_TRUE(prompts.shown.isEmpty()) << "an empty list says nothing";

    writeFile(file(u("Files/春晓.txt")), "x");
    frmFile chooser(prompts);
    chooser.okClicked();
    EXPECT_EQ(prompts.texts(), QStringList{u("请选择文章！")});
    // Without a selection, OK shows a message and the dialog is not accepted.
    EXPECT_EQ(chooser.result(), int(QDialog::Rejected));
    chooser.articleList->setCurrentItem(chooser.articleList->topLevelItem(0));
    chooser.okClicked();
    EXPECT_EQ(chooser.result(), int(QDialog::Accepted));
    // The chosen file name carries the extension the list leaves off.
    EXPECT_EQ(chooser.fileName(), u("春晓.txt"));
}

// Nothing looks chosen before the pupil chooses: the first Down key takes
// the first article, and 确定 then opens it.
TEST_F(ArticleChooser, FirstDownKeyChoosesTheFirstArticle)
{
    writeFile(file(u("Files/春晓.txt")), "x");
    writeFile(file(u("Files/静夜思.txt")), "x");
    frmFile chooser(prompts);
    chooser.show();
    chooser.activateWindow();
    ASSERT_TRUE(pumpUntil([&chooser] { return chooser.articleList->hasFocus(); }));
    // The list has focus but no current or selected item, so OK would still ask for an article.
    EXPECT_EQ(chooser.articleList->currentItem(), nullptr);
    EXPECT_TRUE(chooser.articleList->selectedItems().isEmpty());

    QTest::keyClick(chooser.articleList, Qt::Key_Down);
    ASSERT_EQ(chooser.articleList->selectedItems().size(), 1);
    EXPECT_EQ(chooser.articleList->selectedItems().first()->text(0), u("春晓"));
    chooser.okButton->click();
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(chooser.fileName(), u("春晓.txt"));
}

TEST_F(ArticleChooser, DailyLimitCountsOnlyArticlesReallyOpened)
{
    writeFile(file(u("Files/春晓.txt")), "x");
    WriteIniText(u("CNT"), u("exam"), u("1"), u("options.cfg"));
    FixedClock clock;
    shell::DailyLimit limit(prompts, clock);

    // Opens a fresh chooser each time, with the daily limit as its check, and reports whether OK
    // accepted it.
    auto press = [&](bool select) {
        frmFile chooser(prompts);
        chooser.setDailyLimit([&limit] { return limit.countArticle(u("小明")); });
        if (select)
            chooser.articleList->setCurrentItem(chooser.articleList->topLevelItem(0));
        chooser.okClicked();
        return chooser.result() == QDialog::Accepted;
    };
    // Presses with nothing selected do not count: three selected presses still pass after them.
    EXPECT_FALSE(press(false));
    EXPECT_FALSE(press(false));
    EXPECT_TRUE(press(true));
    EXPECT_TRUE(press(true));
    EXPECT_TRUE(press(true));
    // The fourth opened article of the day is refused, with a message naming the limit of three.
    EXPECT_FALSE(press(true)) << "the fourth article of the day";
    EXPECT_EQ(prompts.texts().last(), u("测试已有3次，今天不可再测试了。"));
}

// ---- small windows

TEST(TimeDialog, SpinnerStepsWithinOneToThirtyFromWhateverTheBoxHolds)
{
    struct Case {
        const char *box;
        int step;
        const char *after;
    } cases[] = {{"10", 1, "11"}, {"30", 1, "30"}, {"1", -1, "1"}, {"abc", 1, "1"}, {"45", -1, "30"}};
    for (const Case &c : cases) {
        frmTime d(QString::fromUtf8(c.box));
        (c.step > 0 ? d.upButton : d.downButton)->click();
        EXPECT_EQ(d.minutesBox->text(), QString::fromUtf8(c.after)) << c.box << " " << c.step;
        // The whole new value is selected, so typing replaces it.
        EXPECT_EQ(d.minutesBox->selectedText(), d.minutesBox->text().left(4));
    }
}

TEST(Splash, FirstTickShowsTheLoginSecondCloses)
{
    // Made on the heap and watched through QPointer, since the splash deletes itself after the
    // second tick.
    auto *splash = new frmSplash;
    QPointer<frmSplash> alive(splash);
    splash->show();
    EXPECT_EQ(splash->windowTitle(), u("青禾打字通 10.1"));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    // A corner pixel lies outside the mask and the centre inside it.
    EXPECT_FALSE(splash->mask().contains(QPoint(1, 1))) << "elliptical";
    EXPECT_TRUE(splash->mask().contains(splash->rect().center()));
    int logins = 0;
    QObject::connect(splash, &frmSplash::loginRequested, [&logins] { ++logins; });
    // The first tick asks for the login once; the splash stays up until the second.
    splash->tick();
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(splash->isVisible());
    splash->tick();
    EXPECT_EQ(logins, 1);
    // Deletion happens later, through the event loop, so this pumps until the pointer is null.
    ASSERT_TRUE(pumpUntil([&alive] { return alive.isNull(); }));
}

// The magenta window colour never shows inside the ellipse the window is cut to.
TEST(Splash, NoMagentaInsideTheEllipse)
{
    frmSplash splash;
    splash.show();
    const QImage picture = splash.grab().toImage();
    const QRegion shape = splash.mask();
    int magenta = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // Counts strongly magenta pixels only where the mask lets the window show.
            if (shape.contains(QPoint(x, y)) && c.red() > 150 && c.blue() > 150 && c.green() < 100)
                ++magenta;
        }
    EXPECT_EQ(magenta, 0);
    // Stopped so no tick fires after this point.
    splash.tickTimer->stop();
}

TEST(Splash, AClickShowsTheLoginAtOnce)
{
    auto *splash = new frmSplash;
    QPointer<frmSplash> alive(splash);
    splash->show();
    int logins = 0;
    QObject::connect(splash, &frmSplash::loginRequested, [&logins] { ++logins; });
    QTest::mouseClick(splash, Qt::LeftButton, {}, splash->rect().center());
    EXPECT_EQ(logins, 1);
    // The click stops the tick timer, so the login is not asked for a second time.
    EXPECT_FALSE(splash->tickTimer->isActive());
    ASSERT_TRUE(pumpUntil([&alive] { return alive.isNull(); }));
}

} // namespace
} // namespace shelluitest
