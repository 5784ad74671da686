/*
 * Runs a timed copy-typing test. A load fills m_standard with the normalised text plus an end
 * marker, and a one-line comparison window slides over it. begin starts, pauses and continues the
 * clock. Each key is rewritten by keyrewrite and then judged in processChange, which counts right
 * and wrong keys, colours the cells and moves the window. Clock ticks recompute time, speed and
 * score until StopExam ends the test; StopExam closes the sounds, reports to the exam server,
 * shows the result and stores the record. Timer states are mirrored in m_timers so that the window
 * hears only real changes.
 */
#include "client/engine/practiceengine.h"

#include "common/numtext.h"

#include "client/engine/articletext.h"
#include "client/engine/codehint.h"
#include "client/engine/keyrewrite.h"
#include "client/engine/scoring.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace
{

// These are the box texts shown before any key is counted. scoreReport strips the leading blank
// from them.
const QString kZeroCount = QStringLiteral(" 0");
const QString kZeroRate = QStringLiteral(" 0%");

QString withoutLeadingBlanks(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    return s.mid(i);
}

} // namespace

PracticeEngine::PracticeEngine(const Ports &ports) : m_ports(ports)
{
    // The record and score ports may be null; they are checked where they are used.
    Q_ASSERT(ports.prompts && ports.sounds && ports.window && ports.clock);
    // Default options are applied at once, so the sound port and the cell layout are set before
    // any load.
    applyOptions(PracticeOptions());
}

void PracticeEngine::applyOptions(const PracticeOptions &options)
{
    m_options = options;
    // The sound port and the cell layout both see the options only after derivePaths has run.
    m_options.derivePaths();
    m_ports.sounds->optionsApplied(m_options);
    m_cells = layoutCells(m_options);
    // Only the first notesum cells, bounded by kCellCount, take initcolor; the cells after them
    // keep their colours.
    for (int i = 0; i < m_options.notesum && i < kCellCount; ++i)
        m_display.cellColour[size_t(i)] = m_options.initcolor;
}

void PracticeEngine::setLanExam(bool on, const QString &admission, const QString &name)
{
    m_lanExam = on;
    m_admission = admission;
    m_candidate = name;
}

void PracticeEngine::setStatusBar(const QString &modeText, const QString &user)
{
    m_display.statusPanel[0] = m_lanExam ? QStringLiteral("内网模式") : QStringLiteral("标准模式");
    m_display.statusPanel[1] = modeText;
    m_display.statusPanel[2] = user;
    // A LAN login reply replaces this greeting through setLoginReply. Panel 3 is written by the
    // loads.
    m_display.statusPanel[4] = QStringLiteral("欢迎使用青禾打字通");
}

void PracticeEngine::setLoginReply(const QString &greeting, const lanmsg::PaperWords &words)
{
    m_display.statusPanel[4] = greeting;
    const QString lock = m_words.lock; // the reply carries no lock word
    m_words = words;
    m_words.lock = lock;
}

bool PracticeEngine::inForce(const QString &word, const char *value) const
{
    // Exam words count only in a LAN exam: in standard mode a paper's "NOPAUSE" or "LOCK" changes
    // nothing.
    return m_lanExam && word == QLatin1String(value);
}

void PracticeEngine::setTimer(Timer t, bool on)
{
    bool &state = m_timers[size_t(t)];
    // m_timers mirrors what the window was last told. A repeated request is dropped before it
    // reaches the window.
    if (state == on)
        return; // enabling a running timer does not restart it
    state = on;
    m_ports.window->setTimerEnabled(t, on);
}

void PracticeEngine::message(const QString &text, desktop::Icon icon, const QString &title)
{
    m_ports.prompts->message(icon, title, text);
}

QStringView PracticeEngine::txtCompare() const
{
    // setCompareFrom keeps offset and length inside m_standard, so this slice never runs past the
    // end.
    return QStringView(m_standard).sliced(m_compareOffset, m_compareLength);
}

void PracticeEngine::setCompareFrom(qsizetype offset)
{
    // An offset at or past the end leaves an empty window of length 0; near the end the window
    // holds only what remains.
    m_compareOffset = std::clamp<qsizetype>(offset, 0, m_standard.size());
    m_compareLength = std::min(kCompareMax, m_standard.size() - m_compareOffset);
}

