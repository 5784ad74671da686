// The settings, administrator, record and name windows on the real shell
// core and a real Zuve.db; the shipped help page.
#include "fixture.h"
#include "support/imecommit.h"

#include "client/shell/core/login.h"
#include "client/shell/core/userstore.h"
#include "client/shell/windows/HelpLauncher.h"
#include "client/shell/windows/frmAdmin.h"
#include "client/shell/windows/frmName.h"
#include "client/shell/windows/frmRecord.h"
#include "client/shell/windows/frmSettings.h"
#include "common/gbk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QStringDecoder>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <memory>

namespace
{

using namespace dialogtest;
using shell::SettingsForm;

// Counts how often the settings form asks the main window to reapply its options, and keeps a copy
// of options.cfg as it stands at each call, so a test can tell whether the file was already
// written when the reapply came.
struct CountingTarget : shell::OptionsTargetPort {
    int reapplied = 0;
    QByteArray fileAtReapply;
    void reapplyOptions() override
    {
        ++reapplied;
        QFile f(programfolder::file(QStringLiteral("options.cfg")));
        if (f.open(QIODevice::ReadOnly))
            fileAtReapply = f.readAll();
    }
};

// Stands in for the colour dialog. Answers are handed out first in, first out, and an empty queue
// answers std::nullopt, as a cancelled dialog does. openedAt keeps the colour each dialog was
// opened with.
struct FakeColours : shell::ColourDialogPort {
    QList<std::optional<quint32>> answers;
    QList<quint32> openedAt;
    std::optional<quint32> pickColour(quint32 initial) override
    {
        openedAt << initial;
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
};

// Only the three listed families exist. canUse refuses any other name, which is how the
// unknown-font tests get their error prompt.
struct FakeFonts : shell::FontPort {
    QStringList known{u("宋体"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")};
    QStringList families() override { return known; }
    bool canUse(const QString &family) override { return known.contains(family); }
};

// Turns a stored colour, with red in the low byte and blue in the third, into the #rrggbb text a
// style sheet holds. For example, 0x123456 gives red 0x56, green 0x34 and blue 0x12, so "#563412";
// 64 gives "#400000".
QString styleColour(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)).name();
}

class Settings : public ProgramFolder
{
  protected:
    // Each test starts from a GBK-encoded options.cfg, the encoding the form reads. It also gets
    // two music pieces, one right-key sound and two wrong-key sounds, so the lists have entries to
    // sort and choose from.
    void SetUp() override
    {
        ProgramFolder::SetUp();
        writeFile(
            "options.cfg",
            gbk::encode(u("[OPTION]\r\nfilestart=0\r\nspace=1\r\nbackspace=0\r\nbackcolor=14926498\r\n"
                          "forecolor=64\r\ninitcolor=65280\r\nrightcolor=16744448\r\nwrongcolor=12615935\r\n"
                          "inputbackcolor=16777215\r\ninputforecolor=0\r\nfont1=DejaVu Sans\r\n"
                          "font2=DejaVu Sans\r\nfontsize=中\r\ntextsize=21.75\r\nnotesum=21\r\n"
                          "notegap=435\r\nnotewidth=439\r\noptmusic=2\r\nmusic=b.mid\r\noptsound=0\r\n"
                          "cmbright=click.wav\r\ncmbwrong=wa.wav\r\ncheckcode=1\r\n")));
        writeFile("music/a.mid", "MThd");
        writeFile("music/b.mid", "MThd");
        writeFile("music/right/click.wav", "RIFF");
        writeFile("music/wrong/wa.wav", "RIFF");
        writeFile("music/wrong/boo.wav", "RIFF");
    }
    void TearDown() override
    {
        // The form is destroyed first, while the program folder it reads and writes is still
        // there.
        w.reset();
        ProgramFolder::TearDown();
    }
    // The form holds references to the prompts, the target and the fakes, so they are fixture
    // members that outlive w.
    void make() { w = std::make_unique<frmSettings>(prompts, target, nullptr, &colours, &fonts); }
    static QStringList items(QComboBox *box)
    {
        QStringList l;
        for (int i = 0; i < box->count(); ++i)
            l << box->itemText(i);
        return l;
    }

