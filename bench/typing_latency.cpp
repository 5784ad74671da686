// Key to painted cell in the real practice window, offscreen, on the real
// engine: how long one typed key, one input-method commit, one pinyin
// pre-edit and one Backspace take from the event to the end of the paint
// that shows the marked cell, with a long article typed up to 10, 32,767 and
// 500,000 characters. Then how much CPU the window takes while it sits idle
// holding that much typed text (the caret blinks, the clock ticks).
//
//   bench_typing [--near N] [--deep N] [--idle SECONDS] [--font FAMILY]
//                [--at POSITION]...
//
// Each sample is typed and then taken back (the Backspace is a sample of its
// own), so every sample of a position is at that position. Run it on a quiet
// machine, several times, from a Release build.
#include "client/shell/core/login.h"
#include "client/shell/windows/InputBox.h"
#include "client/shell/windows/frmMain.h"
#include "common/gbk.h"
#include "common/ini.h"
#include "common/programfolder.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include "support/quietprompts.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// Notes the paints of the mark cells and of the input box: a sample ends once
// what it changes was painted and the paint pass it belongs to has finished.
class PaintWatch : public QObject
{
  public:
    QObject *box = nullptr;
    bool cellPainted = false, boxPainted = false;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            (watched == box ? boxPainted : cellPainted) = true;
        return false;
    }
};

struct Samples {
    std::vector<double> ms;

    double at(double q) const
    {
        if (ms.empty())
            return 0;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        const auto i = size_t(q * double(s.size() - 1) + 0.5);
        return s[std::min(i, s.size() - 1)];
    }
};

class Bench
{
  public:
    Bench(frmMain &window, PaintWatch &watch) : w(window), watch(watch) {}