void PracticeEngine::paintLine(quint32 colour)
{
    for (int i = 0; i < lineWidth(); ++i)
        m_display.cellColour[size_t(i)] = colour;
}

void PracticeEngine::resetCountBoxes()
{
    m_display.txtRight = kZeroCount;
    m_display.txtWrong = kZeroCount;
    m_display.txtRate = kZeroRate;
    m_accuracy = 0;
}

void PracticeEngine::showClock()
{
    m_display.txtMinute = QString::number(m_minutesLeft);
    // Seconds are padded to two digits, so 5 shows as "05".
    m_display.txtSecond = QStringLiteral("%1").arg(m_secondsLeft, 2, 10, QLatin1Char('0'));
}

// ---- commands

void PracticeEngine::begin()
{
    Display &d = m_display;
    Controls &c = m_controls;
    // A paused test with toolbar entry 3 enabled resumes its clock and input without resetting
    // anything.
    if (m_paused == 1 && c.toolbar[3]) {
        // Continue
        setTimer(Timer::Clock, true);
        m_paused = 0;
        c.inputEnabled = true;
        c.inputLocked = false;
        m_ports.window->focusInput();
        c.mnfileselect = c.mntime = false;
        c.mnStop = true;
        d.pauseVisible = true;
        c.toolbar[0] = c.toolbar[1] = c.toolbar[4] = c.toolbar[6] = false;
        c.toolbar[3] = true;
        if (m_options.optmusic != 0)
            m_ports.sounds->playMusic();
        return;
    }

    // A stopped clock with minutes left that differ from the limit means a test was begun on this
    // text; 0:00 means it ran out. Either way the text is dropped, and the empty-text check below
    // then asks for a new load.
    if ((m_minutesLeft != m_timeLimit && !clockRunning()) || (m_minutesLeft == 0 && m_secondsLeft == 0)) {
        // An ended or partly used test is discarded.
        clearCompare();
        clearInput();
        m_standard.clear();
        m_minutesLeft = m_timeLimit;
        m_secondsLeft = 0;
        showClock();
    }
    if (m_standard.isEmpty()) {
        d.txtChar.clear();
        message(QStringLiteral("请选择文章或领卷后开始测试!"), desktop::Icon::Information);
        return;
    }
    // A 64-minute limit shows the credits instead of starting a test.
    if (m_timeLimit == 64) {
        m_ports.window->showCredits();
        return;
    }
    if (!clockRunning()) {
        // Start
        if (m_timeLimit == 0)
            m_timeLimit = 10;
        // With input already in the box, the minutes left are kept as they stand.
        if (m_input.isEmpty()) {
            m_minutesLeft = m_timeLimit;
            d.txtMinute = QString::number(m_minutesLeft);
        }
        c.mnfileselect = c.mntime = false;
        c.mnStop = true;
        d.pauseVisible = true;
        c.toolbar[0] = c.toolbar[1] = c.toolbar[4] = false;
        c.toolbar[2] = c.toolbar[3] = true;
        c.mnUser = false;
        resetCountBoxes();
        // The clock starts only once the box is closed.
        message(QStringLiteral("您的测试时间是") + QString::number(m_timeLimit) +
                    QStringLiteral("分钟。按Enter键开始测试。"),
                desktop::Icon::Information);
        setTimer(Timer::Clock, true);
        c.inputLocked = false;
        c.inputEnabled = true;
        m_ports.window->focusInput();
        if (m_options.optmusic != 0)
            m_ports.sounds->playMusic();
    } else if (!inForce(m_words.pause, "NOPAUSE")) {
        // Pause
        setTimer(Timer::Clock, false);
        d.pauseVisible = false;
        d.beginCaption = QStringLiteral("继续测试(&C)");
        c.inputLocked = true;
        // Music is paused whatever optmusic says; it is resumed only when optmusic is nonzero.
        m_ports.sounds->pauseMusic();
        m_paused = 1;
        c.mnfileselect = c.mntime = false;
        c.mnStop = true;
    }
}

void PracticeEngine::stop()
{
    if (m_controls.toolbar[0] && !clockRunning())
        return; // nothing to stop
    // An early stop gives resultView the heading and rank hint for an interrupted test.
    m_normalEnd = false;
    // NOPAUSE in a LAN exam blocks stopping as well as pausing.
    if (!inForce(m_words.pause, "NOPAUSE"))
        StopExam();
}

