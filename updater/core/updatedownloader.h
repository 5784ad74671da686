#pragma once
// The updater's dialog without the window: the version check before the
// dialog shows, the two buttons' downloads on worker threads, the progress
// records they post, and what happens when a download completes. The window
// shows the texts and states kept here and forwards its clicks.

#include "updater/core/download.h"

#include <QObject>
#include <QString>

#include <memory>

namespace desktop
{
class Prompts;
}

namespace updater
{

class Launcher;

namespace text
{
inline QString title()
{
    return QStringLiteral("Updater");
}
inline QString downloadFailed()
{
    return QStringLiteral("下载失败!");
}
inline QString checkFailed()
{
    return QStringLiteral("版本检查失败！");
}
inline QString noUrl()
{
    return QStringLiteral("请输入Internet文件的URL!");
}
inline QString upToDate()
{
    return QStringLiteral("当前使用版本已经是最新版本，无需升级！");
}
inline QString aboutItem()
{
    return QStringLiteral("关于 Updater(&A)...");
}
inline QString aboutTitle()
{
    return QStringLiteral("关于 Updater");
}
inline QString aboutText()
{
    return QStringLiteral("Updater 1.0 版");
}
} // namespace text

inline constexpr auto kVersionPath = "/soft/veda/typeupt.asp";

class UpdateDownloader : public QObject
{
    Q_OBJECT
  public:
    enum class Mode { None, Main, Additional };

    // prompts, launcher: not owned, must outlive this.
    UpdateDownloader(desktop::Prompts &prompts, Launcher &launcher, QObject *parent = nullptr);
    // Aborts a running download and waits for its thread.
    ~UpdateDownloader() override;

    // The web service: options.cfg's [WEB] base, read when the check runs,
    // unless set here.
    void setWebBase(const QString &base) { m_webBase = base; }

    // Before the dialog shows. Says "版本检查失败！" after the reason when it
    // fails; the dialog opens either way.
    bool checkVersion();
    void upgradeClicked();
    void additionalClicked();
    void aboutClicked();

    // What the dialog shows.
    const QString &details() const { return m_details; } // lines end in CR LF
    bool upgradeEnabled() const { return m_upgradeEnabled; }
    bool additionalVisible() const { return m_additionalVisible; }
    bool additionalEnabled() const { return m_additionalEnabled; }
    const QString &additionalCaption() const { return m_additionalCaption; }
    const QString &speedText() const { return m_speedText; }
    QString percentText() const { return QStringLiteral("%1%").arg(m_percentage); }
    int percentage() const { return m_percentage; }
    bool downloading() const { return m_worker != nullptr; }
    Mode mode() const { return m_mode; }

  signals:
    void changed();
    // The main package has been opened: the dialog closes and the program ends.
    void closeRequested();

  protected:
    void customEvent(QEvent *event) override;

  private:
    void startDownload(const QString &url, const QString &fileName, const QString &sha256);
    void failDownload(const QStringList &messages);
    void completed();
    void say(const QString &text);

    desktop::Prompts &m_prompts;
    Launcher &m_launcher;
    QString m_webBase;
    // How long a silent server is waited for: the check holds up the
    // dialog, so it gives up sooner.
    static constexpr int kCheckStallMs = 10000;
    static constexpr int kDownloadStallMs = 30000;

    QString m_details;
    bool m_newerVersion = false;
    bool m_upgradeEnabled = false;
    bool m_additionalVisible = false;
    bool m_additionalEnabled = true;
    QString m_additionalCaption = QStringLiteral("Demo");
    QString m_speedText = QStringLiteral("0 KB/秒");
    int m_percentage = 0;

    Mode m_mode = Mode::None;
    QString m_localPath;
    std::unique_ptr<DownloadWorker> m_worker;
};

} // namespace updater
