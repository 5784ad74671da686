/*
 * Builds a small fixed-size dialog for a test time in minutes: a line edit with two stacked arrow
 * buttons, and an OK button that accepts. The arrows go through spin, which reads the box's
 * leading number, steps it, clamps it to 1–30 and writes it back. The box takes any text, and
 * nothing here checks it on accept. After building, and after each step, the value is selected and
 * focused so that typing replaces it.
 */
#include "client/shell/windows/frmTime.h"

#include "client/engine/scoring.h"
#include "client/shell/windows/ControlNames.h"
#include "common/numtext.h"
#include "common/ui/screencentre.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

frmTime::frmTime(const QString &initial, QWidget *parent)
    : QDialog(parent), minutesBox(new QLineEdit(initial, this)), upButton(new QToolButton(this)),
      downButton(new QToolButton(this)), okButton(new QPushButton(QStringLiteral("确定"), this))
{
    setWindowTitle(caption());
    controlnames::name({{minutesBox, "Text1"}, {okButton, "Command1"}});
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *prompt = new QLabel(QStringLiteral("请设定测试时间"), this);
    auto *unit = new QLabel(QStringLiteral("分钟"), this);
    minutesBox->setFixedWidth(64);
    minutesBox->setAlignment(Qt::AlignRight);
    upButton->setArrowType(Qt::UpArrow);
    downButton->setArrowType(Qt::DownArrow);
    // Each arrow is half the box's height, so the two stacked without spacing match the box.
    const int half = minutesBox->sizeHint().height() / 2;
    for (QToolButton *b : {upButton, downButton}) {
        b->setFixedSize(18, half);
        // Holding an arrow repeats its clicks. NoFocus keeps the keyboard focus in the box.
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
    }

    auto *spinner = new QVBoxLayout;
    spinner->setSpacing(0);
    spinner->addWidget(upButton);
    spinner->addWidget(downButton);

    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(minutesBox);
    row->addLayout(spinner);
    row->addSpacing(6);
    row->addWidget(unit);
    row->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 14);
    layout->setSpacing(10);
    layout->addWidget(prompt);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    okButton->setDefault(true);
    buttons->addWidget(okButton);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(240, 0)));
    screencentre::centre(this, parent);

    connect(upButton, &QToolButton::clicked, this, [this] { spin(1); });
    connect(downButton, &QToolButton::clicked, this, [this] { spin(-1); });
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    selectValue();
}

void frmTime::spin(int step)
{
    const int value = scoring::toInt16(numtext::leadingNumber(minutesBox->text()));
    // For example, "45abc" reads as 45, spin(1) gives 46, and the box shows "30". From "0",
    // spin(-1) gives -1, clamped to "1".
    minutesBox->setText(QString::number(std::clamp(value + step, kUpDownMin, kUpDownMax)));
    selectValue();
}

void frmTime::selectValue()
{
    // The first four characters: the whole value as anyone types it.
    minutesBox->setSelection(0, 4);
    minutesBox->setFocus();
}