void PracticeEngine::stopForClose()
{
    // NOPAUSE is not checked here: closing the window always ends a running or paused test, so its
    // result is still sent and stored.
    if (!clockRunning() && !paused())
        return;
    m_normalEnd = false;
    StopExam();
}

void PracticeEngine::StopExam()
{
    Display &d = m_display;
    Controls &c = m_controls;
    setTimer(Timer::Clock, false);
    m_paused = 0;
    m_endDate = m_ports.clock->now();
    // The time used comes from the clock as it stands now: the last tick's
    // text is missing before the first tick and belongs to the old limit
    // when a paper arrived since. The report, the record and the ranking
    // all take this one text.
    d.txtRealTime = scoring::elapsedText(m_minutesLeft, m_secondsLeft, m_timeLimit);
    d.beginCaption = QStringLiteral("开始测试(&B)");
    d.pauseVisible = false;
    c.mnfileselect = true;
    // After an Internet article, m_durationLocked keeps the time menu disabled.
    c.mntime = !m_durationLocked;
    c.mnStop = false;
    c.toolbar[0] = c.toolbar[1] = c.toolbar[4] = true;
    c.toolbar[3] = false;
    // Continue takes the paper request away; with the test over a paper may
    // be requested again (a later LAN login would find it dead otherwise).
    c.toolbar[6] = true;

    SoundPort *sounds = m_ports.sounds;
    // Key sounds and music are closed before the end sound plays.
    sounds->closeRightKey();
    sounds->closeWrongKey();
    sounds->closeMusic();
    sounds->playEndSound();

    // A result below the valid accuracy only changes the score text to 0分. The result is still
    // shown, sent and stored.
    if (!scoring::isValidAccuracy(m_accuracy)) {
        d.txtScore = QStringLiteral("0分");
        message(QStringLiteral("测试正确率低于50%，此次成绩无效。\r\n请认真考试。"), desktop::Icon::Error);
    }
    if (m_lanExam) {
        // A broken connection must not cost the candidate the result: say so,
        // then show and store it as usual.
        // A result kept for the reconnect is not lost: the pupil must not
        // close the program thinking it is.
        QString error = QStringLiteral("没有与服务端的连接。");
        // Without a score port, the delivery counts as Lost and the default error text is shown. A
        // result that was Sent shows no box.
        const ScoreSender::Delivery delivery =
            m_ports.scores ? m_ports.scores->sendScore(scoreReport(), &error) : ScoreSender::Delivery::Lost;
        if (delivery == ScoreSender::Delivery::Queued)
            message(QStringLiteral("与服务端的连接中断，成绩已暂存在本机，重新连接上服务端后会自动上传。"
                                   "请不要关闭本软件。\r\n") +
                        error,
                    desktop::Icon::Warning, QStringLiteral("Quillmoor"));
        else if (delivery == ScoreSender::Delivery::Lost)
            message(QStringLiteral("与服务端的连接中断，成绩未能上传到服务端。请关闭后重新打开本软件，"
                                   "并确认网络配置正确。\r\n") +
                        error,
                    desktop::Icon::Error, QStringLiteral("Quillmoor"));
    }
    // Pending window events run before the modal result box opens.
    m_ports.window->processEvents();
    m_ports.window->showResult(resultView());
    // showResult returns only when the box is closed, so the input is locked and the record stored
    // after the pupil has seen the result.
    c.inputLocked = true;
    c.mnUser = true;
    if (m_ports.records)
        m_ports.records->storeRecord(record());
}

void PracticeEngine::setTime()
{
    // The clock is stopped while the warning box is open, so the box uses none of the test's time,
    // and then it runs again.
    if (clockRunning()) {
        setTimer(Timer::Clock, false);
        message(QStringLiteral("测试中不可重设时间！"), desktop::Icon::Warning);
        setTimer(Timer::Clock, true);
        return;
    }
    if (m_minutesLeft != m_timeLimit) {
        // A test was started on the loaded text: it is used up.
        m_display.txtChar.clear();
        clearCompare();
        clearInput();
        m_standard.clear();
        m_display.txtSum.clear();
        // The chooser opens before the time box, so a new text is picked first.
        m_ports.window->openArticleChooser();
    }
    if (m_timeLimit == 0)
        m_timeLimit = 10;
    const auto box = m_ports.window->askTime(QString::number(m_timeLimit));
    // When the box is closed without "确定", the limit and the clock stay as they were.
    if (!box)
        return;
    m_timeLimit = timeFromBox(*box);
    m_minutesLeft = m_timeLimit;
    m_secondsLeft = 0;
    showClock();
}

