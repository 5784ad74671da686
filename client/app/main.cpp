// Zuve: the splash window, the login window, then the practice window; the
// exam client joins them in a LAN exam.
#include "client/lan/core/examclient.h"
#include "client/shell/core/examlock.h"
#include "client/shell/core/inputmethods.h"
#include "client/shell/core/login.h"
#include "client/shell/core/userstore.h"
#include "client/shell/windows/ClientPrompts.h"
#include "client/shell/windows/HelpLauncher.h"
#include "client/shell/windows/ShellPorts.h"
#include "client/shell/windows/frmLogin.h"
#include "client/shell/windows/frmMain.h"
#include "client/shell/windows/frmName.h"
#include "client/shell/windows/frmRecord.h"
#include "client/shell/windows/frmSettings.h"
#include "client/shell/windows/frmSplash.h"
#include "common/programfolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zuve"));

    // Qt's own dialogs (colour, font, file) in Chinese.
    QTranslator qtChinese;
    if (qtChinese.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtChinese);

    // The skin: a style sheet in the program folder, when there is one.
    QFile skin(programfolder::file(QStringLiteral("blue.she")));
    if (skin.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(skin.readAll()));

    shell::Session session;
    shell::UserStore store;
    shell::SystemClock clock;
    DesktopClientPrompts prompts;
    PromptsMessagePort messages(prompts, nullptr);
    shell::DailyLimit dailyLimit(messages, clock);
    const std::unique_ptr<shell::InputMethods> inputMethods = shell::createInputMethods();
    shell::InputMethodChoice layouts(*inputMethods);
    ExamClient exam;
    std::unique_ptr<frmMain> window;
    std::unique_ptr<frmLogin> login;

    // The practice window, made once, at the first successful login.
    auto openMain = [&]() -> frmMain & {
        if (window)
            return *window;
        frmMain::Services services;
        services.prompts = &prompts;
        services.records = &store;
        services.inputMethods = inputMethods.get();
        services.clock = &clock;
        window = std::make_unique<frmMain>(session, services);
        frmMain *w = window.get();
        w->setDailyLimit(&dailyLimit);

        // The exam connection: results, papers and the goodbye.
        w->setScoreSender([&](const QString &message, QString *error) { return exam.sendMessage(message, error); });
        QObject::connect(&exam, &ExamClient::paperArrived, w, [w](const lanmsg::Paper &p) { w->takePaper(p); });
        QObject::connect(&exam, &ExamClient::paperNotPrepared, w, [&, w](const QString &text) {
            prompts.message(w, ClientPrompts::Icon::None, QStringLiteral("Zuve"), text);
        });
        QObject::connect(w, &frmMain::paperRequested, w, [&, w] {
            QString message;
            if (!exam.requirePaper(&message))
                prompts.message(w, ClientPrompts::Icon::Error, QStringLiteral("Quillmoor"), message);
        });
        w->setGoodbye([&, w] {
            QString error;
            if (!exam.goodbye(&error))
                prompts.message(w, ClientPrompts::Icon::Error, QStringLiteral("Quillmoor"),
                                QStringLiteral("与服务端连接已断开。\r\n") + error);
        });

        // The windows behind the menus.
        QObject::connect(w, &frmMain::settingsRequested, w, [&, w] {
            ReapplyOptions target([w] {
                w->ReadOption();
                w->SetOption();
            });
            frmSettings dialog(prompts, target, w);
            dialog.exec();
        });
        QObject::connect(w, &frmMain::recordsRequested, w, [&, w] {
            frmRecord dialog(session.currentUser, prompts, w);
            dialog.exec();
        });
        QObject::connect(w, &frmMain::helpRequested, w, [&, w] {
            // With no browser on the desktop nothing would happen at all: say where the page is.
            if (!HelpLauncher::open())
                prompts.message(w, ClientPrompts::Icon::Information, shell::appTitle(),
                                QStringLiteral("没有找到可以打开帮助页的浏览器。帮助页在：\r\n") +
                                    QDir::toNativeSeparators(HelpLauncher::helpUrl().toLocalFile()));
        });
        QObject::connect(w, &frmMain::userManagementRequested, w, [&, w] {
            session.relogin = true;
            frmLogin again(session, store, exam, layouts, prompts, nullptr, w);
            QObject::connect(&again, &frmLogin::localLoggedIn, w, [&session, w] {
                session.scoreValue = 0.0f;
                w->setLanExam(false);
                w->SetStatusBar();
            });
            QObject::connect(&again, &frmLogin::lanLoggedIn, w, [w](const LanLogin &l) {
                w->setLanExam(true, l.admission, l.name);
                w->SetStatusBar();
                w->engine().setLoginReply(l.greeting, l.words);
                w->refresh();
            });
            again.exec();
        });
        return *w;
    };

    auto *splash = new frmSplash;
    QObject::connect(splash, &frmSplash::loginRequested, [&] {
        login = std::make_unique<frmLogin>(session, store, exam, layouts, prompts);
        QObject::connect(login.get(), &frmLogin::localLoggedIn, [&] {
            session.scoreValue = 0.0f;
            frmMain &w = openMain();
            w.SetStatusBar();
            w.show();
        });
        QObject::connect(login.get(), &frmLogin::lanLoggedIn, [&](const LanLogin &l) {
            frmMain &w = openMain();
            w.setLanExam(true, l.admission, l.name);
            w.SetStatusBar();
            w.engine().setLoginReply(l.greeting, l.words);
            w.refresh();
            w.show();
        });
        login->show();
    });
    splash->show();
    const int code = app.exec();
    window.reset(); // before the exam client and the stores it uses
    login.reset();
    return code;
}