    CountingTarget target;
    FakeColours colours;
    FakeFonts fonts;
    std::unique_ptr<frmSettings> w;
};

TEST_F(Settings, PagesShowTheStoredOptions)
{
    make();
    EXPECT_EQ(w->windowTitle(), u("青禾打字通设置"));
    // There are five pages; index 4 is the look-up page used further down.
    ASSERT_EQ(w->tabs->count(), 5);
    EXPECT_EQ(w->tabs->tabText(4), u(" 反查 "));
    EXPECT_EQ(w->tabs->currentIndex(), 0);
    EXPECT_FALSE(w->randomStartCheck->isChecked());
    EXPECT_TRUE(w->noSpaceCheck->isChecked());
    EXPECT_TRUE(w->codeLookupCheck->isChecked());
    EXPECT_EQ(w->helpLabel->text(), SettingsForm::helpText(SettingsForm::FileStart));
    // The stored back colour 14926498 is 0xE3C2A2, which shows as "#a2c2e3".
    EXPECT_TRUE(w->swatches[SettingsForm::BackColor]->styleSheet().contains(styleColour(14926498)));
    EXPECT_TRUE(w->compareSample->styleSheet().contains(styleColour(64)));
    EXPECT_EQ(w->compareFontCombo->currentText(), QStringLiteral("DejaVu Sans"));
    // The font list holds exactly the families FakeFonts reports, in the same order.
    EXPECT_EQ(items(w->compareFontCombo), fonts.known);
    EXPECT_EQ(w->sizeCombo->currentText(), u("中"));
    EXPECT_TRUE(w->musicOptions[2]->isChecked());
    EXPECT_TRUE(w->soundOptions[0]->isChecked());
    // Only the .mid files are listed, in name order; the wrong-key list likewise puts boo.wav
    // before wa.wav.
    EXPECT_EQ(items(w->musicCombo), (QStringList{"a.mid", "b.mid"}));
    EXPECT_EQ(w->musicCombo->currentText(), QStringLiteral("b.mid"));
    EXPECT_EQ(items(w->wrongSoundCombo), (QStringList{"boo.wav", "wa.wav"}));
    EXPECT_EQ(w->wrongSoundCombo->currentText(), QStringLiteral("wa.wav"));
    // Without the players nothing pretends to play.
    for (QPushButton *b : {w->playMusicButton, w->stopMusicButton, w->playRightButton, w->playWrongButton})
        EXPECT_FALSE(b->isEnabled());

    // Hovering a check box explains it.
    QEvent enter(QEvent::Enter);
    // A plain Enter event is enough for the help label to switch its text; no mouse is moved.
    QApplication::sendEvent(w->noBackspaceCheck, &enter);
    EXPECT_EQ(w->helpLabel->text(), SettingsForm::helpText(SettingsForm::BackSpace));
}

TEST_F(Settings, ConfirmWritesWhatThePagesShowAndReappliesOnce)
{
    make();
    w->randomStartCheck->click();
    w->noSpaceCheck->click();
    // The first colour dialog returns a colour and the second is cancelled.
    colours.answers = {0x00123456u, std::nullopt};
    w->swatchButtons[SettingsForm::RightColor]->click();
    EXPECT_TRUE(w->rightCellSample->styleSheet().contains(styleColour(0x123456)));
    // A cancelled dialog hands back its last colour, which the next swatch takes.
    w->swatchButtons[SettingsForm::InputBackColor]->click();
    // The first dialog opens at 0, not at the stored right colour 16744448. The second opens at
    // the colour the first one returned, and cancelling it leaves that colour on the input back
    // swatch, as the expected file below shows.
    EXPECT_EQ(colours.openedAt, (QList<quint32>{0, 0x123456}));
    // Emitting textActivated stands in for the user picking this entry from the list.
    emit w->sizeCombo->textActivated(u("大"));
    emit w->inputFontCombo->textActivated(QStringLiteral("Noto Sans CJK SC"));
    EXPECT_EQ(w->inputSample->font().family(), QStringLiteral("Noto Sans CJK SC"));
    w->soundOptions[1]->click();
    emit w->wrongSoundCombo->textActivated(QStringLiteral("boo.wav"));
    w->codeLookupCheck->click();

    w->okButton->click();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(target.reapplied, 1);
    // The main window re-reads a file that already holds the new values.
    EXPECT_TRUE(target.fileAtReapply.contains("notesum=17"));
    // The size choice moves the dependent keys together, from the stored 21, 435, 439 and 21.75 to
    // 17, 525, 530 and 26.25. Keys the test never touched, such as font1 and optmusic, must come
    // back unchanged.
    const std::pair<const char *, QString> expected[] = {
        {"filestart", "1"},
        {"space", "0"},
        {"rightcolor", QString::number(0x123456)},
        {"inputbackcolor", QString::number(0x123456)},
        {"fontsize", u("大")},
        {"notesum", "17"},
        {"notegap", "525"},
        {"notewidth", "530"},
        {"textsize", "26.25"},
        {"font1", "DejaVu Sans"},
        {"font2", "Noto Sans CJK SC"},
        {"optmusic", "2"},
        {"music", "b.mid"},
        {"optsound", "1"},
        {"cmbwrong", "boo.wav"},
        {"checkcode", "0"},
    };
    // The key is streamed with each failure so the mismatching entry is named.
    for (const auto &[key, value] : expected)
        EXPECT_EQ(option("OPTION", key), value) << key;
}

// The sound page on the main window's players: the buttons show and act as
// the options say, and every click reaches the players.
TEST_F(Settings, SoundPageButtonsPlayThroughThePlayers)
{
    // Logs each port call as a string, so the whole order of calls can be compared in one check.
    struct Preview : shell::SoundPreviewPort {
        QStringList calls;
        void opened() override { calls << "opened"; }
        void musicChosen(const QString &f) override { calls << "music " + f; }
        void rightChosen(const QString &f) override { calls << "right " + f; }
        void wrongChosen(const QString &f) override { calls << "wrong " + f; }
        void playMusic() override { calls << "play music"; }
        void stopMusic() override { calls << "stop music"; }
        void playRight() override { calls << "play right"; }
        void playWrong() override { calls << "play wrong"; }
        void closed() override { calls << "closed"; }
    } preview;
    // The extra argument wires the sound page to the players. Built through make() without it, the
    // play buttons stay disabled, as the first test checks.
    w = std::make_unique<frmSettings>(prompts, target, nullptr, &colours, &fonts, &preview);
    w->show();
    // Index 3 is the page holding the sound controls. The isVisible checks below need both the
    // window and this page shown.
    w->tabs->setCurrentIndex(3);
    // Stored: a chosen piece, no key sounds.
    EXPECT_TRUE(w->playMusicButton->isVisible() && w->playMusicButton->isEnabled());
    EXPECT_FALSE(w->stopMusicButton->isEnabled());
    EXPECT_FALSE(w->playRightButton->isVisible());
    EXPECT_FALSE(w->rightSoundCombo->isEnabled());

    w->playMusicButton->click();
    // While music plays, only stop is enabled.
    EXPECT_FALSE(w->playMusicButton->isEnabled());
    EXPECT_TRUE(w->stopMusicButton->isEnabled());
    w->stopMusicButton->click();
    emit w->musicCombo->textActivated(QStringLiteral("a.mid"));
    // Choosing the second music option hides the play button and greys the piece list.
    w->musicOptions[1]->click();
    EXPECT_FALSE(w->playMusicButton->isVisible());
    EXPECT_FALSE(w->musicCombo->isEnabled());
    w->soundOptions[1]->click();
    EXPECT_TRUE(w->playWrongButton->isVisible() && w->playWrongButton->isEnabled());
    emit w->wrongSoundCombo->textActivated(QStringLiteral("boo.wav"));
    w->playWrongButton->click();
    w->playRightButton->click();
    w->close();
    // Every click and list choice reaches the port in the order it happened, between "opened" and
    // "closed".
    EXPECT_EQ(preview.calls, (QStringList{"opened", "play music", "stop music", "music a.mid", "stop music",
                                          "wrong boo.wav", "play wrong", "play right", "closed"}));
    // preview is local to this test, so the form that points at it is destroyed here, not later in
    // TearDown after preview is gone.
    w.reset();
}

TEST_F(Settings, DefaultsThenCloseBoxLeaveTheFileAsItWas)
{
    // Raw bytes are compared, not parsed keys, so any rewrite of the file at all would show.
    const QByteArray before = readFile("options.cfg");
    make();
    // Defaults change only what the pages show; the default fore colour is the same 64 as the
    // stored one.
    w->defaultsButton->click();
    EXPECT_FALSE(w->noSpaceCheck->isChecked());
    EXPECT_EQ(w->compareFontCombo->currentText(), u("Noto Serif CJK SC"));
    EXPECT_TRUE(w->musicOptions[1]->isChecked());
    EXPECT_TRUE(w->soundOptions[1]->isChecked());
    EXPECT_TRUE(w->swatches[SettingsForm::ForeColor]->styleSheet().contains(styleColour(64)));
    // Closing with the close box rejects the dialog, so there is no reapply and the file bytes
    // stay unchanged.
    w->close();
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_EQ(target.reapplied, 0);
    EXPECT_EQ(readFile("options.cfg"), before);
}

TEST_F(Settings, UnknownFontIsRefusedAndNeverWritten)
{
    make();
    const QString shownBefore = w->compareSample->font().family();
    // The unknown name brings exactly one error prompt, and the sample keeps its family.
    emit w->compareFontCombo->textActivated(QStringLiteral("No Such Font"));
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, u("无效字体名。"));
    EXPECT_EQ(prompts.shown[0].icon, desktop::Icon::Error);
    EXPECT_EQ(w->compareSample->font().family(), shownBefore);
    EXPECT_EQ(w->compareFontCombo->currentText(), QStringLiteral("No Such Font")); // the list keeps the text
    // Confirming afterwards writes the last accepted font, not the text left in the list.
    w->okButton->click();
    EXPECT_EQ(option("OPTION", "font1"), QStringLiteral("DejaVu Sans"));
}

// A name typed into a font list counts when Enter is pressed, as a chosen
// entry does: a known font goes to the sample, an unknown one is refused aloud.
TEST_F(Settings, FontNameTypedAndEnteredIsAppliedOrRefused)
{
    make();
    w->show();
    // Each case pairs a list with the sample it drives. Known names run first, so each unknown
    // name is checked against a sample that has already changed.
    struct Case {
        QComboBox *list;
        QLabel *sample;
        QString typed;
        bool known;
    } cases[] = {{w->compareFontCombo, w->compareSample, QStringLiteral("Noto Sans CJK SC"), true},
                 {w->inputFontCombo, w->inputSample, QStringLiteral("Noto Sans CJK SC"), true},
                 {w->compareFontCombo, w->compareSample, QStringLiteral("No Such Font"), false},
                 {w->inputFontCombo, w->inputSample, QStringLiteral("No Such Font"), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " in " + c.list->objectName().toStdString());
        // Prompts are cleared for each case so it sees only its own.
        prompts.shown.clear();
        const QString shownBefore = c.sample->font().family();
        // Keys go to the list, which has the focus, as on the desktop.
        c.list->lineEdit()->selectAll();
        QTest::keyClicks(c.list, c.typed);
        // Return on the editable list is what makes a typed name count.
        QTest::keyClick(c.list, Qt::Key_Return);
        if (c.known) {
            EXPECT_TRUE(prompts.shown.isEmpty());
            EXPECT_EQ(c.sample->font().family(), c.typed);
        } else {
            ASSERT_EQ(prompts.texts(), QStringList{u("无效字体名。")});
            EXPECT_EQ(c.sample->font().family(), shownBefore);
        }
        EXPECT_EQ(c.list->currentText(), c.typed);
    }
    // Both lists now show the unknown name, yet the file gets the last accepted family for each.
    w->okButton->click();
    EXPECT_EQ(option("OPTION", "font1"), QStringLiteral("Noto Sans CJK SC"));
    EXPECT_EQ(option("OPTION", "font2"), QStringLiteral("Noto Sans CJK SC"));
}

TEST_F(Settings, LookUpPageFindsTheCodesOfTheFirstCharacter)
{
    // Each line of these GBK look-up files is a character followed by its code. 用 is in both
    // files, 我 only in the pinyin one.
    writeFile("winpy.db", gbk::encode(u("我wo\r\n用yong\r\n")));
    writeFile("winwb.db", gbk::encode(u("用et\r\n")));
    make();
    w->show();
    w->activateWindow();
    // The window must be active before the page changes, or the find box cannot take the focus.
    ASSERT_TRUE(pumpUntil([this] { return QApplication::activeWindow() == w.get(); }));
    w->tabs->setCurrentIndex(4);
    EXPECT_TRUE(pumpUntil([this] { return w->findBox->hasFocus(); }, 1000));

    // The text arrives as an input-method commit, the way Chinese text reaches the box on the
    // desktop.
    commit(w->findBox, u("用户"));
    w->findButton->click();
    // Only the first of the two characters is looked up.
    EXPECT_EQ(w->foundChar->text(), u("用"));
    EXPECT_EQ(w->foundPinyin->text(), QStringLiteral("yong"));
    EXPECT_EQ(w->foundWubi->text(), QStringLiteral("et"));
    // The whole entry is left selected, so the next entry replaces it.
    EXPECT_EQ(w->findBox->selectedText(), u("用户"));

    // In the pinyin list only: no five-stroke code is shown for it.
    w->findBox->setText(u("我"));
    // Enter in the find box runs the look-up just as the button does.
    QTest::keyClick(w->findBox, Qt::Key_Return);
    EXPECT_EQ(w->foundPinyin->text(), QStringLiteral("wo"));
    EXPECT_EQ(w->foundWubi->text(), QString());
    EXPECT_TRUE(w->isVisible()); // Enter looks up; it does not confirm the dialog
}

TEST_F(Settings, ControlsAnswerToTheirClassicNames)
{
    make();
    // Arrays are numbered by index: the swatches in SettingsForm::Swatch order.
    const std::pair<const char *, QObject *> named[] = {
        {"TabStrip1", w->tabs},
        {"chkSpace", w->noSpaceCheck},
        {"lblChar2", w->inputSample},
        {"lblSwatch_0", w->swatches[SettingsForm::BackColor]},
        {"cmdSwatch_6", w->swatchButtons[SettingsForm::InputForeColor]},
        {"optMusic_2", w->musicOptions[2]},
        {"optSound_1", w->soundOptions[1]},
        {"txtFind", w->findBox},
        {"cmdOK", w->okButton},
    };
    // Each control is looked up by its object name; a wrong name gives another object or null, and
    // the failure message names it.
    for (const auto &[name, control] : named)
        EXPECT_EQ(w->findChild<QObject *>(QString::fromLatin1(name)), control) << name;
}

class Admin : public ProgramFolder
{
  protected:
    // A fixed clock, so the saved date can be compared with generalDateTime of the same instant.
    struct Clock : FakeClock {
        Clock() { at = QDateTime(QDate(2026, 3, 9), QTime(9, 5, 3)); }
    } clock;
    // Receives the administrator flag the dialog sets.
    shell::Session session;
};

TEST_F(Admin, PasswordOpensTheExamSwitchWhichIsSavedToTheOptionFile)
{
    // The registry is an INI file inside the test's program folder, and the dialog reads
    // exammode=1 from it at construction.
    QSettings registry(file("registry.ini"), QSettings::IniFormat);
    registry.setValue("exammode", "1");
    frmAdmin w(session, prompts, clock, registry);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Manager"));
    EXPECT_EQ(w.examCheck->text(), u("进入考试状态，打开文章次数最多为3次"));
    EXPECT_TRUE(w.examCheck->isChecked());
    EXPECT_TRUE(w.examPanel->isHidden());

    // This password differs from the accepted one only in letter case and is refused, so the check
    // is case-sensitive.
    w.passwordBox->setText(QStringLiteral("KILNPOD"));
    w.okButton->click();
    EXPECT_EQ(prompts.texts(), QStringList{u("密码错误！")});
    EXPECT_TRUE(w.examPanel->isHidden());
    EXPECT_FALSE(session.administrator);

    w.passwordBox->setText(QStringLiteral("kilnpod"));
    // The right password shows the hidden exam panel and marks the session as administrator.
    w.okButton->click();
    EXPECT_FALSE(w.examPanel->isHidden());
    EXPECT_TRUE(session.administrator);

    // Unchecking the exam switch and saving writes exam=0 and the clock's time to the CNT section
    // of the option file.
    w.examCheck->click();
    w.saveButton->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(option("CNT", "exam"), QStringLiteral("0"));
    EXPECT_EQ(option("CNT", "date"), shell::generalDateTime(clock.now()));
}

TEST_F(Admin, ClosingWithoutSavingWritesNothing)
{
    QSettings registry(file("registry.ini"), QSettings::IniFormat);
    frmAdmin w(session, prompts, clock, registry);
    EXPECT_FALSE(w.examCheck->isChecked());
    w.passwordBox->setText(QStringLiteral("kilnpod"));
    w.okButton->click();
    w.examCheck->click();
    // Closing without saving keeps the administrator flag, and no option file is created in the
    // empty folder.
    w.close();
    EXPECT_TRUE(session.administrator); // the admin login still goes on
    EXPECT_FALSE(QFile::exists(file("options.cfg")));
}

class Records : public ProgramFolder
{
  protected:
    shell::UserStore store;
    // Builds a record from the three texts that vary. The other four fields are fixed, so each
    // test names only what it checks.
    static shell::RecordTexts texts(const char *elapsed, const char *score, const char *speed)
    {
        return {u(elapsed), u(score), u(speed), "30", "2", "93.75%", u("春晓")};
    }
    // Reads the display text of one grid cell through the view's model.
    static QString cell(frmRecord &w, int row, int column)
    {
        return w.recordGrid->model()->index(row, column).data().toString();
    }
};

TEST_F(Records, ViewerShowsAndDeletesTheRecordsOfHostileNames)
{
    const QDateTime first(QDate(2026, 3, 9), QTime(9, 5, 3));
    const QDateTime second = first.addSecs(60);
    // Both names are full of SQL punctuation: quotes, brackets, a semicolon and a comment mark. A
    // user b is created each round and must still be listed at the end.
    for (const QString &name : {u("a);drop table b;--"), u("o'\"q[x]")}) {
        SCOPED_TRACE(name.toStdString());
        // In the second round b already exists, and ensureUser still succeeds.
        ASSERT_TRUE(store.ensureUser(QStringLiteral("b")));
        ASSERT_TRUE(store.ensureUser(name));
        // Two records share date, score and speed; the viewer's delete takes both.
        ASSERT_TRUE(store.appendRecord(name, texts("1分00秒", "36分", "40"), first));
        ASSERT_TRUE(store.appendRecord(name, texts("2分00秒", "36分", "40"), first));
        ASSERT_TRUE(store.appendRecord(name, texts("3分00秒", "50分", "55"), second));

        // The viewer reads this name's records when it is constructed.
        frmRecord w(name, prompts);
        EXPECT_EQ(w.windowTitle(), name + u("的成绩记录"));
        ASSERT_EQ(w.recordGrid->model()->rowCount(), 3);
        EXPECT_EQ(cell(w, 2, 1), u("3分00秒"));
        EXPECT_EQ(cell(w, 2, 7), u("春晓"));
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(w.recordGrid->model()->headerData(c, Qt::Horizontal).toString(),
                      QString::fromUtf16(shell::kRecordColumns[size_t(c)]));
        // Widths come from twips at 15 per pixel, rounded; 2050 / 15 is 136.67, so 137.
        EXPECT_EQ(w.recordGrid->columnWidth(0), 137); // 2050 twips
        EXPECT_TRUE(w.recordGrid->verticalHeader()->isHidden());

        // Deleting the selected row also removes the other row with the same date, score and
        // speed, with no prompt, leaving only the 50-point record.
        w.recordGrid->selectRow(1);
        w.deleteButton->click();
        EXPECT_TRUE(prompts.shown.isEmpty());
        ASSERT_EQ(w.recordGrid->model()->rowCount(), 1);
        EXPECT_EQ(cell(w, 0, 2), u("50分"));
        // 1700 twips is 113.33 pixels, so 113, and this width is kept after the model is read
        // again following the delete.
        EXPECT_EQ(w.recordGrid->columnWidth(7), 113); // 1700 twips, kept after the re-read

        QStringList users;
        ASSERT_TRUE(store.listUsers(&users));
        EXPECT_TRUE(users.contains(QStringLiteral("b")));
        EXPECT_TRUE(users.contains(name));
    }
}

// Enter is how a pupil closes the window; 删除 asks nothing, so Enter must
// not reach it.
TEST_F(Records, EnterClosesTheViewerAndDeletesNothing)
{
    const QString user = u("小明");
    ASSERT_TRUE(store.ensureUser(user));
    ASSERT_TRUE(
        store.appendRecord(user, texts("1分00秒", "36分", "40"), QDateTime(QDate(2026, 3, 9), QTime(9, 5))));
    frmRecord w(user, prompts);
    w.show();
    // The window must be exposed before the grid can take the key press.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.recordGrid->setFocus();
    w.recordGrid->selectRow(0);
    // Return on the grid with a row selected accepts the dialog, and the record count stays 1.
    QTest::keyClick(w.recordGrid, Qt::Key_Return);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.recordGrid->model()->rowCount(), 1);
}

