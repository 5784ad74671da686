#pragma once
// The start-up window: an elliptical, borderless picture that stays on top.
// The first tick (or a click) asks for the login window, the second closes
// the splash.

#include "common/version.h"

#include <QTimer>
#include <QWidget>

class frmSplash : public QWidget
{
    Q_OBJECT
  public:
    static constexpr int kTickMs = 1000;

    explicit frmSplash(QWidget *parent = nullptr);

    static QString version() { return QString::fromLatin1(version::kText); }
    static QString caption() { return ::version::clientTitle(); }

    QTimer *const tickTimer;
    // tmrSplash's Timer event. Ticks are counted from 1.
    void tick();
    int ticks() const { return m_ticks; }
    bool loginShown() const { return m_loginShown; }

  signals:
    // Show the login window (not modal). Emitted once.
    void loginRequested();

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    void showLogin();
    int m_ticks = 0;
    bool m_loginShown = false;
};
