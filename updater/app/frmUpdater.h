#pragma once
// The updater's one dialog: it shows what UpdateDownloader keeps and forwards
// the clicks. Linux has no window menu to extend, so the about item sits in
// the menu of the "菜单" button at the bottom left and in the dialog's
// right-click menu.

#include <QDialog>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace updater
{
class UpdateDownloader;
}

class frmUpdater : public QDialog
{
    Q_OBJECT
  public:
    explicit frmUpdater(updater::UpdateDownloader &logic, QWidget *parent = nullptr);

    QMenu *windowMenu() const { return m_menu; }

  protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

  private:
    void refresh();

    updater::UpdateDownloader &m_logic;
    QPushButton *m_close;
    QPushButton *m_upgrade;
    QPlainTextEdit *m_details;
    QLabel *m_speed;
    QLabel *m_percent;
    QProgressBar *m_progress;
    QPushButton *m_additional;
    QToolButton *m_menuButton;
    QMenu *m_menu;
};
