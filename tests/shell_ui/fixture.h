#pragma once
// A practice window in a temporary program folder with one article, a real
// Zuve.db and a fake for the message boxes. Modal dialogs are answered
// through qApp->activeModalWidget().

#include "support/fakeclock.h"
#include "support/fakeprompts.h"
#include "support/programfolder_fixture.h"
#include "support/pump.h"
#include "support/qtprint.h"

#include "client/engine/practiceoptions.h"
#include "client/shell/core/login.h"
#include "client/shell/core/ports.h"
#include "client/shell/core/userstore.h"
#include "client/shell/windows/frmMain.h"
#include "common/gbk.h"
#include "common/programfolder.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace shelluitest
{

inline QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

using ::FakePrompts;

struct FixedClock : FakeClock {
    FixedClock() { at = QDateTime(QDate(2026, 3, 9), QTime(9, 5, 3)); }
};

// The exam connection's end of a finished LAN test: the wire texts sent.
struct SentScores : engine::ScoreSender {
    QStringList sent;
    Delivery sendScore(const lanmsg::Score &score, QString *) override
    {
        sent << lanmsg::build(score);
        return Delivery::Sent;
    }
};

// Runs act on the next modal dialog of type Dialog once it is open.
template <class Dialog> void whenModal(std::function<void(Dialog *)> act, int ms = 5000)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    const QDeadlineTimer deadline(ms);
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, act] {
        if (auto *d = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(d);
        } else if (deadline.hasExpired()) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "no " << Dialog::staticMetaObject.className() << " appeared";
        }
    });
    poll->start();
}

// The window's frame stands in the middle of its screen's free area (to a
// pixel: the offscreen frame is only two pixels wide).
inline void expectCentred(const QWidget *window)
{
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->screen(), nullptr);
    const QRect frame = window->frameGeometry();
    const QPoint off = frame.center() - window->screen()->availableGeometry().center();
    EXPECT_TRUE(std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1)
        << window->metaObject()->className() << " frame " << frame.width() << "x" << frame.height() << " at "
        << frame.x() << "," << frame.y() << " is off by " << off.x() << "," << off.y();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class ProgramFolder : public TempProgramFolder
{
  protected:
    void writeArticle(const QString &title, const QString &text)
    {
        writeFile(file(QStringLiteral("Files/") + title + QStringLiteral(".txt")), gbk::encode(text));
    }
};

// The article "练习": "ab你好，世界。" normalised to "ａｂ你好，世界。", then the end
// marker "全文结束。" (13 characters to type).
class MainWindow : public ProgramFolder
{
  protected:
    static constexpr qsizetype kStandardLength = 13;

    void SetUp() override
    {
        ProgramFolder::SetUp();
        writeArticle(u("练习"), u("ab你好，世界。"));
        session.currentUser = u("小明");
        session.modeText = u("本地");
        ASSERT_TRUE(store.ensureUser(session.currentUser));
        frmMain::Services services;
        services.prompts = &prompts;
        services.records = &records;
        services.scores = &scores;
        services.clock = &clock;
        w = std::make_unique<frmMain>(session, services);
        // The other windows' menu items act once something listens.
        QObject::connect(w.get(), &frmMain::userManagementRequested, [this] { ++userRequests; });
        QObject::connect(w.get(), &frmMain::recordsRequested, [this] { ++recordRequests; });
        QObject::connect(w.get(), &frmMain::settingsRequested, [] {});
        w->updateStatusBar();
        w->show();
        w->activateWindow();
        ASSERT_TRUE(pumpUntil([this] { return QApplication::activeWindow() == w.get(); }));
    }
    void TearDown() override
    {
        w.reset();
        ProgramFolder::TearDown();
    }

    engine::PracticeOptions options() const { return w->engine().options(); }
    QColor colour(quint32 bgr) const { return QColor::fromRgb(QRgb(0xFF000000u | engine::toRgb(bgr))); }
    QColor cellColour(int i) const;

    // F5, pick the article in the chooser, let the load timer run.
    void loadArticle(const QString &title = u("练习"));
    // F2 with the time message answered by the fake.
    void begin();

    shell::Session session;
    shell::UserStore store;
    FakePrompts prompts;
    FixedClock clock;
    shell::RecordStoreSink records{session, store, prompts, clock};
    SentScores scores;
    std::unique_ptr<frmMain> w;
    int userRequests = 0;
    int recordRequests = 0;
};

} // namespace shelluitest