qint16 PracticeEngine::timeFromBox(const QString &box)
{
    const qint16 minutes = scoring::toInt16(numtext::leadingNumber(box));
    // Any value below 1, including zero and negative numbers, falls back to 10 minutes.
    return minutes < 1 ? qint16(10) : minutes;
}

// ---- loading

void PracticeEngine::chooseArticleFile(const QString &fileName)
{
    m_fileName = fileName;
    // Loading is put off to the LoadFile timer; loadTimerFired then loads m_fileName.
    setTimer(Timer::LoadFile, true);
}

void PracticeEngine::loadTimerFired()
{
    loadLocalArticle(m_fileName);
}

bool PracticeEngine::loadLocalArticle(const QString &fileName)
{
    // The timer is turned off first, so a tick still pending does not load the file again.
    setTimer(Timer::LoadFile, false);
    m_fileName = fileName;
    m_ports.window->setBusyCursor(true);
    const auto bytes = articletext::readArticleFile(fileName);
    // When the file cannot be read, the previous text and test state are left as they were.
    if (!bytes) {
        m_ports.window->setBusyCursor(false);
        message(QStringLiteral("无法读取文章“") + fileName + QStringLiteral("”。"), desktop::Icon::Error);
        return false;
    }
    QString joined = articletext::joinLines(*bytes);
    // The random start cuts the joined text before it is normalised, so its length is counted in
    // raw characters.
    if (m_options.filestart == 1)
        joined = articletext::randomStart(joined, m_ports.clock->random());
    const QString normalised = articletext::normaliseLocal(joined, m_options.space == 1);
    m_ports.window->setBusyCursor(false);
    completeLoad(normalised, fileName, Source::Local);
    return true;
}

void PracticeEngine::loadInternetArticle(const QString &fileName, const QString &downloaded, qint16 minutes)
{
    setTimer(Timer::LoadFile, false);
    m_fileName = fileName;
    m_timeLimit = minutes == 0 ? qint16(10) : minutes;
    completeLoad(articletext::normaliseInternet(downloaded, m_options.space == 1), fileName,
                 Source::Internet);
    // completeLoad clears m_durationLocked, so it must be set after that call for an Internet
    // article's time to stay fixed.
    m_durationLocked = true;
    m_controls.mntime = false;
}

void PracticeEngine::completeLoad(const QString &normalised, const QString &fileName, Source source)
{
    Display &d = m_display;
    Controls &c = m_controls;
    // The count is raised before the marker is chosen, so successive loads alternate between the
    // two markers.
    ++m_loadCount;
    m_standard = normalised + articletext::endMarker(m_loadCount);
    m_right = m_wrong = 0;
    m_tally.clear();
    m_lineIndex = 0;
    m_prevLength = 0;
    // The last four characters of the name are dropped for the panel. A name of four characters or
    // fewer leaves panel 3 unchanged.
    if (fileName.size() > 4)
        d.statusPanel[3] =
            (source == Source::Internet ? QStringLiteral("(网)") : QString()) + fileName.chopped(4);
    m_durationLocked = false;
    m_testKind = source == Source::Internet ? QStringLiteral("互联网") : QStringLiteral("自选");
    setCompareFrom(0);
    clearInput();
    // The total includes the marker: a 200-character text shows "205".
    d.txtSum = QString::number(normalised.size() + articletext::kEndMarkerLength);
    d.txtChar = m_standard.left(1);
    setTimer(Timer::Clock, false);
    c.mnfileselect = c.mntime = true;
    // The limit set earlier is kept, and a limit of 0 becomes 10 minutes.
    if (m_timeLimit == 0)
        m_timeLimit = 10;
    m_minutesLeft = m_timeLimit;
    m_secondsLeft = 0;
    showClock();
    resetCountBoxes();
    d.txtSpeed.clear();
    d.txtScore.clear();
    d.txtRealTime.clear();
    // Both figures belong to the test just ended; a new test must not
    // report them if it ends before its first tick.
    m_score = 0.0f;
    m_speed = 0;
    // The input stays locked until begin starts the test.
    c.inputLocked = true;
    d.beginCaption = QStringLiteral("开始测试(&B)");
    d.pauseVisible = false;
    m_ports.sounds->openMusic();
    m_ports.window->processEvents();
}