// The column widths were set for a narrower font: no heading and no value
// of a long test may be cut off.
TEST_F(Records, EveryHeadingAndValueFitsItsColumn)
{
    const QString user = u("小明");
    ASSERT_TRUE(store.ensureUser(user));
    // A long value in every field, so any column that is too narrow shows up.
    const shell::RecordTexts big{u("10分00秒"),
                                 u("322.5分"),
                                 u("10013字/分钟"),
                                 "10013",
                                 "12345",
                                 "100%",
                                 u("一篇题目很长很长的练习文章")};
    ASSERT_TRUE(store.appendRecord(user, big, QDateTime(QDate(2026, 12, 12), QTime(19, 5, 3))));

    frmRecord w(user, prompts);
    w.show();
    QTableView *grid = w.recordGrid;
    // Room for the cell's focus frame: its horizontal margin plus one pixel, on each side.
    const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    const QFontMetrics metrics(grid->font());
    for (int c = 0; c < 8; ++c) {
        const QString value = grid->model()->index(0, c).data().toString();
        SCOPED_TRACE(value.toStdString());
        // Each column has three floors: the value's text width plus the margin, the header's size
        // hint, and the designed twips width rounded to the nearest pixel, for example (1700 + 7)
        // / 15 = 113.
        EXPECT_GE(grid->columnWidth(c), metrics.horizontalAdvance(value) + margin);
        EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c));
        EXPECT_GE(grid->columnWidth(c), (shell::RecordViewer::kColumnTwips[size_t(c)] + 7) / 15);
    }
    // After widening, all columns together still fit in the viewport without horizontal scrolling.
    EXPECT_LE(grid->horizontalHeader()->length(), grid->viewport()->width()) << "the window fits the grid";
}

