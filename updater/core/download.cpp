/*
 * Runs one HTTP(S) GET through QNetworkAccessManager and streams the body into a QSaveFile,
 * hashing it when a digest is expected and posting a progress record per block. start checks the
 * address and sends the request; onReadyRead opens the file at the first data, once the status is
 * 2xx, and copies blocks; onFinished drains what is left, sorts errors into the routine's
 * messages, checks the digest and commits. Every end path goes through finish, which acts once and
 * emits finished. downloadNow drives one Download on the caller's event loop; DownloadWorker runs
 * one on its own thread and posts the final record.
 */
#include "updater/core/download.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QThread>

namespace updater
{

// Kilobytes per second: 16384 bytes over 2000 ms gives 8.0, printed " 8.0 KB/秒" because the width
// is four. elapsedMs must not be zero; the caller keeps it at 10 or more.
QString speedText(qint64 received, qint64 elapsedMs)
{
    const double kbPerSecond = double(received) / (double(elapsedMs) * 0.001) / 1024.0;
    return QString::asprintf("%4.1f", kbPerSecond) + QStringLiteral(" KB/秒");
}

Download::Download(DownloadJob job, QObject *receiver)
    : m_job(std::move(job)), m_receiver(receiver), m_speedText(QStringLiteral("0 KB/秒"))
{
}

Download::~Download()
{
    // The reply belongs to the manager, which is our child; a running one
    // must not call back into a half-destroyed object.
    if (m_reply)
        m_reply->disconnect(this);
}

// Only http or https with a host gets a network object; a rejected address finishes synchronously,
// so finished is emitted before start returns.
void Download::start()
{
    const QString scheme = m_job.url.scheme().toLower();
    if (!m_job.url.isValid() || m_job.url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        fail(text::cannotOpenAddress());
        return;
    }
    m_network = new QNetworkAccessManager(this);
    // A redirect to plain http would undo the certificate check.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkRequest request(m_job.url);
    for (const auto &[name, value] : kRequestHeaders)
        request.setRawHeader(name, value);
    // Reload and no-cache: Qt asks the server for a fresh copy (Cache-Control
    // and Pragma: no-cache) and keeps nothing.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // HTTP/2 would send the header names in lower case.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // After this long with no data moving, Qt ends the reply with an error, which onFinished
    // reports.
    request.setTransferTimeout(m_job.stallMs);

    // The clock starts with the request, so the speeds include the time taken to connect.
    m_clock.start();
    m_reply = m_network->get(request);
    // Qt reads ahead of us; a few blocks are enough and keep a slow disk from
    // filling memory.
    m_reply->setReadBufferSize(4 * kBlockBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &Download::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &Download::onFinished);
}

// The reply is disconnected before its abort, so its own finished signal never reaches onFinished;
// the download ends failed with no message, and a second call does nothing.
void Download::abort()
{
    if (m_done)
        return;
    if (m_reply)
        m_reply->disconnect(this);
    if (m_reply)
        m_reply->abort();
    finish(false);
}

bool Download::openLocalFile()
{
    // Checked once, before any file exists: a 404 page, for example, fails here with the address
    // message and leaves nothing on disk.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An error page is not the package.
    if (status < 200 || status > 299) {
        fail(text::cannotOpenAddress());
        return false;
    }
    m_file = std::make_unique<QSaveFile>(m_job.localPath);
    if (!m_file->open(QIODevice::WriteOnly)) {
        fail(text::cannotOpenLocalFile());
        return false;
    }
    if (!m_job.sha256.isEmpty())
        m_hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // Without Content-Length m_length stays 0, so the percentage stays 0 until onFinished sets
    // 100.
    m_length = length.isValid() ? length.toLongLong() : 0;
    return true;
}

void Download::onReadyRead()
{
    if (m_done)
        return;
    // The file is opened lazily at the first data; if openLocalFile fails it has already finished
    // the download through fail.
    if (!m_file && !openLocalFile())
        return;
    while (m_reply->bytesAvailable() > 0) {
        const QByteArray block = m_reply->read(kBlockBytes);
        if (block.isEmpty())
            break;
        if (m_file->write(block) != block.size()) {
            fail(text::readError());
            return;
        }
        if (m_hash)
            m_hash->addData(block);
        m_received += block.size();
        if (m_length > 0)
            m_percentage = int(qMin<qint64>(m_received * 100 / m_length, 100));
        // The rate uses the elapsed time sampled after the previous block; for the first block
        // that is the initial 10 ms.
        m_speedText = speedText(m_received, m_elapsedMs);
        if (m_job.reportProgress && m_receiver) {
            ProgressRecord record;
            record.speedText = m_speedText;
            record.percentage = m_percentage;
            record.received = m_received;
            record.block = block.size();
            // Posted rather than sent, because the receiver may live on another thread; Qt deletes
            // the event after delivery.
            QCoreApplication::postEvent(m_receiver, new ProgressEvent(std::move(record)));
        }
        m_elapsedMs = m_clock.elapsed();
        // Kept non-zero so the next speedText never divides by zero.
        if (m_elapsedMs == 0)
            m_elapsedMs = 10;
    }
}

void Download::onFinished()
{
    if (m_done)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    // Codes from ContentAccessDenied upward are HTTP, protocol and content errors that can come
    // with a body, so the body and status are looked at first; lower codes mean no answer was
    // received.
    if (error == QNetworkReply::NoError || error >= QNetworkReply::ContentAccessDenied) {
        // An HTTP error status arrives as an error with the page as body:
        // the status check turns it into the address message.
        onReadyRead();
        if (m_done)
            return;
        if (!m_file && !openLocalFile())
            return;
    }
    if (error != QNetworkReply::NoError) {
        if (!m_file) {
            // Proxy errors and a failed network session get the connection message; any other
            // error before a file exists, such as an unknown host, gets the address message. Once
            // a file exists, any error counts as a read error.
            const bool beforeAnyServer = error >= QNetworkReply::ProxyConnectionRefusedError &&
                                         error <= QNetworkReply::ProxyTimeoutError;
            fail(beforeAnyServer || error == QNetworkReply::NetworkSessionFailedError
                     ? text::connectionError()
                     : text::cannotOpenAddress());
        } else {
            fail(text::readError());
        }
        return;
    }
    // The digest is compared as lowercase hex with the announced value after trimming and
    // lowercasing it, so case and surrounding spaces do not matter.
    if (m_hash && QString::fromLatin1(m_hash->result().toHex()) != m_job.sha256.trimmed().toLower()) {
        // The digest has no message of its own: the download failed.
        finish(false);
        return;
    }
    // commit renames the temporary file onto localPath; only here does the target file change.
    if (!m_file->commit()) {
        fail(text::cannotOpenLocalFile());
        return;
    }
    m_percentage = 100;
    finish(true);
}

// Records the message, stops the reply without letting its signals return, and ends as failed.
void Download::fail(const QString &message)
{
    m_result.messages << message;
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
    finish(false);
}

// The m_done guard makes finish act at most once, so finished is emitted once whichever path ends
// the download first.
void Download::finish(bool ok)
{
    if (m_done)
        return;
    m_done = true;
    m_result.ok = ok;
    // Dropping the unfinished save file removes its temporary file.
    if (!ok)
        m_file.reset();
    emit finished();
}

ProgressRecord Download::finalRecord() const
{
    ProgressRecord record;
    record.stage = m_result.ok ? ProgressRecord::Done : ProgressRecord::Failed;
    record.speedText = m_speedText;
    record.percentage = m_percentage;
    record.received = m_received;
    record.messages = m_result.messages;
    return record;
}

// start can finish synchronously, and then quit came before the loop ran and exec would never
// return; hence the isDone check.
DownloadResult downloadNow(const DownloadJob &job)
{
    Download download(job);
    QEventLoop loop;
    QObject::connect(&download, &Download::finished, &loop, &QEventLoop::quit);
    download.start();
    if (!download.isDone())
        loop.exec();
    return download.result();
}

class DownloadWorker::Thread : public QThread
{
  public:
    Thread(DownloadJob job, QObject *receiver) : m_job(std::move(job)), m_receiver(receiver) {}

