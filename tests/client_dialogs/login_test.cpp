// The login window: the local panel through a real Zuve.db, the LAN panel
// against a real exam server core on 127.0.0.1 with the real 100 ms timer.
#include "fixture.h"
#include "support/imecommit.h"

#include "client/lan/core/examclient.h"
#include "client/shell/core/inputmethods.h"
#include "client/shell/core/login.h"
#include "client/shell/core/userstore.h"
#include "client/shell/windows/frmLogin.h"
#include "server/core/examservice.h"
#include "server/core/paperconfig.h"
#include "server/core/scoretable.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

namespace
{

using namespace dialogtest;

// Window widths at 15 twips per pixel: 4200 / 15 is exactly 280, and 8000 / 15 is 533.33, so 533.
constexpr int kNarrowPx = 280; // 4200 twips
constexpr int kWidePx = 533;   // 8000 twips

// A keyboard layout and one input method, as fcitx5 would list them.
struct TwoLayouts : shell::InputMethods {
    // The keyboard layout has an empty label and the input method a display name. Index 1 of the
    // window's layout lists ends up as the pinyin entry, as the login tests expect.
    QList<shell::InputLayout> layouts() override
    {
        return {{QStringLiteral("keyboard-us"), QString()}, {QStringLiteral("pinyin"), u("拼音")}};
    }
    // Activating a layout does nothing here.
    void activate(const QString &) override {}
};

// frmAdmin's answer: the password was right or not.
struct FakeAdmin : shell::LoginPort {
    // The fixture's session, where the fake writes its answer.
    shell::Session &session;
    bool accept = false;
    int opened = 0;
    explicit FakeAdmin(shell::Session &s) : session(s) {}
    // Each call is counted, and the administrator flag is set to whatever accept holds, as if the
    // password had been right or wrong.
    void openAdminDialog() override
    {
        ++opened;
        session.administrator = accept;
    }
};

class LoginWindow : public ProgramFolder
{
  protected:
    // The window is destroyed first, while the session, store and folder it refers to are still
    // there.
    void TearDown() override
    {
        w.reset();
        ProgramFolder::TearDown();
    }

    // An ASSERT inside a helper returns only from the helper, but the failure is still recorded
    // for the test.
    void addUsers(const QStringList &names)
    {
        for (const QString &n : names)
            ASSERT_TRUE(store.ensureUser(n));
    }
    void make()
    {
        // The window is built on fixture members, which are declared before w and so outlive it.
        w = std::make_unique<frmLogin>(session, store, lanLogin, layouts, prompts, &admin);
        // Both login signals are caught into optionals, so a test can tell "no login" apart from a
        // login under any name.
        QObject::connect(w.get(), &frmLogin::localLoggedIn,
                         [this](const QString &user) { localUser = user; });
        QObject::connect(w.get(), &frmLogin::lanLoggedIn, [this](const LanLogin &l) { lan = l; });
    }
    void show()
    {
        w->show();
        w->activateWindow();
        // Typing and focus checks need the window active, so this waits until it is.
        ASSERT_TRUE(pumpUntil([this] { return QApplication::activeWindow() == w.get(); }));
    }
    QStringList listed() const
    {
        QStringList l;
        for (int i = 0; i < w->userList->count(); ++i)
            l << w->userList->item(i)->text();
        return l;
    }
    QStringList users()
    {
        QStringList l;
        EXPECT_TRUE(store.listUsers(&l));
        return l;
    }
    void clickRow(int row, bool twice = false)
    {
        // Clicks at the centre of the row on the viewport, which takes the list's mouse events;
        // twice adds a double click on the same spot.
        const QRect r = w->userList->visualItemRect(w->userList->item(row));
        QTest::mouseClick(w->userList->viewport(), Qt::LeftButton, {}, r.center());
        if (twice)
            QTest::mouseDClick(w->userList->viewport(), Qt::LeftButton, {}, r.center());
    }
    // The hint is drawn in a different colour from typed text, read here from the box's palette.
    QColor nameColour() const { return w->nameBox->palette().color(QPalette::Text); }

