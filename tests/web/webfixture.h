#pragma once
// A program folder, a web service stub on 127.0.0.1 and the desktop's fakes,
// with the client's web side pointed at the stub.

#include "client/web/core/webservice.h"
#include "support/fakeclock.h"
#include "support/fakeprompts.h"
#include "support/httpstub.h"
#include "support/programfolder_fixture.h"

#include <QFile>
#include <QStringList>

#include <memory>

namespace webtest
{

inline QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

struct FakeOnline : web::OnlineCheck {
    bool isOnline = true;
    int asked = 0;
    bool online() override
    {
        ++asked;
        return isOnline;
    }
};

struct FakeLauncher : web::Launcher {
    QStringList opened, started;
    bool canOpen = true, canStart = true;
    bool openUrl(const QString &url) override
    {
        opened << url;
        return canOpen;
    }
    bool startProgram(const QString &path) override
    {
        started << path;
        return canStart;
    }
};

struct FakeMachine : web::MachineInfo {
    QString computer = QStringLiteral("PC-07"), account = QStringLiteral("pupil"),
            address = QStringLiteral("192.168.1.23");
    QString computerName() override { return computer; }
    QString userName() override { return account; }
    QString localAddress() override { return address; }
};

// One "second" of a web time-out lasts 50 ms here, and the quick fetch's
// first attempt gives up after 200 ms: a stalled server costs a fraction of
// a second instead of the real 4 and 8.
inline constexpr web::Fetcher::Timing kFastTiming{200, 50};

class WebTest : public TempProgramFolder
{
  protected:
    void SetUp() override
    {
        TempProgramFolder::SetUp();
        makeService(kFastTiming);
    }

    void makeService(web::Fetcher::Timing timing)
    {
        web::WebPorts ports;
        ports.prompts = &prompts;
        ports.clock = &clock;
        ports.online = &online;
        ports.launcher = &launcher;
        ports.machine = &machine;
        service = std::make_unique<web::WebService>(ports, stub.base(), timing);
    }

    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readFile(const QString &name)
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static HttpStubReply body(const QByteArray &bytes)
    {
        HttpStubReply r;
        r.body = bytes;
        return r;
    }
    static HttpStubReply stall()
    {
        HttpStubReply r;
        r.stall = true;
        return r;
    }

    HttpStub stub;
    FakePrompts prompts;
    FakeClock clock;
    FakeOnline online;
    FakeLauncher launcher;
    FakeMachine machine;
    std::unique_ptr<web::WebService> service;
};

} // namespace webtest
