// The moments that drive the four players, from a real practice engine and
// settings-page calls down to the commands each player receives.

#include "client/audio/soundboard.h"
#include "client/engine/practiceengine.h"
#include "common/gbk.h"
#include "common/programfolder.h"
#include "engine/fakeports.h"
#include "fakeaudio.h"
#include "support/qtprint.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>

namespace
{

using audio::SoundBoard;
using audiotest::RecordingOutput;

// Turns a UTF-8 literal into a QString.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Start, Pause and Continue all call begin; the scenarios show that the same call starts, pauses
// and continues, so the three names only make the steps readable.
enum class Do {
    Load,     // an article is loaded and the 10 ms opening runs
    LoadOnly, // loaded, the opening not run yet
    Start,
    Right,
    Wrong,
    Pause,
    Continue,
    Stop,
    PieceEnds,
    Restart, // the 2000 ms tick
    OpenSettings,
    CloseSettings,
    ChooseMusic, // cmbMusic: b.mid
    ChooseRight, // cmbRight: boo.wav
    PreviewMusic,
    StopMusic,
    PreviewRight,
    PreviewWrong,
};

// Builds a real engine whose sounds port is a SoundBoard on recording players, inside a temporary
// program folder holding one article and the music folders.
class Moments : public ::testing::Test
{
  protected:
    QTemporaryDir dir;
    RecordingOutput out;
    enginetest::FakeDesktop desk;
    std::unique_ptr<SoundBoard> board;
    std::unique_ptr<engine::PracticeEngine> eng;