    // Callable from another thread: the abort is queued to the Download, which lives on the worker
    // thread, and runs in its loop. If run has not yet published the Download, m_stopping makes
    // run return before starting.
    void stop()
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        if (m_download)
            QMetaObject::invokeMethod(m_download, &Download::abort, Qt::QueuedConnection);
    }

  protected:
    void run() override
    {
        Download download(m_job, m_receiver);
        QEventLoop loop;
        QObject::connect(&download, &Download::finished, &loop, &QEventLoop::quit);
        {
            QMutexLocker lock(&m_mutex);
            if (m_stopping)
                return;
            // Published under the mutex, so stop either sees the Download or has already set
            // m_stopping.
            m_download = &download;
        }
        download.start();
        if (!download.isDone())
            loop.exec();
        {
            QMutexLocker lock(&m_mutex);
            m_download = nullptr;
            // A stopped worker posts no final record; stop is called only from the worker's
            // destructor.
            if (m_stopping)
                return;
        }
        QCoreApplication::postEvent(m_receiver, new ProgressEvent(download.finalRecord()));
    }

  private:
    DownloadJob m_job;
    QObject *m_receiver;
    QMutex m_mutex;
    Download *m_download = nullptr;
    bool m_stopping = false;
};

DownloadWorker::DownloadWorker(DownloadJob job, QObject *receiver)
    : m_thread(std::make_unique<Thread>(std::move(job), receiver))
{
}

DownloadWorker::~DownloadWorker()
{
    // Aborts a running download, then waits for run to return, so nothing is posted after the
    // worker is gone.
    m_thread->stop();
    m_thread->wait();
}

void DownloadWorker::start()
{
    m_thread->start();
}

void DownloadWorker::join()
{
    m_thread->wait();
}

} // namespace updater
