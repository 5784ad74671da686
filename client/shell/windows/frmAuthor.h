#pragma once
// The credits window: one picture; a click closes it and brings back the
// window that opened it. Closed any other way it does the same, so the
// hidden practice window is never left without a way back.

#include <QWidget>

class frmAuthor : public QWidget
{
    Q_OBJECT
  public:
    explicit frmAuthor(QWidget *parent = nullptr);

  signals:
    void closed();

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
