#pragma once
// The news, advert and about windows bound to the practice window: the
// one-second popup tick from the moment it opens, 导航/资讯, 关于青禾打字通,
// 访问主页 and the speed box's advert.

#include "client/web/core/popups.h"
#include "client/web/windows/frmAD.h"
#include "client/web/windows/frmNews.h"

#include <QObject>
#include <QPointer>

class frmMain;
class QTimer;

class WebPopups : public QObject, private web::PopupWindows
{
    Q_OBJECT
  public:
    explicit WebPopups(web::WebService &web, QObject *parent = nullptr);
    ~WebPopups() override;

    // Binds the window's commands and starts the tick.
    void attach(frmMain &window);

    web::PopupScheduler &scheduler() { return m_scheduler; }
    web::SitePages &pages() { return m_pages; }
    QTimer *const showTimer; // tmrShow
    frmNews *newsWindow() const { return m_news; }
    frmAD *advertWindow() const { return m_advert; }

    void showAbout();

  private:
    void showNews(const web::NewsRequest &request) override;
    void showAdvert(const web::AdvertRequest &request, const QString &firstUrl) override;
    void showAdvertQuietly(const QString &firstUrl) override;
    void raiseMainWindow() override;
    frmAD &advert(const QString &firstUrl, bool *created);

    web::WebService &m_web;
    web::PopupScheduler m_scheduler;
    web::SitePages m_pages;
    QPointer<frmMain> m_window;
    QPointer<frmNews> m_news;
    QPointer<frmAD> m_advert;
};
