#pragma once
// The candidate's end of a LAN exam: login handshake with its give-up timer,
// the paper transfer with "#CONTINUE#" flow control, results and goodbye.
//
// Input is reassembled as a stream: the server's sends may arrive split or
// joined, so a login reply is recognised once it is whole, a paper is taken
// once its "$#" has arrived, and bytes are decoded only when a message is
// complete (a GBK character split across reads stays whole).

#include "common/lanmsg.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>

#include <functional>

class ExamClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 100;
    static constexpr int kGiveUpTicks = 15;
    static constexpr qsizetype kMaxBuffer = 8 * 1024 * 1024;

    explicit ExamClient(QObject *parent = nullptr);

    // The login window's checks and filters.
    static QString filterAdmission(const QString &typed); // ASCII letters and digits, at most 18
    static QString filterName(const QString &typed);      // without / \ : * " < > ? | ' @, at most 12
    static QString withoutBlanks(const QString &text);

    struct ConfirmResult {
        bool started = false;
        QString message; // shown when not started
        QString title;   // "错误" for the input errors, empty for the address error
    };
    // Confirm: checks address, port, admission number and name; makes the
    // candidate a local user (through ensureUser); starts connecting. The
    // caller then enables its 100 ms timer and calls loginTick() on each tick.
    ConfirmResult confirm(const QString &serverIp, const QString &serverPort, const QString &admission,
                          const QString &name);

    // One tick of the login timer.
    enum class TickResult { Waiting, LoggedIn, GaveUp };
    TickResult loginTick();

    // The paper request: false (and the message) outside LAN exam mode.
    bool requirePaper(QString *message);
    // The result of a finished test; false with the system's description when it could not be sent.
    bool reportScore(const QString &testKind, const QString &elapsed, const QString &right, const QString &wrong,
                     const QString &rate, const QString &speed, const QString &score, QString *error);
    // Any message the engine built (its SCORE); false with the description when not sent.
    bool sendMessage(const QString &message, QString *error);
    // The goodbye at program end; false with the description when it could not be sent.
    bool goodbye(QString *error);

    void setLanMode(bool on) { m_lanMode = on; }
    bool lanMode() const { return m_lanMode; }
    QString admission() const { return m_admission; }
    QString name() const { return m_name; }
    QString serverIp() const { return m_ip; }
    QString serverPort() const { return m_port; }
    QString loginReply() const { return m_loginReply; }
    // Elements of the login reply (split at "#").
    QString greeting() const;
    lanmsg::PaperWords words() const { return m_words; }
    QString giveUpMessage() const;
    int tickCounter() const { return m_ticks; }

    // Makes the candidate a local user with a record table (the user store).
    void setEnsureUser(std::function<void(const QString &)> f) { m_ensureUser = std::move(f); }

    QTcpSocket &socket() { return m_socket; }

signals:
    // A whole paper: text without "$", minutes as received, the six words.
    void paperArrived(const lanmsg::Paper &paper);
    // The server had no paper: "服务端还没有准备好，请稍候！".
    void paperNotPrepared(const QString &message);

private:
    void onConnected();
    void onReadyRead();
    void processBuffer(bool *paperOpen);
    bool send(const QString &text, QString *error);

    QTcpSocket m_socket;
    QByteArray m_in;
    bool m_lanMode = false;
    QString m_ip, m_port, m_admission, m_name;
    QString m_loginReply;
    lanmsg::PaperWords m_words;
    int m_ticks = 0;
    std::function<void(const QString &)> m_ensureUser;
};
