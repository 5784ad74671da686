// Pictures of the server's windows for a look by eye:
//   server_ui_shots <folder>   (offscreen or under Xvfb)
// The table gets a few rows as a running exam would; nothing is stored:
// the program folder is a temporary one.
#include "common/programfolder.h"
#include "common/ui/widgetprompts.h"
#include "server/app/windows/frmPaper.h"
#include "server/app/windows/frmPort.h"
#include "server/app/windows/frmServer.h"
#include "server/core/examhost.h"
#include "server/core/examservice.h"
#include "server/core/paperconfig.h"
#include "server/core/scoretable.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace
{

// Pending events are processed first so layout and paint changes are in place before grab. A
// failed write is reported but does not stop the run, so the later pictures are still taken.
void save(QWidget *w, const QString &folder, const char *name)
{
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    if (!w->grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // With no argument the pictures go to the current directory.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    // The temporary folder is removed when home leaves scope at return, and the override is set
    // before the window is constructed.
    QTemporaryDir home;
    programfolder::setPath(home.path());

    desktop::WidgetPrompts prompts;
    frmServer w(&prompts);
    ScoreTable &t = w.host().table();
    const char *names[] = {"张三", "李四", "王小明", "赵六", "欧阳晓晓"};
    const char *scores[] = {"95.5", "88", "95.5", "70.2", "0"};
    // Only the first four rows score (i < 4), so the fifth stays logged in without a score.
    // Admission numbers run 2026 followed by 1001+i, for example i = 2 gives "20261003".
    for (int i = 0; i < 5; ++i) {
        const QString admission = QStringLiteral("2026%1").arg(1001 + i);
        t.login(admission, QString::fromUtf8(names[i]), QStringLiteral("2026/12/12 9:0%1:00").arg(i),
                QStringLiteral("192.168.1.%1").arg(101 + i), QStringLiteral("NOMULTI"));
        if (i < 4)
            t.score({QStringLiteral("试卷"), admission, QString::fromUtf8(names[i]), QStringLiteral("10:00"),
                     QStringLiteral("%1").arg(500 + i * 37), QString::number(i * 3), QStringLiteral("98%"),
                     QStringLiteral("%1").arg(60 + i * 7), QString::fromLatin1(scores[i])},
                    QStringLiteral("2026/12/12 9:1%1:05").arg(i), QStringLiteral("192.168.1.%1").arg(101 + i),
                    QStringLiteral("NOMULTI"));
    }
    // This is the admission of the second row (i = 1).
    t.quit(QStringLiteral("20261002"));
    // A numeric sort orders the equal 95.5 scores and 88 and 70.2 by value rather than as text.
    t.sortNumerically(ScoreTable::Score, true);
    // The rows were put into the table directly, so the service is told they changed before the
    // window is shown.
    w.host().service().tableRowsChanged();
    w.show();
    save(&w, folder, "server.png");

    QLabel *busy = w.findChild<QLabel *>(QStringLiteral("lblBusy"));
    busy->show();
    busy->adjustSize();
    // Centres the label in the central widget: an 800-wide area and a 200-wide label give x = 300.
    busy->move((w.centralWidget()->width() - busy->width()) / 2,
               (w.centralWidget()->height() - busy->height()) / 2);
    save(&w, folder, "server-busy.png");
    busy->hide();

    frmPaper *paper = w.paperDialog();
    paper->show();
    paper->findChild<QPlainTextEdit *>(QStringLiteral("txtPaper"))
        ->setPlainText(QString::fromUtf8("春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。").repeated(6));
    save(paper, folder, "paper.png");
    paper->hide();

    frmPort port(&prompts, &w);
    port.show();
    save(&port, folder, "port.png");
    port.hide();

    // A smaller window shows how the layout copes with less room.
    w.resize(700, 420);
    save(&w, folder, "server-small.png");
    return 0;
}
