// Zuve: the splash window, then the practice window.
#include "client/shell/core/examlock.h"
#include "client/shell/core/inputmethods.h"
#include "client/shell/core/login.h"
#include "client/shell/core/userstore.h"
#include "client/shell/windows/ClientPrompts.h"
#include "client/shell/windows/ShellPorts.h"
#include "client/shell/windows/frmMain.h"
#include "client/shell/windows/frmSplash.h"
#include "common/programfolder.h"

#include <QApplication>
#include <QFile>

#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zuve"));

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
    std::unique_ptr<frmMain> window;

    auto *splash = new frmSplash;
    QObject::connect(splash, &frmSplash::loginRequested, [&] {
        // Stand-in until the login window is there: the first local user, or
        // "访客", logged in locally with the remembered input method.
        QStringList users;
        const QString user =
            store.listUsers(&users) && !users.isEmpty() ? users.first() : QStringLiteral("访客");
        store.ensureUser(user);
        layouts.InputLoad();
        session.currentUser = user;
        session.modeText = QStringLiteral("本地");
        session.typingLayout = layouts.layoutFor(layouts.initialText());
        session.scoreValue = 0.0f;

        frmMain::Services services;
        services.prompts = &prompts;
        services.records = &store;
        services.inputMethods = inputMethods.get();
        services.clock = &clock;
        window = std::make_unique<frmMain>(session, services);
        window->setDailyLimit(&dailyLimit);
        window->SetStatusBar();
        window->show();
    });
    splash->show();
    return app.exec();
}
