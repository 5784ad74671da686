#pragma once
// The advert window at the bottom-right of the screen. Its page may close it:
// after every completed load the page's body gets the attribute "extend",
// an object whose doClose(text) closes this window.

#include "client/web/core/popups.h"

#include <QWidget>

class QWebChannel;
class QWebEngineView;

// What the page sees as document.body.extend.
class AdvertBridge : public QObject
{
    Q_OBJECT
  public:
    explicit AdvertBridge(QWidget *window) : QObject(window), m_window(window) {}
    Q_INVOKABLE void doClose(const QString &ignored);

  private:
    QWidget *m_window;
};

class frmAD : public QWidget
{
    Q_OBJECT
  public:
    // Opens on firstUrl (nothing when empty).
    explicit frmAD(const QString &firstUrl, QWidget *parent = nullptr);

    QWebEngineView *const browser; // WebBrowser1

    // load false: the page is the one the window opened on.
    void showRequest(const web::AdvertRequest &request, bool load = true);
    // The speed box's way: no frame, not activated, size and place as they are.
    void showQuietly();

    // Right edge on the screen's right edge, bottom 38 pixels above its bottom.
    QPoint cornerTopLeft() const;

  protected:
    bool event(QEvent *event) override;

  private:
    void removeBorder();
    void place();

    QWebChannel *m_channel;
    bool m_placing = false;
};