bool PracticeEngine::loadExamPaper(const QString &buffer)
{
    // A buffer without a paper may still carry paper words; they are kept so the exam switches
    // apply.
    const auto paper = lanmsg::readPaper(buffer);
    if (!paper) {
        takePaperWords(lanmsg::readPaperWords(buffer));
        message(QStringLiteral("服务端还没有准备好，请稍候！"), desktop::Icon::None);
        return false;
    }
    loadExamPaper(*paper);
    return true;
}

void PracticeEngine::takePaperWords(const lanmsg::PaperWords &words)
{
    m_words = words;
}

void PracticeEngine::loadExamPaper(const lanmsg::Paper &paper)
{
    Display &d = m_display;
    Controls &c = m_controls;
    // The paper's words replace all the earlier ones, including the lock word.
    m_words = paper.words;
    m_durationLocked = false;
    m_testKind = QStringLiteral("试卷");
    d.statusPanel[3] = QStringLiteral("内网试卷");
    // Substitution lets any key count as right: no place in a paper test,
    // not even a count begun before the paper came.
    m_substitution = 0;
    setTimer(Timer::Substitution, false);
    // LOCK takes away toolbar entries 0, 1 and 4 and the file and time menus for this paper.
    if (inForce(m_words.lock, "LOCK")) {
        c.toolbar[0] = c.toolbar[1] = c.toolbar[4] = false;
        m_ports.window->focusInput();
        c.mnfileselect = c.mntime = false;
        c.mnStop = true;
    }
    c.mnUser = false;
    QString text = paper.text;
    // Unlike a local load, the total counts the paper text before any random start and leaves out
    // the end marker.
    d.txtSum = QString::number(text.size());
    if (inForce(m_words.start, "FROMRAND"))
        text = articletext::randomStart(text, m_ports.clock->random());
    m_standard = text + articletext::paperEndMarker();
    setCompareFrom(0);
    m_right = m_wrong = 0;
    m_tally.clear();
    m_prevLength = 0;
    m_lineIndex = 0;
    d.txtChar = m_standard.left(1);
    clearInput();
    c.inputLocked = true;
    // A negative time is no time: limit and clock both stand at 0, or a
    // running clock would count down for ever.
    const qint16 given = scoring::toInt16(numtext::leadingNumber(paper.minutes));
    // A time of "-5" gives a limit of 0, and the minute box then shows 0.
    m_timeLimit = std::max<qint16>(0, given);
    m_minutesLeft = m_timeLimit;
    m_secondsLeft = 0;
    showClock();
    // The minute box shows the paper's time field as it came until the clock runs.
    if (given >= 0)
        d.txtMinute = paper.minutes;
    resetCountBoxes();
    d.txtSpeed.clear();
    d.txtScore.clear();
    m_score = 0.0f;
    m_speed = 0;
    paintLine(m_options.initcolor);
}

// ---- timers

void PracticeEngine::clockTick()
{
    Display &d = m_display;
    int m = m_minutesLeft;
    int s = m_secondsLeft;
    // At 0:00 already (a paper with no time arrived during a test) the clock
    // stays there and the test ends, instead of counting below zero.
    if (m == 0 && s <= 0) {
        s = 0;
    } else if (s != 0 || m == 0) {
        s = s - 1;
    } else {
        s = 59;
        m = m - 1;
    }
    m_minutesLeft = m;
    m_secondsLeft = s;
    showClock();
    // The figures are computed from the clock just after it was decremented.
    const scoring::TickFigures f = scoring::tick(m, s, m_timeLimit, m_right, m_wrong);
    m_speed = f.speed;
    m_score = f.score;
    d.txtSpeed = scoring::speedText(f.speed);
    d.txtScore = scoring::scoreText(f.score);
    d.txtRealTime = f.elapsed;
    // The caption is set on every tick, so while the clock runs the begin button reads as pause.
    d.beginCaption = QStringLiteral("暂停测试(&P)");
    if (s == 0 && m == 0) {
        m_normalEnd = true;
        StopExam();
    }
}

void PracticeEngine::substitutionTimerFired()
{
    setTimer(Timer::Substitution, false);
    // keyUp raises this count by one for each Delete release. At 3, keyrewrite lets substitute
    // keys count as the expected character.
    m_substitution = 0;
}

