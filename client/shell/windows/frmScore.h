#pragma once
// The result dialog: heading, score, remark and ranking hint as the engine
// computed them.

#include "client/engine/ports.h"

#include <QDialog>

class QLabel;
class QPushButton;

class frmScore : public QDialog
{
    Q_OBJECT
  public:
    explicit frmScore(const engine::ResultView &result, QWidget *parent = nullptr);

    static QString caption() { return QStringLiteral("成绩"); }

    QLabel *const headingLabel;
    QLabel *const scoreLabel;
    QLabel *const remarkLabel;
    QLabel *const rankLabel;
    QPushButton *const okButton;

    // Centred on the screen the dialog will show on.
    void centreOnScreen();
};
