// Writes PNGs of the client's windows for a look by eye:
//   shell_ui_shots <folder>
// Runs on a copy of the built program folder, so the real articles, code
// lists and options are used and nothing in the build is changed.
#include "client/shell/core/login.h"
#include "client/shell/windows/InputBox.h"
#include "client/shell/windows/frmFile.h"
#include "client/shell/windows/frmMain.h"
#include "client/shell/windows/frmScore.h"
#include "client/shell/windows/frmSplash.h"
#include "client/shell/windows/frmTime.h"
#include "common/ini.h"
#include "common/programfolder.h"

#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include "support/quietprompts.h"

#include <cstdio>

namespace
{

void save(QWidget *w, const QString &folder, const char *name)
{
    // Handles pending layout and paint events first, so the grab shows the widget's latest state
    // and not a stale frame.
    QCoreApplication::processEvents();
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    // The whole window with its frame when a window manager draws one.
    if (!w->grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
}

// Delivers text as a committed input-method event rather than key presses, so Chinese characters
// reach the box the way an input method would send them.
void type(QWidget *box, const QString &text)
{
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(box, &e);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Without a folder argument the shots go to a fixed folder under /tmp; mkpath below creates it
    // and any missing parents.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots-client");
    QDir().mkpath(out);

    QTemporaryDir home;
    // QProcess::execute blocks until cp ends, so the copy is complete before the program folder is
    // pointed at it; the temporary folder is removed when home goes out of scope.
    QProcess::execute(QStringLiteral("cp"),
                      {QStringLiteral("-r"), QStringLiteral(ZUVE_DIST_DIR "/."), home.path()});
    programfolder::setPath(home.path());

    frmSplash splash;
    // Stopping the timer keeps the splash from changing between show and grab.
    splash.tickTimer->stop();
    splash.show();
    save(&splash, out, "splash.png");
    splash.hide();

    QuietPrompts prompts;
    shell::Session session;
    session.currentUser = QStringLiteral("小明");
    session.modeText = QStringLiteral("本地");
    frmMain::Services services;
    services.prompts = &prompts;
    frmMain w(session, services);
    QObject::connect(&w, &frmMain::settingsRequested, [] {});
    QObject::connect(&w, &frmMain::recordsRequested, [] {});
    QObject::connect(&w, &frmMain::userManagementRequested, [] {});
    w.updateStatusBar();
    w.show();
    save(&w, out, "main-empty.png");

    const QStringList articles = frmFile::localArticles();
    {
        // Each dialog lives in its own block, so it is destroyed before the next shot.
        frmFile chooser(prompts, &w);
        chooser.show();
        // With more than one article, the second is selected so the highlight shows; with zero or
        // one the list is left as it is.
        if (chooser.articleList->topLevelItemCount() > 1)
            chooser.articleList->setCurrentItem(chooser.articleList->topLevelItem(1));
        save(&chooser, out, "file.png");
    }
    {
        frmTime time(QStringLiteral("10"), &w);
        time.show();
        save(&time, out, "time.png");
    }

    // Prefers the named article, else the first one found; with no articles value(0) is empty and
    // the name becomes just ".txt".
    const QString article = articles.contains(QStringLiteral("水的旅行"))
                                ? QStringLiteral("水的旅行.txt")
                                : articles.value(0) + QStringLiteral(".txt");
    w.engine().loadLocalArticle(article);
    w.refresh();
    save(&w, out, "main-ready.png");

    w.beginCommand();
    // Some right and some wrong characters.
    const QString standard = w.engine().standardText();
    // Characters 0–4 match, "错" replaces character 5, characters 6–8 match again, then "误了" is
    // meant to differ, giving 11 typed characters with mistakes at both ends.
    type(w.inputBox, standard.left(5));
    type(w.inputBox, QStringLiteral("错"));
    type(w.inputBox, standard.mid(6, 3));
    type(w.inputBox, QStringLiteral("误了"));
    // Driving the engine's clock directly moves the shown time on by 75 ticks without waiting in
    // real time.
    for (int i = 0; i < 75; ++i)
        w.engine().clockTick();
    w.refresh();
    save(&w, out, "main-running.png");

    QKeyEvent f12(QEvent::KeyRelease, Qt::Key_F12, Qt::NoModifier);
    QApplication::sendEvent(w.inputBox, &f12);
    save(&w, out, "main-hint.png");
    // Runs the hint timer's handler at once instead of waiting for the timer.
    w.engine().hintTimerFired();
    w.refresh();

    // A second beginCommand while running is what the paused shot captures.
    w.beginCommand();
    save(&w, out, "main-paused.png");

    // stopCommand shows the score dialog modally and runs its own event loop; this timer fires
    // inside that loop, grabs and closes the dialog, and so lets stopCommand return.
    QTimer::singleShot(300, [&] {
        if (QWidget *d = QApplication::activeModalWidget()) {
            save(d, out, "score.png");
            d->close();
        }
    });
    w.stopCommand();
    save(&w, out, "main-ended.png");

    // Large and small sizes.
    for (const auto &[size, sum, gap, width, text] :
         {std::tuple{"small", "38", "240", "249", "12"}, std::tuple{"large", "17", "525", "530", "26.25"}}) {
        // The four options are written to options.cfg in the copied folder, then read, applied and
        // the article reloaded so the new sizes take effect.
        WriteIniText(QStringLiteral("OPTION"), QStringLiteral("notesum"), QString::fromLatin1(sum),
                     QStringLiteral("options.cfg"));
        WriteIniText(QStringLiteral("OPTION"), QStringLiteral("notegap"), QString::fromLatin1(gap),
                     QStringLiteral("options.cfg"));
        WriteIniText(QStringLiteral("OPTION"), QStringLiteral("notewidth"), QString::fromLatin1(width),
                     QStringLiteral("options.cfg"));
        WriteIniText(QStringLiteral("OPTION"), QStringLiteral("textsize"), QString::fromLatin1(text),
                     QStringLiteral("options.cfg"));
        w.readOptions();
        w.applyOptions();
        w.engine().loadLocalArticle(article);
        w.refresh();
        w.beginCommand();
        type(w.inputBox, w.engine().standardText().left(4) + QStringLiteral("错"));
        w.refresh();
        // Gives "main-small.png" and "main-large.png".
        save(&w, out, (QByteArray("main-") + size + ".png").constData());
    }
    return 0;
}
