/*
 * Builds the result dialog from an engine::ResultView by stacking the heading, score, remark and
 * rank labels above a centred OK button. It gives each label a fixed object name through
 * controlnames. The score is drawn large, bold and red. The dialog closes only through accept, and
 * centreOnScreen fits it to its contents before centring.
 */
#include "client/shell/windows/frmScore.h"

#include "client/shell/windows/ControlNames.h"
#include "common/ui/screencentre.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmScore::frmScore(const engine::ResultView &result, QWidget *parent)
    : QDialog(parent), headingLabel(new QLabel(result.heading, this)),
      scoreLabel(new QLabel(result.score, this)), remarkLabel(new QLabel(result.remark, this)),
      rankLabel(new QLabel(result.rankHint, this)), okButton(new QPushButton(QStringLiteral("确定"), this))
{
    setWindowTitle(caption());
    controlnames::name({
        {headingLabel, "lblInfo"},
        {scoreLabel, "lblScore"},
        {remarkLabel, "lblRemark"},
        {rankLabel, "lblRank"},
        {okButton, "cmdOK"},
    });
    if (parent)
        setWindowIcon(parent->windowIcon());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    QFont big = scoreLabel->font();
    big.setPixelSize(36);
    big.setBold(true);
    scoreLabel->setFont(big);
    scoreLabel->setStyleSheet(QStringLiteral("color: #c00000;"));
    scoreLabel->setAlignment(Qt::AlignCenter);
    QFont remarkFont = remarkLabel->font();
    remarkFont.setPixelSize(15);
    remarkLabel->setFont(remarkFont);
    remarkLabel->setAlignment(Qt::AlignCenter);
    rankLabel->setAlignment(Qt::AlignCenter);
    rankLabel->setWordWrap(true);
    // An empty rank hint hides the label, and a hidden widget takes no room in the layout, so no
    // blank line is left between the remark and the button.
    rankLabel->setVisible(!result.rankHint.isEmpty());

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    okButton->setMinimumWidth(88);
    okButton->setDefault(true);
    buttons->addWidget(okButton);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 14);
    layout->setSpacing(10);
    layout->addWidget(headingLabel);
    layout->addWidget(scoreLabel);
    layout->addWidget(remarkLabel);
    layout->addWidget(rankLabel);
    layout->addLayout(buttons);
    setMinimumWidth(340);

    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
}

void frmScore::centreOnScreen()
{
    // The size is fitted to the final contents first, so the centring works from the size the
    // dialog will actually show at rather than from its earlier size.
    adjustSize();
    screencentre::centre(this);
}