TEST_F(Records, UnreadableTableIsReportedNotShownAsEmptySuccess)
{
    // This name was never added, so the viewer has nothing to read and reports one error at
    // construction.
    frmRecord w(u("没有这个用户"), prompts);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].icon, desktop::Icon::Error);
    // Delete on the empty grid adds no second prompt.
    w.deleteButton->click(); // nothing to delete, nothing breaks
    EXPECT_EQ(prompts.shown.size(), 1);
}

TEST_F(Records, NameDialogFiltersTheNameAndMakesItTheCurrentUser)
{
    shell::Session session;
    // The dialog shows the current name in its note. Pressing OK on an empty box prompts and
    // leaves the session as it was.
    session.currentUser = u("用户一");
    frmName w(session, store, prompts);
    EXPECT_EQ(w.windowTitle(), u("青禾打字通"));
    EXPECT_EQ(w.noteLabel->text(), u("填上名字吧，不能叫“用户一”哦。"));

    w.okButton->click();
    EXPECT_EQ(prompts.texts(), QStringList{u("请输入用户名!")});
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_EQ(session.currentUser, u("用户一"));

    w.nameBox->setFocus();
    // "/" and "#" are dropped as they are typed; the space stays until OK.
    QTest::keyClicks(w.nameBox, QStringLiteral("li/ l#ei"));
    // Input-method text is added after the typed part.
    commit(w.nameBox, u("同学"));
    EXPECT_EQ(w.nameBox->text(), u("li lei同学"));
    // OK strips the space, writes the result back into the box, makes it the current user in local
    // mode and adds it to the store.
    w.okButton->click();
    EXPECT_EQ(w.nameBox->text(), u("lilei同学"));
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(session.currentUser, u("lilei同学"));
    EXPECT_EQ(session.modeText, u("本地"));
    QStringList users;
    ASSERT_TRUE(store.listUsers(&users));
    EXPECT_TRUE(users.contains(u("lilei同学")));
}

TEST(HelpPage, ShippedInTheProgramFolderWhereTheLauncherLooks)
{
    // The program folder points at the distribution folder only long enough to resolve the help
    // URL.
    programfolder::setPath(QStringLiteral(ZUVE_DIST_DIR));
    const QString path = HelpLauncher::helpUrl().toLocalFile();
    // The override is cleared before any assertion, so a failure below cannot leave later tests on
    // the distribution folder.
    programfolder::clearOverride();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = f.readAll();
    // A decoder object is used so hasError can report any byte that is not valid UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    EXPECT_FALSE(utf8.hasError());
    // The page must also declare UTF-8 itself.
    EXPECT_TRUE(bytes.contains("<meta charset=\"utf-8\">"));
    for (const char *topic : {"开始测试", "选项设置", "考试状态", "内网模式", "examhost"})
        EXPECT_TRUE(text.contains(u(topic))) << topic;
}

} // namespace
