#pragma once
// The news window: a page filling the window, for a scheduled news slot
// (centred) or the navigation page (where the window stands).

#include "client/web/core/popups.h"

#include <QWidget>

class QWebEngineView;

class frmNews : public QWidget
{
    Q_OBJECT
  public:
    explicit frmNews(QWidget *parent = nullptr);

    QWebEngineView *const browser; // WebBrowser1

    void showRequest(const web::NewsRequest &request);
};
