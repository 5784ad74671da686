// Shows "我的进步" for a pupil with 36 tests on a copy of the built program
// folder, for a look by eye under a virtual display:
//   progress_shots <folder> [large] [tab]
// The window stays up four seconds; a PNG of it is written after one and a half.
#include "client/shell/core/ports.h"
#include "client/shell/core/userstore.h"
#include "client/shell/windows/frmProgress.h"
#include "common/clock.h"
#include "common/programfolder.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "support/quietprompts.h"

#include <cmath>

int main(int argc, char **argv)
{
    // QApplication has to exist before any widget or pixmap is made. The output folder defaults to
    // /tmp/progress; "large" in the second argument picks the large font scale; the third argument
    // is the tab index, and toInt gives 0 when it is not a number.
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/progress");
    const bool large = argc > 2 && QByteArray(argv[2]) == "large";
    const int tab = argc > 3 ? QByteArray(argv[3]).toInt() : 0;
    QDir().mkpath(out);

    QTemporaryDir home;
    // The trailing "/." makes cp copy the folder's contents into the temporary directory rather
    // than the folder itself. The records below are then written into this copy, which
    // QTemporaryDir removes when main returns.
    QProcess::execute(QStringLiteral("cp"),
                      {QStringLiteral("-r"), QStringLiteral(ZUVE_DIST_DIR "/."), home.path()});
    programfolder::setPath(home.path());

    const QString user = QStringLiteral("小明");
    shell::UserStore store;
    store.ensureUser(user);
    // Record i is dated 2·i days plus (i mod 7) hours after this start. Record 35 gets 70 days and
    // 0 hours, so it lands on the current time.
    const QDateTime start = QDateTime::currentDateTime().addDays(-70);
    // Homophones and code neighbours a pinyin typist meets, each with its miss rate.
    const struct {
        // One slip: the character the text asks for, the one typed in its place, and how many of
        // ten tries miss.
        char16_t expected, instead;
        int in10;
    } slips[] = {{u'的', u'得', 3}, {u'地', u'的', 4}, {u'在', u'再', 3}, {u'做', u'作', 5},
                 {u'已', u'以', 4}, {u'那', u'哪', 2}, {u'她', u'他', 3}, {u'象', u'像', 6},
                 {u'辨', u'辩', 5}, {u'蜜', u'密', 4}, {u'候', u'侯', 3}, {u'叶', u'页', 2}};
    for (int i = 0; i < 36; ++i) {
        // Speed rises by 1.6 a test and the sine adds a wobble. For i = 0: speed 28, rate min(99,
        // 86 + 3) = 89, score round(28·89/10)/10 = 24.9.
        const int speed = int(28 + i * 1.6 + 6 * std::sin(i * 1.3));
        const int rate = std::min(99, int(86 + i * 0.3 + 3 * std::cos(i)));
        const double score = std::round(speed * rate / 10.0) / 10.0;
        engine::TestRecord r{QStringLiteral("5分00秒"),
                             QString::number(score) + QStringLiteral("分"),
                             QString::number(speed) + QStringLiteral("字/分钟"),
                             QString::number(speed * 5),
                             QString::number(speed * 5 * (100 - rate) / 100),
                             QString::number(rate) + u'%',
                             i % 5 == 4 ? QStringLiteral("今日新闻(网)") : QStringLiteral("水的旅行")};
        // For a fixed i, (k + i) mod 10 runs over 0 to 9 once as k goes 0 to 9. So exactly in10 of
        // the ten tries miss in every record, at places that shift with i.
        for (const auto &s : slips)
            for (int k = 0; k < 10; ++k)
                r.chars.add(QChar(s.expected), QChar((k + i) % 10 < s.in10 ? s.instead : s.expected));
        store.appendRecord(user, r, start.addSecs(qint64(i) * 2 * 86400 + 3600 * (i % 7)));
    }

    QuietPrompts prompts;
    desktop::SystemClock clock;
    frmProgress w(user, store, prompts, clock, large ? frmProgress::kLargeFontScale : 1.0);
    w.tabs->setCurrentIndex(tab);
    w.show();
    const QString name = QStringLiteral("progress-%1-tab%2.png")
                             .arg(large ? QStringLiteral("large") : QStringLiteral("normal"))
                             .arg(tab);
    // The grab waits 1.5 s so the charts have been laid out and painted. The quit at 4 s ends
    // exec.
    QTimer::singleShot(1500, &w, [&] { w.grab().save(out + u'/' + name); });
    QTimer::singleShot(4000, &app, &QApplication::quit);
    return app.exec();
}
