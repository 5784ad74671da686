#pragma once
// The download routine: one HTTP(S) GET with the fixed header block, always
// from the server and never into a cache, the body written as received in
// blocks of at most 16 KiB to a temporary name beside the target and renamed
// when the body is complete (and, when a digest is announced, checked).
// Every block can be reported as a progress record posted to a receiver.
//
// Qt Network rather than a hand-made HTTP client: once the caller sets
// Accept-Encoding itself, QNetworkAccessManager sends it untouched and hands
// over the body undecoded; it brings TLS with certificate checks, chunked
// bodies, redirects and the desktop's proxy. What it adds to the header block
// (Host, Connection, and the no-cache pair that reload asks for) is what any
// HTTP/1.1 client must or should send.

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class QCryptographicHash;
class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

namespace updater
{

inline constexpr qint64 kBlockBytes = 16384;

// The header block, line by line as it goes out.
inline constexpr std::pair<const char *, const char *> kRequestHeaders[] = {
    {"Accept", "*/*"},
    {"Accept-Language", "zh-cn"},
    {"Accept-Encoding", "gzip, deflate"},
    {"User-Agent", "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)"},
};

namespace text
{
inline QString connectionError()
{
    return QStringLiteral("Internet连接错误!");
}
inline QString cannotOpenAddress()
{
    return QStringLiteral("升级地址无法打开!");
}
inline QString cannotOpenLocalFile()
{
    return QStringLiteral("不能打开本地的文件!");
}
inline QString readError()
{
    return QStringLiteral("读文件出错!");
}
} // namespace text

struct DownloadJob {
    QUrl url;
    QString localPath;
    QString sha256;      // hex digest the body must have; empty: not checked
    int stallMs = 30000; // no byte for this long ends the download
    bool reportProgress = false;
};

struct ProgressRecord {
    enum Stage { Running, Done, Failed };
    Stage stage = Running;
    QString speedText;
    int percentage = 0;
    qint64 received = 0;  // bytes so far
    qint64 block = 0;     // bytes of the block this record reports
    QStringList messages; // Failed: the routine's own texts, in order
};

inline const QEvent::Type kProgressEvent = QEvent::Type(QEvent::User + 1125);

struct ProgressEvent : QEvent {
    explicit ProgressEvent(ProgressRecord r) : QEvent(kProgressEvent), record(std::move(r)) {}
    ProgressRecord record;
};

// "%4.1f KB/秒" of received bytes over the elapsed milliseconds.
QString speedText(qint64 received, qint64 elapsedMs);

struct DownloadResult {
    bool ok = false;
    QStringList messages;
};

// One download, run by the event loop of the thread the object lives in.
class Download : public QObject
{
    Q_OBJECT
  public:
    // receiver: where progress records go (when the job reports progress);
    // may live on another thread.
    Download(DownloadJob job, QObject *receiver = nullptr);
    ~Download() override;

    void start();
    // Ends a running download as failed, without a message; the temporary
    // file goes with it.
    void abort();
    bool isDone() const { return m_done; }
    const DownloadResult &result() const { return m_result; }
    // The record a finished download ends with (Done: 100 %).
    ProgressRecord finalRecord() const;

  signals:
    void finished();

  private:
    void onReadyRead();
    void onFinished();
    bool openLocalFile();
    void fail(const QString &message);
    void finish(bool ok);

    DownloadJob m_job;
    QObject *m_receiver; // outlives the download: its owner joins the worker first
    QNetworkAccessManager *m_network = nullptr;
    QNetworkReply *m_reply = nullptr;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<QCryptographicHash> m_hash;
    QElapsedTimer m_clock;
    qint64 m_length = 0;
    qint64 m_received = 0;
    qint64 m_elapsedMs = 10;
    int m_percentage = 0;
    QString m_speedText;
    bool m_done = false;
    DownloadResult m_result;
};

// Runs a download on the calling thread's event loop and returns when it has ended.
DownloadResult downloadNow(const DownloadJob &job);

// A thread of its own for one download; the records and the final one (Done
// or Failed) are posted to the receiver. Destroying the worker aborts a
// running download and waits for the thread.
class DownloadWorker
{
  public:
    DownloadWorker(DownloadJob job, QObject *receiver);
    ~DownloadWorker();
    void start();
    // After the final record has arrived: the thread is at its end.
    void join();

  private:
    class Thread;
    std::unique_ptr<Thread> m_thread;
};

} // namespace updater