void PracticeEngine::hintTimerFired()
{
    m_display.hintVisible = false;
    setTimer(Timer::Hint, false);
}

// ---- input box

bool PracticeEngine::keyDown(int keyCode)
{
    // The window discards the key-down event when this returns true.
    return keyrewrite::discardsKeyDown(keyCode);
}

void PracticeEngine::keyPress(QChar key)
{
    // While the input is locked or disabled, every key is ignored, backspace included.
    if (m_controls.inputLocked || !m_controls.inputEnabled)
        return;
    keyrewrite::Context ctx;
    const int w = lineWidth();
    // This is the cell within the current line: with width 40 and 85 characters typed, it is cell
    // 5. An expected character exists only when the window, shorter near the end, reaches that
    // cell.
    const qsizetype cell = m_input.size() % w;
    if (cell < m_compareLength)
        ctx.expected = m_standard[m_compareOffset + cell];
    ctx.substitution = m_substitution;
    ctx.noSpace = m_options.space == 1;
    // NOBACKSPACE applies only in a LAN exam; the option applies everywhere.
    ctx.noBackspace = m_options.backspace == 1 || inForce(m_words.backspace, "NOBACKSPACE");
    const keyrewrite::Outcome out = keyrewrite::rewrite(key, ctx);
    // The timer is armed on every key while the count is 3. setTimer does not restart a timer that
    // is already running.
    if (out.armSubstitutionTimer)
        setTimer(Timer::Substitution, true);
    if (!out.ch)
        return;
    if (*out.ch == keyrewrite::kBackspace) {
        // A backspace on an empty box does nothing and raises no change.
        if (m_input.isEmpty())
            return;
        m_input.chop(1);
    } else {
        m_input.append(*out.ch);
    }
    processChange();
}

void PracticeEngine::commitText(QStringView text)
{
    // Each committed character goes through the same path as a typed key.
    for (QChar c : text)
        keyPress(c);
}

void PracticeEngine::keyUp(int keyCode)
{
    // Key 123 shows the code hint. Key 46 raises the substitution count, up to 3 and never during
    // a paper test.
    if (keyCode == 123)
        showHint();
    else if (keyCode == 46 && m_substitution < 3 && m_testKind != QStringLiteral("试卷"))
        ++m_substitution;
}

void PracticeEngine::setInputText(const QString &text)
{
    // Unchanged text raises no change, so nothing is counted twice.
    if (text == m_input)
        return;
    m_input = text;
    processChange();
}

void PracticeEngine::clearInput()
{
    if (m_input.isEmpty())
        return; // an unchanged box raises no change
    m_input.clear();
    processChange();
}

