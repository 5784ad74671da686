/*
 * Compares the installed version number with the one the web service offers and starts the updater
 * when the user accepts. fetchVersions fetches and stores typeupt.cfg, then reads VERSION total
 * from it and from typever.cfg. manualCheck and exitCheck both go through fetchVersions and launch
 * through startUpdater. manualCheck sets m_updating once the updater runs, and exitCheck then
 * returns at once.
 */
#include "client/web/core/updatecheck.h"

#include "client/options/optionsfile.h"
#include "client/web/core/settingsfile.h"
#include "common/ini.h"
#include "common/programfolder.h"

#include <QFileInfo>

namespace web
{
namespace
{

const QString kUpdateSection = QStringLiteral("UPDATE");

// The reminder keys of the UPDATE section are kept in the options file, not in the version files.
QString optionsFile()
{
    return QString::fromLatin1(options::kFile);
}

} // namespace

QString UpdateCheck::updaterPath()
{
    return programfolder::file(QStringLiteral("updater"));
}

QString UpdateCheck::updaterMissingText()
{
    return QStringLiteral("找不到升级程序updater，无法升级。\r\n请从青禾打字通的网站下载新版本安装。");
}

bool UpdateCheck::fetchVersions(qint32 *installed, qint32 *newest, QString *error)
{
    const FetchResult upt =
        m_web.fetcher().plainFetch(m_web.sites().dataUrl(QStringLiteral("/soft/veda/typeupt.asp")));
    // error is written without a null check, so callers must pass a valid pointer.
    if (!upt.ok) {
        *error = upt.error;
        return false;
    }
    // The file is stored first because readLong reads from the file, not from the fetched text.
    if (!storeSettingsFile(QString::fromLatin1(kUpdateFile), upt.text, error))
        return false;
    const auto mine =
        readLong(QStringLiteral("VERSION"), QStringLiteral("total"), QString::fromLatin1(kVersionFile));
    const auto theirs =
        readLong(QStringLiteral("VERSION"), QStringLiteral("total"), QString::fromLatin1(kUpdateFile));
    // Either number outside 32 bits fails the whole check, with the overflow word as the error.
    if (!mine || !theirs) {
        *error = overflowText();
        return false;
    }
    *installed = *mine;
    *newest = *theirs;
    return true;
}

bool UpdateCheck::startUpdater()
{
    const QString path = updaterPath();
    // A file without execute permission shows the error without any launch being tried.
    if (!QFileInfo(path).isExecutable() || !m_web.ports().launcher->startProgram(path)) {
        m_web.say(updaterMissingText(), desktop::Icon::Error);
        return false;
    }
    return true;
}

bool UpdateCheck::manualCheck()
{
    if (!m_web.online()) {
        m_web.say(offlineText());
        return false;
    }
    qint32 installed = 0, newest = 0;
    QString error;
    if (!fetchVersions(&installed, &newest, &error)) {
        m_web.say(error);
        return false;
    }
    desktop::Prompts &prompts = *m_web.ports().prompts;
    // Equal numbers count as up to date; only a strictly larger offered number leads to the
    // question.
    if (installed >= newest) {
        prompts.message(desktop::Icon::Information, QStringLiteral("i"),
                        QStringLiteral("目前是最新版本，无需升级。"));
        return false;
    }
    if (!prompts.askYesNo(desktop::Icon::Question, QStringLiteral("?"),
                          QStringLiteral("发现新版本，关闭打字通并查看详情？")))
        return false;
    // Without the updater the client stays open: closing it would leave the
    // user with nothing.
    if (!startUpdater())
        return false;
    // Set only after the updater started, so a refused question or a missing updater leaves the
    // exit check active.
    m_updating = true;
    return true;
}

void UpdateCheck::exitCheck(UpdatePort &port)
{
    if (m_updating || !m_web.online())
        return;
    const QDate today = m_web.ports().clock->now().date();
    // Only the value 1 silences reminders, and only within 7 days of the stored date.
    const qint32 doNotRemind = ReadIniInt(kUpdateSection, QStringLiteral("donotremind"), optionsFile());
    QString stored = ReadIniText(kUpdateSection, QStringLiteral("date"), optionsFile());
    if (stored.isEmpty())
        stored = QStringLiteral("2014-01-01");
    // A date that cannot be read is as old as the empty one.
    QDate since = QDate::fromString(stored, QStringLiteral("yyyy-MM-dd"));
    if (!since.isValid())
        since = QDate(2014, 1, 1);
    // For example, a stored date 3 days before today with donotremind 1 returns here; at 7 days or
    // more, or with any other donotremind, the check goes on. A stored date after today gives a
    // negative count and also silences it.
    if (since.daysTo(today) < 7 && doNotRemind == 1)
        return;

    qint32 installed = 0, newest = 0;
    QString error;
    // A failure here has nobody to tell: the window is already gone.
    if (!fetchVersions(&installed, &newest, &error) || installed >= newest)
        return;
    const UpdateDialogAnswer answer = port.askUpdate();
    // Only Later with the box ticked stores the quiet period; Closed, or Later without the tick,
    // leaves the options as they were.
    if (answer.button == UpdateDialogAnswer::Button::Later && answer.remindTicked) {
        WriteIniText(kUpdateSection, QStringLiteral("donotremind"), QStringLiteral("1"), optionsFile());
        WriteIniText(kUpdateSection, QStringLiteral("date"), today.toString(QStringLiteral("yyyy-MM-dd")),
                     optionsFile());
    }
    // The result is not used here; startUpdater shows its own message when the updater is missing.
    if (answer.button == UpdateDialogAnswer::Button::Update)
        startUpdater();
}

} // namespace web