    // Sends the events of one user action and waits for the paint.
    // Sends the events of one user action and waits for the paint of a mark
    // cell (or, for a pre-edit, which marks nothing, of the input box).
    double timed(const std::function<void()> &act, bool cell = true)
    {
        QCoreApplication::processEvents(); // nothing pending before the clock starts
        watch.cellPainted = watch.boxPainted = false;
        bool &painted = cell ? watch.cellPainted : watch.boxPainted;
        const auto t0 = Clock::now();
        act();
        const QDeadlineTimer deadline(10000);
        while (!painted && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (!painted)
            std::fprintf(stderr, "nothing was painted\n");
        return ms;
    }

    void key(int qtKey, const QString &text)
    {
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
        QApplication::sendEvent(w.inputBox, &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
        QApplication::sendEvent(w.inputBox, &release);
    }

    void imeEvent(const QString &preedit, const QString &commit)
    {
        QInputMethodEvent e(preedit, {});
        if (!commit.isEmpty())
            e.setCommitString(commit);
        QApplication::sendEvent(w.inputBox, &e);
    }

    void run(qsizetype position, int count, std::map<std::string, Samples> &rows)
    {
        engine::PracticeEngine &eng = w.engine();
        const QString &standard = eng.standardText();
        if (eng.inputText().size() < position)
            eng.commitText(
                QStringView(standard).mid(eng.inputText().size(), position - eng.inputText().size()));
        w.refresh();
        QCoreApplication::processEvents();
        for (int i = 0; i < count; ++i) {
            rows["key"].ms.push_back(timed([this] { key(Qt::Key_A, QStringLiteral("a")); }));
            rows["backspace"].ms.push_back(timed([this] { key(Qt::Key_Backspace, QStringLiteral("\b")); }));
            // As an input method sends a word: pinyin shown, then the commit.
            imeEvent(QStringLiteral("zho"), {});
            rows["preedit"].ms.push_back(timed([this] { imeEvent(QStringLiteral("zhong"), {}); }, false));
            rows["commit"].ms.push_back(timed([this] { imeEvent({}, QStringLiteral("中")); }));
            key(Qt::Key_Backspace, QStringLiteral("\b"));
        }
        if (eng.inputText().size() != position)
            std::fprintf(stderr, "drifted to %lld\n", qlonglong(eng.inputText().size()));
    }

  private:
    frmMain &w;
    PaintWatch &watch;
};

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    int nearCount = 2000, deepCount = 200, idleSeconds = 20;
    QString font;
    std::vector<qsizetype> positions;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const char *value = argv[i + 1];
        if (flag == "--near")
            nearCount = std::atoi(value);
        else if (flag == "--deep")
            deepCount = std::atoi(value);
        else if (flag == "--idle")
            idleSeconds = std::atoi(value);
        else if (flag == "--font")
            font = QString::fromLocal8Bit(value);
        else if (flag == "--at")
            positions.push_back(std::atoll(value));
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (positions.empty())
        positions = {10, 32'767, 500'000};
    const qsizetype last = *std::max_element(positions.begin(), positions.end());

    QTemporaryDir home;
    programfolder::setPath(home.path());
    QDir(home.path()).mkpath(QStringLiteral("Files"));
    {
        // Chinese all through, longer than anything typed, so the test never ends.
        QString text;
        const qsizetype n = last + 100'000;
        text.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            text.append(QChar(char16_t(0x4E00 + i % 3000)));
        QFile f(home.filePath(QStringLiteral("Files/long.txt")));
        f.open(QIODevice::WriteOnly);
        f.write(gbk::encode(text));
    }
    // The shipped defaults, but no key sounds.
    WriteIniText(QStringLiteral("OPTION"), QStringLiteral("optsound"), QStringLiteral("0"),
                 QStringLiteral("options.cfg"));
    if (!font.isEmpty()) {
        WriteIniText(QStringLiteral("OPTION"), QStringLiteral("font1"), font, QStringLiteral("options.cfg"));
        WriteIniText(QStringLiteral("OPTION"), QStringLiteral("font2"), font, QStringLiteral("options.cfg"));
    }

    shell::Session session;
    session.currentUser = QStringLiteral("bench");
    session.modeText = QStringLiteral("本地");
    QuietPrompts prompts;
    frmMain::Services services;
    services.prompts = &prompts;
    frmMain w(session, services);
    w.readOptions();
    w.applyOptions();
    w.show();
    w.activateWindow();
    QCoreApplication::processEvents();

    PaintWatch watch;
    for (QLabel *cell : w.markCells)
        cell->installEventFilter(&watch);
    watch.box = w.inputBox;
    w.inputBox->installEventFilter(&watch);

    engine::PracticeEngine &eng = w.engine();
    eng.setTimeLimit(30000);
    if (!eng.loadLocalArticle(QStringLiteral("long.txt"))) {
        std::fprintf(stderr, "the article did not load\n");
        return 1;
    }
    w.beginCommand();
    if (!w.clockTimer->isActive()) {
        std::fprintf(stderr, "the test did not start\n");
        return 1;
    }
    std::printf("input font: %s\n", qPrintable(w.inputBox->fontInfo().family()));

    Bench bench(w, watch);
    std::printf("%10s %-10s %7s %9s %9s %9s\n", "position", "event", "samples", "p50 ms", "p99 ms", "max ms");
    std::sort(positions.begin(), positions.end());
    for (qsizetype p : positions) {
        std::map<std::string, Samples> rows;
        const auto t0 = Clock::now();
        bench.run(p, p < 10'000 ? nearCount : deepCount, rows);
        for (const auto &[name, s] : rows)
            std::printf("%10lld %-10s %7zu %9.3f %9.3f %9.3f\n", qlonglong(p), name.c_str(), s.ms.size(),
                        s.at(0.5), s.at(0.99), s.at(1.0));
        std::printf("%10s (%.1f s)\n", "", std::chrono::duration<double>(Clock::now() - t0).count());
        std::fflush(stdout);
    }

    if (idleSeconds > 0) {
        // The window as a pupil leaves it: focused, the clock running.
        const double cpu0 = cpuSeconds();
        const auto t0 = Clock::now();
        // A loop of its own: quitting the application would close the window.
        QEventLoop idle;
        QTimer::singleShot(idleSeconds * 1000, &idle, &QEventLoop::quit);
        idle.exec();
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        std::printf("idle at %lld typed: %.3f s CPU in %.1f s = %.2f %% of a core (focus %s)\n",
                    qlonglong(eng.inputText().size()), cpuSeconds() - cpu0, wall,
                    100.0 * (cpuSeconds() - cpu0) / wall,
                    w.inputBox->hasFocus() ? "in the box" : "elsewhere");
    }
    // Closing the window would end the running test and wait on its result
    // dialog: leave without it.
    programfolder::clearOverride();
    home.remove();
    std::fflush(stdout);
    std::_Exit(0);
}
