// Writes PNGs of the login, settings, record, administrator and name
// windows for a look by eye:
//   client_dialogs_shots <folder>
// Runs on a copy of the built program folder, so the real options and code
// lists are used and nothing in the build is changed.
#include "client/lan/core/examclient.h"
#include "client/shell/core/inputmethods.h"
#include "client/shell/core/login.h"
#include "client/shell/core/userstore.h"
#include "client/shell/windows/frmAdmin.h"
#include "client/shell/windows/frmLogin.h"
#include "client/shell/windows/frmName.h"
#include "client/shell/windows/frmRecord.h"
#include "client/shell/windows/frmSettings.h"
#include "common/programfolder.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include "support/quietprompts.h"

#include <cstdio>

namespace
{

struct TwoLayouts : shell::InputMethods {
    QList<shell::InputLayout> layouts() override
    {
        return {{QStringLiteral("keyboard-us"), QString()},
                {QStringLiteral("pinyin"), QStringLiteral("拼音")},
                {QStringLiteral("wbx"), QStringLiteral("五笔字型")}};
    }
    void activate(const QString &) override {}
};

struct NoTarget : shell::OptionsTargetPort {
    void reapplyOptions() override {}
};

void save(QWidget *w, const QString &folder, const char *name)
{
    w->show();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    if (!w->grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots-dialogs");
    QDir().mkpath(out);

    QTemporaryDir home;
    QProcess::execute(QStringLiteral("cp"),
                      {QStringLiteral("-r"), QStringLiteral(ZUVE_DIST_DIR "/."), home.path()});
    QFile::remove(home.filePath(QStringLiteral("Zuve.db")));
    programfolder::setPath(home.path());

    QuietPrompts prompts;
    shell::Session session;
    shell::UserStore store;
    for (const char *name : {"小明", "李雷", "韩梅梅", "tom"})
        store.ensureUser(QString::fromUtf8(name));
    const QDateTime when(QDate(2026, 12, 12), QTime(9, 5, 3));
    for (int i = 0; i < 6; ++i) {
        store.appendRecord(QStringLiteral("小明"),
                           {QStringLiteral("%1分%2秒").arg(i + 1).arg(10 + i, 2, 10, QLatin1Char('0')),
                            QStringLiteral("%1分").arg(60 + i * 3), QString::number(38 + i * 4),
                            QString::number(120 + i * 10), QString::number(i),
                            QStringLiteral("9%1%").arg(5 + i % 4), QStringLiteral("春晓")},
                           when.addSecs(i * 600));
    }
    ExamClient exam;
    ExamLogin lanLogin(exam);
    TwoLayouts methods;
    shell::InputMethodChoice layouts(methods);

    {
        frmLogin w(session, store, lanLogin, layouts, prompts);
        save(&w, out, "login-local.png");
        w.userList->setCurrentRow(1);
        save(&w, out, "login-local-chosen.png");
        w.modeClicked(1);
        w.admissionBox->setText(QStringLiteral("A20260001"));
        w.candidateBox->setText(QStringLiteral("韩梅梅"));
        save(&w, out, "login-lan.png");
        w.serverOptionsClicked();
        save(&w, out, "login-lan-wide.png");
    }
    {
        session.relogin = true;
        frmLogin w(session, store, lanLogin, layouts, prompts);
        w.userList->setCurrentRow(0);
        save(&w, out, "login-relogin.png");
        session.relogin = false;
    }
    {
        NoTarget target;
        frmSettings w(prompts, target);
        const char *names[] = {"settings-0-options.png", "settings-1-colours.png", "settings-2-fonts.png",
                               "settings-3-sounds.png", "settings-4-lookup.png"};
        for (int i = 0; i < 5; ++i) {
            w.tabs->setCurrentIndex(i);
            if (i == 4) {
                w.findBox->setText(QStringLiteral("用"));
                w.findClicked();
            }
            save(&w, out, names[i]);
        }
    }
    {
        frmRecord w(QStringLiteral("小明"), prompts);
        w.recordGrid->selectRow(2);
        save(&w, out, "record.png");
    }
    {
        QSettings registry(home.filePath(QStringLiteral("registry.ini")), QSettings::IniFormat);
        desktop::SystemClock clock;
        frmAdmin w(session, prompts, clock, registry);
        save(&w, out, "admin.png");
        w.passwordBox->setText(QStringLiteral("kilnpod"));
        w.okClicked();
        save(&w, out, "admin-open.png");
    }
    {
        frmName w(session, store, prompts);
        save(&w, out, "name.png");
    }
    programfolder::clearOverride();
    return 0;
}
