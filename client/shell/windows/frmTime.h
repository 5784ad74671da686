#pragma once
// The time-limit dialog: a number box with a spinner beside it. The box takes
// any text; the engine reads it when "确定" is pressed.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class frmTime : public QDialog
{
    Q_OBJECT
  public:
    static constexpr int kUpDownMax = 30;
    static constexpr int kUpDownMin = 1;

    // initial: the time limit as text (0 already made 10 by the caller).
    explicit frmTime(const QString &initial, QWidget *parent = nullptr);

    static QString caption() { return QStringLiteral("设定测试时间"); }

    QLineEdit *const minutesBox;
    QToolButton *const upButton;   // UpDown1, up
    QToolButton *const downButton; // UpDown1, down
    QPushButton *const okButton;

    // One step of the spinner (+1 or -1), from the number in the box.
    void spin(int step);

  private:
    void selectValue();
};