void PracticeEngine::processChange()
{
    Display &d = m_display;
    const qsizetype n = m_input.size();
    const qsizetype total = m_standard.size();
    // Typing as many characters as the text holds, with the clock running, ends the test normally.
    if (n == total && clockRunning()) {
        m_normalEnd = true;
        StopExam();
        return;
    }
    // Typing with no text loaded gives a warning and clears the box; that clearing then takes the
    // empty-box path.
    if (n != 0 && total == 0) {
        message(QStringLiteral("请选择好文章后，按开始按钮进行测试。"), desktop::Icon::Warning);
        clearInput();
        return;
    }
    // An emptied box resets the counts, the figures and the line's colours.
    if (n == 0) {
        d.txtChar = m_standard.left(1);
        resetCountBoxes();
        d.txtSpeed.clear();
        d.txtScore.clear();
        m_right = m_wrong = 0;
        paintLine(m_options.initcolor);
        return;
    }
    // Without a running clock, the text stays in the box but nothing is counted.
    if (!clockRunning())
        return;

    const int w = lineWidth();
    // m_kk is the 1-based cell of the last character: with width 40, 40 characters give 40 and 41
    // give 1.
    m_kk = int(n % w);
    if (m_kk == 0)
        m_kk = w;
    // A box that grew, or kept its length, counts its last character once.
    if (n >= m_prevLength) {
        const QChar last = m_input.back();
        // A character typed past the end of the text counts as wrong and goes into no tally.
        if (n <= total)
            m_tally.add(m_standard[n - 1], last);
        if (n <= total && last == m_standard[n - 1]) {
            ++m_right;
            d.cellColour[size_t(m_kk - 1)] = m_options.rightcolor;
            if (m_options.optsound == 1)
                m_ports.sounds->playRightKey();
        } else {
            ++m_wrong;
            d.cellColour[size_t(m_kk - 1)] = m_options.wrongcolor;
            if (m_options.optsound == 1)
                m_ports.sounds->playWrongKey();
        }
        // A full line moves the window to the next line and clears its colours.
        if (m_kk == w) {
            m_lineIndex = n == 1 ? 0 : m_lineIndex + 1;
            setCompareFrom(m_lineIndex * w);
            paintLine(m_options.initcolor);
        }
    } else {
        // Take back what the deleted character added.
        if (m_prevLength <= total && m_standard[m_prevLength - 1] == m_prevLast)
            --m_right;
        else
            --m_wrong;
        // After a delete, n % w is the deleted character's 0-based cell. Worked: width 40 and 40
        // characters down to 39 gives cell 39, so the character closed its line.
        const int cell = m_kk % w;
        d.cellColour[size_t(cell)] = m_options.initcolor;
        if (cell == w - 1) {
            // The deleted character ended its line: show that line again.
            if (m_lineIndex == 0)
                m_lineIndex = 1;
            --m_lineIndex;
            const qsizetype start = m_lineIndex * w;
            setCompareFrom(start);
            for (int i = 0; i < w; ++i) {
                const qsizetype p = start + i;
                // The earlier line is recoloured from how the input agrees with the text; its last
                // cell, now empty, goes back to initcolor.
                const bool agree = p < n && p < total && m_input[p] == m_standard[p];
                d.cellColour[size_t(i)] = agree ? m_options.rightcolor : m_options.wrongcolor;
            }
            d.cellColour[size_t(w - 1)] = m_options.initcolor;
        }
    }
    m_prevLength = std::max<qsizetype>(n, 1);
    m_prevLast = m_input.back();
    // The next expected character is shown; past the end of the text it is empty.
    d.txtChar = m_prevLength < total ? QString(m_standard[m_prevLength]) : QString();
    d.txtRight = QString::number(m_right);
    d.txtWrong = QString::number(m_wrong);
    m_accuracy = scoring::accuracy(m_right, m_wrong);
    // With no attempts, the rate shows " 0%" instead of a computed value.
    d.txtRate = m_right + m_wrong == 0 ? kZeroRate : scoring::rateText(m_accuracy);
}

// ---- code hint

void PracticeEngine::showHint()
{
    // The hint is off when the option is 0, or when NOCHECKCODE is in force in a LAN exam.
    if (m_options.checkcode == 0 || inForce(m_words.checkcode, "NOCHECKCODE"))
        return;
    Display &d = m_display;
    d.hintLeftTwips = codehint::panelLeftTwips(m_input.size());
    d.hintVisible = true;
    // The look-up uses txtChar, the next character to type.
    const codehint::Hint h = codehint::find(d.txtChar);
    d.lblWord = h.word;
    d.lblPY = h.pinyin;
    d.lblWB = h.wubi;
    // hintTimerFired hides the panel when the Hint timer fires.
    setTimer(Timer::Hint, true);
}

// ---- results

ResultView PracticeEngine::resultView() const
{
    // The heading and the rank hint depend on whether the test ran to its end.
    return {scoring::heading(m_normalEnd), scoring::scoreText(m_score), scoring::remark(m_score),
            scoring::rankHint(m_articleSource, m_normalEnd)};
}

lanmsg::Score PracticeEngine::scoreReport() const
{
    const Display &d = m_display;
    // The counts go out without their leading blanks, so " 0" is sent as "0".
    return {m_testKind,
            m_admission,
            m_candidate,
            d.txtRealTime,
            withoutLeadingBlanks(d.txtRight),
            withoutLeadingBlanks(d.txtWrong),
            withoutLeadingBlanks(d.txtRate),
            QString::number(m_speed),
            numtext::singleText(m_score)};
}

TestRecord PracticeEngine::record() const
{
    const Display &d = m_display;
    // The record takes the display's texts, so the 0分 that StopExam writes for an invalid result
    // is stored as well.
    return {d.txtRealTime, d.txtScore, d.txtSpeed,       d.txtRight,
            d.txtWrong,    d.txtRate,  d.statusPanel[3], m_tally};
}

} // namespace engine
