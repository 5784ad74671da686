#pragma once
// The credits window: one picture; a click closes it and brings back the
// window that opened it.

#include <QWidget>

class frmAuthor : public QWidget
{
    Q_OBJECT
  public:
    explicit frmAuthor(QWidget *parent = nullptr);

  signals:
    void closedByClick();

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
