/*
 * Holds the dialog's state and drives its downloads. checkVersion fetches the version description
 * synchronously into the writable newest file and fills the details text and button states from
 * it; each later click reads that file again from disk. A download click starts a DownloadWorker
 * whose ProgressEvents arrive in customEvent, which updates speed and percentage and, on the final
 * record, joins the worker and either reports the failure or passes on to completed. changed is
 * emitted after each state change so the window can redraw.
 */
#include "updater/core/updatedownloader.h"

#include "client/options/optionsfile.h"
#include "common/ini.h"
#include "common/programfolder.h"
#include "common/prompts.h"
#include "common/versionfile.h"
#include "updater/core/filenames.h"
#include "updater/core/launcher.h"

#include <QDir>

namespace updater
{
namespace
{

// Downloaded files go where this user may write: the program folder, or the
// user's data folder when the program folder is installed read-only.
QString newestFile()
{
    return programfolder::writablePath(QString::fromLatin1(versionfile::kNewestFile));
}

} // namespace

UpdateDownloader::UpdateDownloader(desktop::Prompts &prompts, Launcher &launcher, QObject *parent)
    : QObject(parent), m_prompts(prompts), m_launcher(launcher)
{
}

UpdateDownloader::~UpdateDownloader()
{
    // Before QObject's destructor: the worker may still post to us.
    m_worker.reset();
}

void UpdateDownloader::say(const QString &text)
{
    m_prompts.message(desktop::Icon::Warning, text::title(), text);
}

// The check runs on the calling thread with the shorter stall limit. On failure each of the
// routine's messages is shown, then the download message and the check message, and the buttons
// keep their starting states.
bool UpdateDownloader::checkVersion()
{
    const versionfile::Description installed =
        versionfile::readInstalled(programfolder::file(QString::fromLatin1(versionfile::kInstalledFile)));

    DownloadJob job;
    const QString base = m_webBase.isEmpty() ? options::webBaseAddress() : m_webBase;
    job.url = QUrl(base + QLatin1String(kVersionPath));
    job.localPath = newestFile();
    job.stallMs = kCheckStallMs;
    const DownloadResult result = downloadNow(job);
    if (!result.ok) {
        for (const QString &message : result.messages)
            say(message);
        say(text::downloadFailed());
        say(text::checkFailed());
        return false;
    }

    // Read back from the file just downloaded, not from memory.
    const versionfile::Description newest = versionfile::read(newestFile());
    // Only the value 1 shows the extra button; any other value leaves the starting caption and
    // visibility.
    if (newest.additional.visible == 1) {
        m_additionalVisible = true;
        m_additionalCaption = newest.additional.caption;
    }
    // Compares the total fields: only a strictly larger announced total counts as newer and
    // enables 升级.
    m_newerVersion = installed.total < newest.total;
    m_upgradeEnabled = m_newerVersion;
    if (m_newerVersion) {
        m_details = QStringLiteral("最新版本：%1 Build%2\r\n升级日期：%3\r\n目前版本：%4 Build%5")
                        .arg(newest.ver, newest.build, newest.date, installed.ver, installed.build);
        m_details += QStringLiteral("\r\n升级内容：");
        for (const QString &line : newest.changes)
            m_details += QStringLiteral("\r\n") + line;
    } else {
        m_details = text::upToDate();
    }
    emit changed();
    return true;
}

// Both buttons are disabled before the address is checked, so after the missing-address message
// they stay disabled and the user can only close.
void UpdateDownloader::upgradeClicked()
{
    m_mode = Mode::Main;
    m_upgradeEnabled = false;
    m_additionalEnabled = false;
    emit changed();
    const versionfile::Description newest = versionfile::read(newestFile());
    if (newest.address.url.isEmpty()) {
        say(text::noUrl());
        return;
    }
    startDownload(newest.address.url, newest.address.file, newest.address.sha256);
}

void UpdateDownloader::additionalClicked()
{
    m_mode = Mode::Additional;
    const versionfile::Description newest = versionfile::read(newestFile());
    // Any target other than "file" is just opened as an address: no download starts and the
    // buttons keep their state.
    if (newest.additional.target != u"file") {
        m_launcher.openAddress(newest.additional.url);
        return;
    }
    m_upgradeEnabled = false;
    m_additionalEnabled = false;
    emit changed();
    // No digest is passed, so the extra download is never checked.
    startDownload(newest.additional.url, newest.additional.file, QString());
}

void UpdateDownloader::aboutClicked()
{
    m_prompts.message(desktop::Icon::Information, text::aboutTitle(), text::aboutText());
}

void UpdateDownloader::startDownload(const QString &url, const QString &fileName, const QString &sha256)
{
    // Checked before anything is asked of the server: the name must not
    // lead the file out of the program folder.
    if (!isPlainFileName(fileName)) {
        failDownload({text::cannotOpenLocalFile()});
        return;
    }
    DownloadJob job;
    job.url = QUrl(url);
    job.localPath = programfolder::writablePath(fileName);
    job.sha256 = sha256;
    job.stallMs = kDownloadStallMs;
    job.reportProgress = true;
    // Kept for completed, which opens this path once the main download is done.
    m_localPath = job.localPath;
    m_speedText = QStringLiteral("0 KB/秒");
    m_percentage = 0;
    emit changed();
    // This object is the receiver, so the records arrive in customEvent. A worker already held
    // here is destroyed first, which aborts its download and waits for its thread.
    m_worker = std::make_unique<DownloadWorker>(std::move(job), this);
    m_worker->start();
}

void UpdateDownloader::customEvent(QEvent *event)
{
    if (event->type() != kProgressEvent)
        return;
    const ProgressRecord &record = static_cast<ProgressEvent *>(event)->record;
    m_speedText = record.speedText;
    m_percentage = record.percentage;
    // Running records only refresh the speed and percentage shown.
    if (record.stage == ProgressRecord::Running) {
        emit changed();
        return;
    }
    // The final record is the worker's last act.
    if (m_worker) {
        // The thread posts the final record as its last act, so join returns quickly; after the
        // reset downloading() is false.
        m_worker->join();
        m_worker.reset();
    }
    if (record.stage == ProgressRecord::Failed) {
        emit changed();
        failDownload(record.messages);
        return;
    }
    completed();
}

void UpdateDownloader::failDownload(const QStringList &messages)
{
    // The buttons stay disabled: the user can only close.
    for (const QString &message : messages)
        say(message);
    say(text::downloadFailed());
}

void UpdateDownloader::completed()
{
    // 升级 only comes back when there is a newer version to fetch.
    m_upgradeEnabled = m_newerVersion;
    m_additionalEnabled = true;
    emit changed();
    // The main package is opened and the dialog asked to close; the extra download instead shows
    // its message and may open a folder.
    if (m_mode == Mode::Main) {
        m_launcher.openFile(m_localPath);
        emit closeRequested();
        return;
    }
    const versionfile::Description newest = versionfile::read(newestFile());
    m_prompts.message(desktop::Icon::Information, text::title(), newest.additional.msg);
    const QString folder = newest.address.folder;
    if (folder.isEmpty())
        return;
    // Any folder value starting with A or a, such as "abc", opens the folder the download was
    // written to.
    if (folder.front() == u'A' || folder.front() == u'a') {
        // Where the download went.
        m_launcher.openFolder(programfolder::writableFolder());
        return;
    }
    // Backslashes become slashes and a relative folder is resolved against the program folder:
    // "docs\help" opens <program folder>/docs/help, while an absolute path stays as it is.
    QString path = folder;
    path.replace(u'\\', u'/');
    m_launcher.openFolder(QDir(programfolder::path()).absoluteFilePath(path));
}

} // namespace updater