    void SetUp() override
    {
        // Redirects the program folder to the temporary directory so the engine and the board find
        // Files and music there; TearDown clears the override.
        programfolder::setPath(dir.path());
        QDir d(dir.path());
        for (const char *folder : {"Files", "music/right", "music/wrong", "music/else"})
            ASSERT_TRUE(d.mkpath(u(folder)));
        QFile article(dir.filePath(u("Files/测试.txt")));
        ASSERT_TRUE(article.open(QIODevice::WriteOnly));
        // The article is stored GBK-encoded, as the engine reads it.
        article.write(gbk::encode(u("你好世界，我们在学校里学习打字。")));
    }
    void TearDown() override
    {
        // The engine goes first because it holds a pointer to the board through Ports.sounds.
        eng.reset();
        board.reset();
        programfolder::clearOverride();
    }
    // Creates empty files; only the names matter, since the recording players never read them.
    void pieces(std::initializer_list<const char *> names)
    {
        for (const char *n : names) {
            QFile f(dir.filePath(u("music/") + u(n)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    // The log is cleared after the options apply, so a scenario's expected commands start with its
    // own steps and leave out construction commands such as end Open stop.wav.
    void make(qint16 optmusic, qint16 optsound, const char *music = "")
    {
        board = std::make_unique<SoundBoard>(out, desk.clock);
        engine::Ports p = desk.ports();
        p.sounds = board.get();
        eng = std::make_unique<engine::PracticeEngine>(p);
        engine::PracticeOptions o;
        o.optmusic = optmusic;
        o.optsound = optsound;
        o.music = u(music);
        eng->applyOptions(o);
        out.log.clear();
    }
    // True from begin until stop, whether the test is running or paused.
    bool underWay() const { return eng->clockRunning() || eng->paused(); }
    void run(Do step)
    {
        // The next character still to type; Right commits it, and Wrong commits x or y, whichever
        // differs from it.
        const QString next = eng->standardText().mid(eng->inputText().size(), 1);
        switch (step) {
        case Do::Load:
            ASSERT_TRUE(eng->loadLocalArticle(u("测试.txt")));
            // Loading leaves a pending open; firing its timer here stands in for the 10 ms
            // opening.
            ASSERT_TRUE(board->openPending());
            board->openTimerFired();
            break;
        case Do::LoadOnly:
            ASSERT_TRUE(eng->loadLocalArticle(u("测试.txt")));
            break;
        case Do::Start:
        case Do::Pause:
        case Do::Continue:
            eng->begin();
            break;
        case Do::Right:
            eng->commitText(next);
            break;
        case Do::Wrong:
            eng->commitText(next == u("x") ? u("y") : u("x"));
            break;
        case Do::Stop:
            eng->stop();
            break;
        case Do::PieceEnds:
            // Players are indexed in creation order, which matches the names makePlayer hands out.
            out.players[SoundBoard::Music]->playToTheEnd();
            break;
        case Do::Restart:
            // Fires the 2000 ms restart tick by hand.
            board->restartTimerFired();
            break;
        case Do::OpenSettings:
            board->settingsOpened(underWay());
            break;
        case Do::CloseSettings:
            board->settingsClosed(underWay(), eng->clockRunning());
            break;
        case Do::ChooseMusic:
            board->chooseMusic(u("b.mid"));
            break;
        case Do::ChooseRight:
            board->chooseRightKey(u("boo.wav"));
            break;
        case Do::PreviewMusic:
            board->previewMusic();
            break;
        case Do::StopMusic:
            board->stopMusic();
            break;
        case Do::PreviewRight:
            board->previewRightKey();
            break;
        case Do::PreviewWrong:
            board->previewWrongKey();
            break;
        }
    }
};

// One scenario: the options, the music folder's contents, the random draws, the steps, and the
// exact command log expected.
struct Scenario {
    const char *name;
    qint16 optmusic, optsound;
    const char *music;         // the chosen piece (optmusic 2)
    bool noPieces;             // an empty music folder
    // With a.mid, b.mid and c.mid present, a draw picks by name order, in thirds: 0.0 gives a.mid,
    // 0.4 and 0.5 give b.mid, 0.99 gives c.mid, even though the files are created as c, a, b.
    std::vector<double> draws; // the random numbers, in order
    std::vector<Do> steps;
    QStringList commands;
    const char *tip; // txtSum's tool tip at the end: the file name
};

const QString kRightOpen = QStringLiteral("right Open click.wav");
const QString kWrongOpen = QStringLiteral("wrong Open wa.wav");
// A stop closes both key players and the music, then rewinds and plays the end sound.
const QStringList kEnd = {"right Close", "wrong Close", "music Close", "end Prev", "end Play"};

// clang-format off
const Scenario kScenarios[] = {
    {"a whole test with random music and key sounds", 1, 1, "", false, {0.5},
     {Do::Load, Do::Start, Do::Right, Do::Wrong, Do::Pause, Do::Continue, Do::Stop},
     QStringList{"music Open b.mid", kRightOpen, kWrongOpen, "music Play", "right Prev", "right Play",
                 "wrong Prev", "wrong Play", "music Pause", "music Play"} + kEnd,
     "b.mid"},
    {"no music, no key sounds: only the end sound", 0, 0, "", false, {},
     {Do::Load, Do::Start, Do::Right, Do::Wrong, Do::Stop},
     kEnd, ""},
    {"the chosen piece is opened on load", 2, 0, "c.mid", false, {},
     {Do::Load, Do::Start},
     {"music Open c.mid", "music Play"}, "c.mid"},
    {"a begin inside the 10 ms finds the players opened", 2, 1, "c.mid", false, {},
     {Do::LoadOnly, Do::Start},
     {"music Open c.mid", kRightOpen, kWrongOpen, "music Play"}, "c.mid"},
    {"random: an ended piece is followed by a fresh draw", 1, 0, "", false, {0.0, 0.99},
     {Do::Load, Do::Start, Do::PieceEnds, Do::Restart, Do::Restart},
     {"music Open a.mid", "music Play", "music Close", "music Open c.mid", "music Play"}, "c.mid"},
    {"random: the same piece can follow itself", 1, 0, "", false, {0.4, 0.4},
     {Do::Load, Do::Start, Do::PieceEnds, Do::Restart},
     {"music Open b.mid", "music Play", "music Close", "music Open b.mid", "music Play"}, "b.mid"},
    {"chosen: the piece repeats", 2, 0, "a.mid", false, {},
     {Do::Load, Do::Start, Do::PieceEnds, Do::Restart},
     {"music Open a.mid", "music Play", "music Close", "music Open a.mid", "music Play"}, "a.mid"},
    {"no tick restarts a piece that has not ended", 2, 0, "a.mid", false, {},
     {Do::Load, Do::Restart},
     {"music Open a.mid"}, "a.mid"},
    {"random with an empty music folder: no music", 1, 1, "", true, {0.5},
     {Do::Load, Do::Start},
     {"music Close", kRightOpen, kWrongOpen, "music Play"}, ""},
    {"settings between tests: previews, then the players are ready again", 1, 1, "", false, {0.0, 0.99},
     {Do::OpenSettings, Do::ChooseMusic, Do::PreviewMusic, Do::StopMusic, Do::ChooseRight, Do::PreviewRight,
      Do::CloseSettings},
     {"music Open a.mid", kRightOpen, kWrongOpen,
      "music Close", "music Open b.mid", "music Prev", "music Play", "music Stop",
      "right Close", "right Open boo.wav", "right Prev", "right Play",
      "music Close", "right Close", "wrong Close", "music Open c.mid", kRightOpen, kWrongOpen},
     "c.mid"},
    {"key sounds off when the dialog opened: a preview opens the file", 0, 0, "", false, {},
     {Do::OpenSettings, Do::PreviewWrong, Do::PreviewWrong},
     {"wrong Open wa.wav", "wrong Prev", "wrong Play", "wrong Prev", "wrong Play"}, ""},
    {"settings during a test leave its music playing", 1, 1, "", false, {0.0},
     {Do::Load, Do::Start, Do::OpenSettings, Do::ChooseRight, Do::CloseSettings, Do::Right},
     {"music Open a.mid", kRightOpen, kWrongOpen, "music Play",
      "right Close", "right Open boo.wav",
      "right Close", "wrong Close", kRightOpen, kWrongOpen,
      "right Prev", "right Play"},
     "a.mid"},
    {"a piece chosen during a test plays on after the dialog", 1, 0, "", false, {0.0},
     {Do::Load, Do::Start, Do::OpenSettings, Do::ChooseMusic, Do::CloseSettings},
     {"music Open a.mid", "music Play",
      "music Close", "music Open b.mid",
      "right Close", "wrong Close", "music Close", "music Open b.mid", "music Play"},
     "b.mid"},
    {"a preview that ends with no music chosen does not start again", 0, 0, "", false, {},
     {Do::OpenSettings, Do::ChooseMusic, Do::PreviewMusic, Do::PieceEnds, Do::Restart},
     {"music Close", "music Open b.mid", "music Prev", "music Play", "music Close"}, "b.mid"},
};
// clang-format on

TEST_F(Moments, EachScenarioSendsItsCommandsInOrder)
{
    for (const Scenario &s : kScenarios) {
        SCOPED_TRACE(s.name);
        // The music folder is rebuilt for each scenario, so a noPieces scenario really sees it
        // empty.
        QDir(dir.filePath(u("music"))).removeRecursively();
        QDir(dir.path()).mkpath(u("music"));
        if (!s.noPieces)
            pieces({"c.mid", "a.mid", "b.mid"});
        // The draws are queued before make, because options can already draw a piece when they
        // apply.
        desk.clock.randoms.assign(s.draws.begin(), s.draws.end());
        make(s.optmusic, s.optsound, s.music);
        QSignalSpy tips(board.get(), &SoundBoard::musicPathChanged);
        for (Do step : s.steps)
            run(step);
        EXPECT_EQ(out.log, s.commands);
        // The file name the board last chose must match the tip, or be empty when no music was
        // chosen.
        EXPECT_EQ(QFileInfo(board->musicPath()).fileName(), u(s.tip));
        // The tip, where shown, named what the player had opened.
        if (!tips.isEmpty()) {
            EXPECT_EQ(tips.last().at(0).toString(), board->musicPath());
        }
        board.reset();
        eng.reset();
        // Clearing the list restarts makePlayer's naming at music for the next board.
        out.players.clear();
    }
}

TEST_F(Moments, EndSoundIsOpenedWhenOptionsApply)
{
    pieces({"a.mid"});
    board = std::make_unique<SoundBoard>(out, desk.clock);
    engine::Ports p = desk.ports();
    p.sounds = board.get();
    eng = std::make_unique<engine::PracticeEngine>(p);
    // Building the engine on the board opens the end sound before any options apply.
    EXPECT_EQ(out.log.last(), u("end Open stop.wav"));
    engine::PracticeOptions o;
    o.music = u("a.mid");
    o.cmbright = u("boo.wav");
    eng->applyOptions(o);
    // Option file names resolve under music for the piece and under music/right for the key sound.
    EXPECT_EQ(board->musicPath(), dir.filePath(u("music/a.mid")));
    EXPECT_EQ(board->options().rightSoundPath, dir.filePath(u("music/right/boo.wav")));
}

TEST_F(Moments, ProblemsAreSaidOnceAndPlayingGoesOn)
{
    pieces({"a.mid"});
    // Every open of wa.wav fails, so the wrong-key player reports a problem on each load.
    out.broken = {u("wa.wav")};
    make(2, 1, "a.mid");
    QSignalSpy said(board.get(), &SoundBoard::noticeChanged);
    EXPECT_EQ(board->notice(), QString());
    run(Do::Load);
    run(Do::Start);
    for (int i = 0; i < 5; ++i)
        run(Do::Wrong);
    run(Do::Right);
    // The test itself runs on.
    EXPECT_EQ(eng->rightCount(), 1);
    EXPECT_EQ(eng->wrongCount(), 5);
    run(Do::Load); // the same file fails again: nothing new to say
    EXPECT_EQ(said.count(), 1);
    EXPECT_EQ(board->notice(), u("有声音文件无法播放"));
    EXPECT_EQ(board->noticeDetail(), u("wa.wav 已损坏"));
    // Another file adds a line to the detail; the notice stays as it was.
    out.broken << u("a.mid");
    run(Do::Load);
    EXPECT_EQ(said.count(), 2);
    EXPECT_EQ(board->notice(), u("有声音文件无法播放"));
    EXPECT_EQ(board->noticeDetail(), u("wa.wav 已损坏\na.mid 已损坏"));

    // With no device, the notice is the device problem prefixed with 无声音：, and the detail is the
    // problem as given.
    RecordingOutput silent;
    silent.down = u("没有可用的音频设备");
    SoundBoard quiet(silent, desk.clock);
    EXPECT_EQ(quiet.notice(), u("无声音：没有可用的音频设备"));
    EXPECT_EQ(quiet.noticeDetail(), u("没有可用的音频设备"));
}

} // namespace
