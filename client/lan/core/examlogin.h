#pragma once
// A candidate's login to the exam server: the login panel's checks, the
// connection, and a 100 ms timer that looks for the server's LOGINOK and gives
// up after 1.5 s. The window binds its controls to this and reacts to the two
// signals; the session and the user store stay the window's.

#include "client/lan/core/examclient.h"
#include "common/lanmsg.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class ExamLogin : public QObject
{
    Q_OBJECT
  public:
    static constexpr int kTickMs = 100;
    static constexpr int kGiveUpTicks = 15;

    // What the rest of the program needs once the server accepted the candidate.
    struct Result {
        QString admission;        // blanks removed
        QString name;             // blanks removed
        QString greeting;         // "登录成功" or "版本低，请升级"
        lanmsg::PaperWords words; // sel, pause, start, backspace, checkcode (no lock word)
    };

    struct Start {
        bool started = false;
        QString message; // shown when not started
        QString title;   // "错误" for the input errors, empty for the address error
    };

    explicit ExamLogin(ExamClient &client, QObject *parent = nullptr);

    // The login panel's input filters.
    static QString filterAdmission(const QString &typed); // ASCII letters and digits, at most 18
    static QString filterName(const QString &typed);      // without / \ : * " < > ? | ' @ #, at most 12
    // The exam PIN box: ASCII letters and digits, at most 16.
    static QString filterPin(const QString &typed);
    // The server's greeting for a login without the right PIN.
    static QString wrongPinText() { return lanmsg::wrongPinGreeting(); }
    // The blanks every name loses (textnorm::withoutBlanks), for the boxes.
    static QString withoutBlanks(const QString &text);

    // Checks address, port, admission number and name; hands the name to
    // ensureUser (which makes the candidate a local user); connects, sending
    // pin in the login's reserved field, and starts the ticks. Then exactly
    // one of loggedIn, refused and gaveUp follows, unless cancel().
    Start start(const QString &serverIp, const QString &serverPort, const QString &admission,
                const QString &name, const std::function<void(const QString &)> &ensureUser = {},
                const QString &pin = {});
    // Stops the ticks and drops the connection, without a signal.
    void cancel();
    bool waiting() const { return m_timer.isActive(); }
    int tickIntervalMs() const { return m_timer.interval(); }

    // One tick of the timer; public so tests need not wait for it.
    void tick();
    // Ticks since the last give-up, counted modulo 20.
    int tickCount() const { return m_ticks; }

  signals:
    // The client is in LAN mode now.
    void loggedIn(const ExamLogin::Result &result);
    // The server answered with wrongPinText(); the connection is dropped.
    void refused(const QString &message);
    // No LOGINOK after kGiveUpTicks ticks; the connection is dropped.
    void gaveUp(const QString &message);

  private:
    QString giveUpMessage() const;

    ExamClient &m_client;
    QTimer m_timer;
    int m_ticks = 0;
    QString m_ip, m_port, m_admission, m_name;
};
