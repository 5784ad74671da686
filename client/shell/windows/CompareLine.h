#pragma once
// txtCompare: the line to copy. Each character is drawn centred over its mark
// cell, so the cells stay under their characters whatever font is chosen.

#include <QColor>
#include <QFrame>
#include <QString>

class CompareLine : public QFrame
{
    Q_OBJECT
  public:
    explicit CompareLine(QWidget *parent = nullptr);

    // Character i sits at origin + i * pitch (pixels from this widget's left
    // edge, fractional so rounding matches the cells), cellWidth wide.
    void setPitch(double origin, double pitch, double cellWidth);
    // The visible start of the line; only what fits is kept.
    void setLine(QStringView line);
    QString line() const { return m_line; }
    void setColours(const QColor &back, const QColor &fore);
    QColor backColour() const { return m_back; }
    QColor foreColour() const { return m_fore; }
    // How many characters fit in the box.
    int capacity() const;

  signals:
    void pressed(Qt::MouseButton button, const QPoint &globalPos);

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

  private:
    QString m_line;
    double m_origin = 4, m_pitch = 29, m_cellWidth = 29;
    QColor m_back = Qt::white, m_fore = Qt::black;
};