    // Declaration order matters: exam comes before lanLogin, methods before layouts and session
    // before admin, because each later member is built from the earlier one.
    shell::Session session;
    shell::UserStore store;
    ExamClient exam;
    ExamLogin lanLogin{exam};
    TwoLayouts methods;
    shell::InputMethodChoice layouts{methods};
    FakeAdmin admin{session};
    std::unique_ptr<frmLogin> w;
    // Stays empty until the matching signal fires.
    std::optional<QString> localUser;
    std::optional<LanLogin> lan;
};

TEST_F(LoginWindow, TypedNameLogsInThroughTheDatabaseAndRemembersTheInputMethod)
{
    addUsers({u("tom")});
    make();
    show();
    EXPECT_EQ(listed(), QStringList{u("tom")});
    // The hint sits in the box as real text until the first key.
    EXPECT_EQ(w->nameBox->text(), u("请输入或选择用户名"));
    EXPECT_EQ(nameColour(), QColor(0, 192, 192));
    EXPECT_FALSE(w->okButton->isEnabled());
    EXPECT_TRUE(w->deleteButton->isHidden());
    EXPECT_EQ(w->layoutCombo->currentText(), u("请选择输入法"));

    // The first key clears the hint; "/" never reaches the box.
    w->nameBox->setFocus();
    // "/" is dropped as it is typed; the space stays until OK.
    QTest::keyClicks(w->nameBox, QStringLiteral("li/ lei"));
    EXPECT_EQ(w->nameBox->text(), u("li lei"));
    EXPECT_EQ(nameColour(), QColor(Qt::black));
    EXPECT_TRUE(w->okButton->isEnabled());

    // The login stores the layout id in the session and the layout's label under [IME] text.
    w->layoutCombo->setCurrentIndex(1);
    w->okButton->click();
    // On failure, the texts of any prompts shown are printed.
    ASSERT_TRUE(localUser.has_value()) << prompts.texts().join('|').toStdString();
    // OK strips the space, so "li lei" becomes "lilei", which is logged in, written back into the
    // box and added to the store.
    EXPECT_EQ(*localUser, u("lilei"));
    EXPECT_EQ(w->nameBox->text(), u("lilei"));
    EXPECT_TRUE(users().contains(u("lilei")));
    EXPECT_EQ(session.currentUser, u("lilei"));
    EXPECT_EQ(session.modeText, u("本地"));
    EXPECT_EQ(session.typingLayout, QStringLiteral("pinyin"));
    EXPECT_EQ(option("IME", "text"), u("拼音"));
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(LoginWindow, ListedUserIsCopiedByAClickAndLoggedInByADoubleClick)
{
    addUsers({u("tom"), u("小明")});
    make();
    show();
    // A single click only copies the name; logging in needs OK or a double click.
    clickRow(1);
    EXPECT_EQ(w->nameBox->text(), u("小明"));
    EXPECT_EQ(nameColour(), QColor(Qt::black));
    EXPECT_TRUE(w->okButton->isEnabled());

    // A click into the name box empties it.
    QTest::mouseClick(w->nameBox, Qt::LeftButton);
    EXPECT_EQ(w->nameBox->text(), QString());
    EXPECT_FALSE(w->okButton->isEnabled());

    clickRow(0, true);
    ASSERT_TRUE(localUser.has_value());
    EXPECT_EQ(*localUser, u("tom"));
    // Logging in under a listed name adds no second entry to the store.
    EXPECT_EQ(users(), (QStringList{u("tom"), u("小明")})); // no second table
}

TEST_F(LoginWindow, BlankNameIsRefusedAndTheWindowStays)
{
    make();
    show();
    w->nameBox->setFocus();
    QTest::keyClicks(w->nameBox, QStringLiteral("   "));
    // Blanks enable OK. The refusal comes on confirm, with an error prompt, the window still open
    // and no user created.
    ASSERT_TRUE(w->okButton->isEnabled());
    w->okButton->click();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, u("请输入用户名!"));
    EXPECT_EQ(prompts.shown[0].title, u("错误"));
    EXPECT_EQ(prompts.shown[0].icon, desktop::Icon::Error);
    EXPECT_FALSE(localUser.has_value());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(users().isEmpty());
}

TEST_F(LoginWindow, ReloginDeletesTheSelectedUserOnlyAfterYes)
{
    addUsers({u("tom"), u("amy")});
    // In a relogin the delete button is shown and OK gets another caption; delete stays disabled
    // until a row is selected.
    session.relogin = true;
    make();
    show();
    EXPECT_EQ(w->okButton->text(), u("换名登录"));
    EXPECT_FALSE(w->deleteButton->isHidden());
    EXPECT_FALSE(w->deleteButton->isEnabled());

    clickRow(1);
    EXPECT_TRUE(w->deleteButton->isEnabled());
    // The fake answers the two yes/no questions in order: no first, then yes.
    prompts.yesNo = {false, true};
    w->deleteButton->click();
    // After the no, the store and the list are both unchanged.
    EXPECT_EQ(users(), (QStringList{u("tom"), u("amy")}));
    EXPECT_EQ(listed(), (QStringList{u("tom"), u("amy")}));

    w->deleteButton->click();
    // Both questions are recorded, so the second is at index 1, and it names the selected user.
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(prompts.shown[1].text, u("用户删除后不可恢复!\r\n真的要删除用户amy吗？"));
    EXPECT_EQ(prompts.shown[1].icon, desktop::Icon::Question);
    EXPECT_EQ(users(), QStringList{u("tom")});
    EXPECT_EQ(listed(), QStringList{u("tom")});
    // After the delete, the name box is emptied and delete is disabled again because nothing is
    // selected.
    EXPECT_EQ(w->nameBox->text(), QString());
    EXPECT_FALSE(w->deleteButton->isEnabled());
}

TEST_F(LoginWindow, AdminLogsInOnlyWithTheAdministratorDialogsConsent)
{
    make();
    show();
    w->nameBox->setFocus();
    QTest::keyClicks(w->nameBox, QStringLiteral("Admin"));
    w->okButton->click();
    // First round: the fake dialog declines, so there is no login and the window stays.
    EXPECT_EQ(admin.opened, 1);
    EXPECT_FALSE(localUser.has_value());
    EXPECT_TRUE(w->isVisible());

    admin.accept = true;
    w->okButton->click();
    EXPECT_EQ(admin.opened, 2);
    ASSERT_TRUE(localUser.has_value());
    // The name typed as "Admin" is logged in in lower case once the dialog consents.
    EXPECT_EQ(*localUser, u("admin"));
}

TEST_F(LoginWindow, LoadFillsTheServerBoxesFromTheOptionFileUnlessTheDatabaseIsUnusable)
{
    struct Case {
        const char *name;
        QByteArray options;
        bool brokenDatabase;
        QString ip, port;
    };
    const Case cases[] = {
        {"saved address", "[SERVER]\r\nip=10.0.0.9\r\nport=6000\r\n", false, "10.0.0.9", "6000"},
        {"no keys: empty boxes", "[OPTION]\r\nspace=0\r\n", false, "", ""},
        {"database unusable: designed values", "[SERVER]\r\nip=10.0.0.9\r\nport=6000\r\n", true, "127.0.0.1",
         "5000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so one case's options and database never reach the next.
        QTemporaryDir dir;
        programfolder::setPath(dir.path());
        QFile f(dir.filePath("options.cfg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.options);
        f.close();
        if (c.brokenDatabase) {
            ASSERT_TRUE(QDir(dir.path()).mkdir("Zuve.db")); // a folder cannot be opened as a database
        }
        // The session is reset because the window sets userMenuEnabled on it.
        session = shell::Session{};
        prompts.shown.clear();
        make();
        EXPECT_EQ(w->serverIpBox->text(), c.ip);
        EXPECT_EQ(w->serverPortBox->text(), c.port);
        EXPECT_EQ(w->loadedDatabase(), !c.brokenDatabase);
        EXPECT_EQ(session.userMenuEnabled, !c.brokenDatabase);
        if (c.brokenDatabase) {
            ASSERT_EQ(prompts.shown.size(), 1);
            // contains is used, not equality, so the prompt may carry more text than this.
            EXPECT_TRUE(prompts.shown[0].text.contains(u("数据库Veda.db被移走或损坏，无法使用记录功能！")));
            EXPECT_EQ(prompts.shown[0].icon, desktop::Icon::Error);
        } else {
            EXPECT_TRUE(prompts.shown.isEmpty());
        }
        // The window is destroyed before its case's folder is removed at the end of the iteration.
        w.reset();
    }
}

TEST_F(LoginWindow, ControlsAnswerToTheirClassicNames)
{
    make();
    const std::pair<const char *, QObject *> named[] = {
        {"optMode_0", w->modeOptions[0]}, {"optMode_1", w->modeOptions[1]}, {"List1", w->userList},
        {"txtNewName", w->nameBox},       {"cmdOK", w->okButton},           {"txtIDNet", w->admissionBox},
        {"cmdOkNet", w->lanOkButton},     {"txtSvrPort", w->serverPortBox}, {"txtPin", w->pinBox},
    };
    for (const auto &[name, control] : named)
        EXPECT_EQ(w->findChild<QObject *>(QString::fromLatin1(name)), control) << name;
}

TEST_F(LoginWindow, ModeChoiceSwapsThePanelsAndTheServerSettingsWidenTheWindow)
{
    make();
    show();
    EXPECT_FALSE(w->lanMode());
    EXPECT_TRUE(w->localPanel->isVisible());
    EXPECT_FALSE(w->lanPanel->isVisible());

    // A real mouse click on the option button, so its click handler runs as it does on the
    // desktop.
    QTest::mouseClick(w->modeOptions[1], Qt::LeftButton);
    EXPECT_TRUE(w->lanMode());
    EXPECT_TRUE(w->lanPanel->isVisible());
    // The LAN panel moves to 40 px, 600 / 15, and the local panel to 267 px, 4000 / 15 = 266.67
    // rounded, which is outside the visible area.
    EXPECT_EQ(w->lanPanel->y(), 40);    // 600 twips
    EXPECT_EQ(w->localPanel->y(), 267); // 4000 twips, out of view
    EXPECT_FALSE(w->localPanel->isVisible());
    EXPECT_TRUE(pumpUntil([this] { return w->admissionBox->hasFocus(); }, 1000));

    w->serverIpBox->setText(QStringLiteral("10.1.2.3"));
    // The button widens the window, its arrows turn to show which way the next press goes, and the
    // IP box takes the focus with its text selected.
    w->serverOptionsButton->click();
    EXPECT_EQ(w->width(), kWidePx);
    EXPECT_EQ(w->serverOptionsButton->text(), u("内网配置<<"));
    EXPECT_TRUE(w->serverIpBox->hasFocus());
    EXPECT_EQ(w->serverIpBox->selectedText(), QStringLiteral("10.1.2.3"));
    // The server frame lies within the added width, between 280 and 533.
    EXPECT_LT(w->serverFrame->x() + w->serverFrame->width(), kWidePx);
    EXPECT_GE(w->serverFrame->x(), kNarrowPx);

    w->serverOptionsButton->click();
    EXPECT_EQ(w->width(), kNarrowPx);
    EXPECT_EQ(w->serverOptionsButton->text(), u("内网配置>>"));
    EXPECT_TRUE(w->admissionBox->hasFocus());

    // Back to the standard mode from a wide window: narrow, local panel, name box.
    w->serverOptionsButton->click();
    QTest::mouseClick(w->modeOptions[0], Qt::LeftButton);
    EXPECT_FALSE(w->lanMode());
    EXPECT_EQ(w->width(), kNarrowPx);
    EXPECT_EQ(w->serverOptionsButton->text(), u("内网配置>>"));
    EXPECT_TRUE(w->localPanel->isVisible());
    EXPECT_EQ(w->localPanel->y(), 40);
    EXPECT_TRUE(w->nameBox->hasFocus());
}

TEST_F(LoginWindow, SaveWritesTheServerAddressAndNarrowsTheWindow)
{
    make();
    show();
    // modeClicked is called directly here; the mouse path is covered by the test above.
    w->modeClicked(1);
    w->serverOptionsButton->click();
    w->serverIpBox->setText(QStringLiteral("192.168.1.20"));
    w->serverPortBox->setText(QStringLiteral("5001"));
    // Saving writes ip and port under [SERVER], narrows the window and gives the focus back to the
    // admission box.
    w->saveServerButton->click();
    EXPECT_EQ(option("SERVER", "ip"), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(option("SERVER", "port"), QStringLiteral("5001"));
    EXPECT_EQ(w->width(), kNarrowPx);
    EXPECT_EQ(w->serverOptionsButton->text(), u("内网配置>>"));
    EXPECT_TRUE(w->admissionBox->hasFocus());

    // One press widens again after a save narrowed the window.
    w->serverOptionsButton->click();
    // One press is enough, so the save left the toggle in its narrow state.
    EXPECT_EQ(w->width(), kWidePx);

    w.reset();
    // A new window reads the saved address back from the option file.
    make();
    EXPECT_EQ(w->serverIpBox->text(), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(w->serverPortBox->text(), QStringLiteral("5001"));
}

TEST_F(LoginWindow, CandidateBoxesFilterWhatIsTyped)
{
    make();
    show();
    w->modeClicked(1);
    struct Case {
        QLineEdit *box;
        QString typed, kept;
    };
    // Admission numbers keep only letters and digits, at most 18, so the 20 characters of the
    // third case lose "ij". Candidate names drop the listed punctuation and keep at most 12, so 14
    // letters lose "mn".
    const Case cases[] = {
        {w->admissionBox, QStringLiteral("A-01"), QStringLiteral("A01")},
        {w->admissionBox, QStringLiteral("x y_z.9"), QStringLiteral("xyz9")},
        {w->admissionBox, QStringLiteral("1234567890abcdefghij"), QStringLiteral("1234567890abcdefgh")},
        {w->candidateBox, QStringLiteral("a/b\\c:d*e\"f"), QStringLiteral("abcdef")},
        {w->candidateBox, QStringLiteral("g<h>i?j|k'l@m#n"), QStringLiteral("ghijklmn")},
        {w->candidateBox, QStringLiteral("abcdefghijklmn"), QStringLiteral("abcdefghijkl")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        c.box->clear();
        c.box->setFocus();
        QTest::keyClicks(c.box, c.typed);
        EXPECT_EQ(c.box->text(), c.kept);
    }
    // Input-method commits go through the same filters.
    w->admissionBox->clear();
    // The Chinese character is dropped from the admission box, leaving "A1".
    commit(w->admissionBox, u("考A1"));
    EXPECT_EQ(w->admissionBox->text(), QStringLiteral("A1"));

    // 确定 is enabled exactly while a name is there.
    w->candidateBox->clear();
    EXPECT_FALSE(w->lanOkButton->isEnabled());
    commit(w->candidateBox, u("考生甲"));
    EXPECT_EQ(w->candidateBox->text(), u("考生甲"));
    EXPECT_TRUE(w->lanOkButton->isEnabled());
    w->candidateBox->setFocus();
    // The cursor goes to the end, so the three backspaces remove all three characters.
    w->candidateBox->end(false);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(w->candidateBox, Qt::Key_Backspace);
    EXPECT_EQ(w->candidateBox->text(), QString());
    // With the box empty, confirm is disabled again.
    EXPECT_FALSE(w->lanOkButton->isEnabled());
}

TEST_F(LoginWindow, ConfirmRefusesABadAddressOrAMissingCandidate)
{
    struct Case {
        QString ip, port, id, name;
        QString message, title;
        desktop::Icon icon;
    };
    // An empty IP, or a port that is 0 or not a number, is refused as a bad address with no icon.
    // A blank admission number or name each gets its own error prompt.
    const Case cases[] = {
        {"", "5000", "A01", u("甲"), u("服务端IP和端口配置不正确！"), "Zuve", desktop::Icon::None},
        {"127.0.0.1", "0", "A01", u("甲"), u("服务端IP和端口配置不正确！"), "Zuve", desktop::Icon::None},
        {"127.0.0.1", "abc", "A01", u("甲"), u("服务端IP和端口配置不正确！"), "Zuve", desktop::Icon::None},
        {"127.0.0.1", "5000", " ", u("甲"), u("请输入准考证号!"), u("错误"), desktop::Icon::Error},
        {"127.0.0.1", "5000", "A01", " ", u("请输入考生姓名!"), u("错误"), desktop::Icon::Error},
    };
    // No show is needed, because all text is set directly, not typed.
    make();
    w->modeClicked(1);
    for (const Case &c : cases) {
        SCOPED_TRACE((c.ip + "|" + c.port + "|" + c.id + "|" + c.name).toStdString());
        prompts.shown.clear();
        w->serverIpBox->setText(c.ip);
        w->serverPortBox->setText(c.port);
        w->admissionBox->setText(c.id);
        w->candidateBox->setText(c.name);
        w->lanOkButton->click();
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(prompts.shown[0].text, c.message);
        EXPECT_EQ(prompts.shown[0].title, c.title);
        EXPECT_EQ(prompts.shown[0].icon, c.icon);
        // No connection attempt was started for any of these cases.
        EXPECT_FALSE(lanLogin.waiting());
    }
    EXPECT_TRUE(users().isEmpty()); // no candidate became a user
}

// Enter in a box of the panel that is shown confirms that panel, once.
TEST_F(LoginWindow, EnterConfirmsTheShownPanelOnce)
{
    make();
    show();
    // In LAN mode the name is filled but the admission number is empty, so Enter in either box
    // must bring the admission error.
    struct Case {
        int mode;
        QLineEdit *box;
        QString expected;
    } cases[] = {{0, w->nameBox, u("请输入用户名!")},
                 {1, w->admissionBox, u("请输入准考证号!")},
                 {1, w->candidateBox, u("请输入准考证号!")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString());
        w->modeClicked(c.mode);
        if (c.mode == 0) {
            // Blanks enable OK, so Enter reaches the confirm check.
            QTest::keyClicks(w->nameBox, QStringLiteral("  ")); // blanks only
        } else {
            w->serverIpBox->setText(QStringLiteral("127.0.0.1"));
            w->serverPortBox->setText(QStringLiteral("5000"));
            w->admissionBox->clear();
            commit(w->candidateBox, u("考生甲"));
        }
        prompts.shown.clear();
        c.box->setFocus();
        QTest::keyClick(c.box, Qt::Key_Return);
        // A list of exactly one text shows that Enter confirmed once.
        EXPECT_EQ(prompts.texts(), QStringList{c.expected});
    }
    EXPECT_FALSE(lanLogin.waiting());
}

class LanLogin_ : public LoginWindow
{
  protected:
    void SetUp() override
    {
        LoginWindow::SetUp();
        // The paper is confirmed through its dialog state with a text, a time of "3" and the pause
        // switch.
        PaperConfig::DialogState d;
        d.paper = u("春眠不觉晓，处处闻啼鸟。");
        d.time = "3";
        d.checked[PaperConfig::Pause] = true; // NOPAUSE reaches the candidate with the login reply
        paper.confirm(d);
        // The service runs on the fixture's table and paper, which are declared before it.
        service = std::make_unique<ExamService>(&table, &paper);
        QString error;
        // Port 0 lets the system choose a free port; the tests read it back from serverPort().
        ASSERT_TRUE(service->start(0, &error)) << error.toStdString();
    }
    void TearDown() override
    {
        // The window goes first, then the service, then the folder.
        w.reset();
        service.reset();
        LoginWindow::TearDown();
    }
    ScoreTable table;
    PaperConfig paper;
    std::unique_ptr<ExamService> service;
};

TEST_F(LanLogin_, CandidateLogsInAgainstTheExamServer)
{
    make();
    show();
    w->modeClicked(1);
    w->serverIpBox->setText(QStringLiteral("127.0.0.1"));
    w->serverPortBox->setText(QString::number(service->serverPort()));
    w->admissionBox->setFocus();
    // The text is typed, so the admission filter drops the hyphen.
    QTest::keyClicks(w->admissionBox, QStringLiteral("A-01"));
    commit(w->candidateBox, u("考生 甲"));
    w->lanLayoutCombo->setCurrentIndex(1);
    // Confirm starts waiting on the 100 ms timer and removes the space from the candidate name.
    w->lanOkButton->click();
    EXPECT_EQ(w->candidateBox->text(), u("考生甲"));
    EXPECT_TRUE(lanLogin.waiting());
    EXPECT_EQ(lanLogin.tickIntervalMs(), 100);
    // The candidate is a local user with a record table before the reply comes.
    EXPECT_TRUE(users().contains(u("考生甲")));
    EXPECT_TRUE(listed().contains(u("考生甲")));

    // The reply is awaited by pumping events for up to five seconds.
    ASSERT_TRUE(pumpUntil([this] { return lan.has_value(); }, 5000))
        << prompts.texts().join('|').toStdString();
    EXPECT_EQ(lan->admission, QStringLiteral("A01"));
    EXPECT_EQ(lan->name, u("考生甲"));
    EXPECT_EQ(lan->greeting, u("登录成功"));
    EXPECT_EQ(lan->words.pause, QStringLiteral("NOPAUSE"));
    EXPECT_EQ(lan->words.start, QStringLiteral("FROMSTART"));
    EXPECT_EQ(frmLogin::lanModeCaption(), u("内网模式"));
    EXPECT_FALSE(lanLogin.waiting());
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(session.lanExamMode);
    EXPECT_EQ(session.currentUser, u("考生甲"));
    EXPECT_EQ(session.modeText, QStringLiteral("A01"));
    EXPECT_EQ(session.typingLayout, QStringLiteral("pinyin"));
    EXPECT_EQ(option("IME", "text"), u("拼音"));
    EXPECT_TRUE(exam.lanMode());
    // The server's score table has exactly one row, and it holds the admission number.
    ASSERT_EQ(table.count(), 1);
    const ScoreTable::Row &row = table.row(0);
    EXPECT_NE(std::find(row.begin(), row.end(), QStringLiteral("A01")), row.end());
    EXPECT_TRUE(prompts.shown.isEmpty());
}

// The PIN box filters what is typed and goes with the login; a wrong PIN is
// shown as an error and leaves the candidate at the login window.
TEST_F(LanLogin_, AWrongPinIsShownAsAnErrorAndTheWindowStays)
{
    // The paper requires a PIN, which is set before the window connects.
    paper.pin = QStringLiteral("k42");
    make();
    show();
    w->modeClicked(1);
    w->serverIpBox->setText(QStringLiteral("127.0.0.1"));
    w->serverPortBox->setText(QString::number(service->serverPort()));
    w->admissionBox->setText(QStringLiteral("A01"));
    w->candidateBox->setText(u("考生甲"));
    w->pinBox->setFocus();
    // "#" is dropped, so the box holds "k43", which is not the paper's PIN.
    QTest::keyClicks(w->pinBox, QStringLiteral("k#43"));
    EXPECT_EQ(w->pinBox->text(), QStringLiteral("k43"));
    w->lanOkButton->click();
    ASSERT_TRUE(pumpUntil([this] { return !prompts.shown.isEmpty(); }, 5000));
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].icon, desktop::Icon::Error);
    EXPECT_EQ(prompts.shown[0].text, u("考试口令错误"));
    // After the error nothing has switched to LAN mode, and the server has recorded no one.
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(lan.has_value());
    EXPECT_FALSE(session.lanExamMode);
    EXPECT_FALSE(exam.lanMode());
    EXPECT_EQ(table.count(), 0);

    prompts.shown.clear();
    // The right PIN, confirmed again from the same window, logs in.
    w->pinBox->setText(QStringLiteral("k42"));
    w->lanOkButton->click();
    ASSERT_TRUE(pumpUntil([this] { return lan.has_value(); }, 5000))
        << prompts.texts().join('|').toStdString();
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(LanLogin_, GivesUpAfterFifteenTicksWhenNobodyListens)
{
    // Listening on port 0 and closing again gives a port that nothing listens on.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 deadPort = probe.serverPort();
    probe.close();

    make();
    show();
    w->modeClicked(1);
    w->serverIpBox->setText(QStringLiteral("127.0.0.1"));
    w->serverPortBox->setText(QString::number(deadPort));
    w->admissionBox->setText(QStringLiteral("A01"));
    w->candidateBox->setText(u("考生甲"));
    QElapsedTimer clock;
    clock.start();
    w->lanOkButton->click();
    ASSERT_TRUE(pumpUntil([this] { return !prompts.shown.isEmpty(); }, 5000));
    const qint64 waited = clock.elapsed();
    // Fifteen ticks take 1500 ms. The bound of 1300 allows for timer drift while still ruling out
    // giving up at the first refused connect, which comes back almost at once.
    EXPECT_GE(waited, 1300); // 15 ticks of 100 ms, not the first refused connect
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].icon, desktop::Icon::Error);
    EXPECT_EQ(prompts.shown[0].title, QStringLiteral("Quillmoor"));
    // The message starts with the address and port that were tried.
    EXPECT_TRUE(prompts.shown[0].text.startsWith(u("在127.0.0.1:%1未能发现服务端。").arg(deadPort)))
        << prompts.shown[0].text.toStdString();
    // After giving up nothing is waiting, the window stays open and no LAN login was reported.
    EXPECT_FALSE(lanLogin.waiting());
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(lan.has_value());
    EXPECT_FALSE(session.lanExamMode);
}

} // namespace
