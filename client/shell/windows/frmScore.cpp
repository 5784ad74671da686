#include "client/shell/windows/frmScore.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

frmScore::frmScore(const engine::ResultView &result, QWidget *parent)
    : QDialog(parent), lblInfo(new QLabel(result.heading, this)), lblScore(new QLabel(result.score, this)),
      lblRemark(new QLabel(result.remark, this)), lblRank(new QLabel(result.rankHint, this)),
      cmdOK(new QPushButton(QStringLiteral("确定"), this))
{
    setWindowTitle(caption());
    if (parent)
        setWindowIcon(parent->windowIcon());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    QFont big = lblScore->font();
    big.setPixelSize(36);
    big.setBold(true);
    lblScore->setFont(big);
    lblScore->setStyleSheet(QStringLiteral("color: #c00000;"));
    lblScore->setAlignment(Qt::AlignCenter);
    QFont remarkFont = lblRemark->font();
    remarkFont.setPixelSize(15);
    lblRemark->setFont(remarkFont);
    lblRemark->setAlignment(Qt::AlignCenter);
    lblRank->setAlignment(Qt::AlignCenter);
    lblRank->setWordWrap(true);
    lblRank->setVisible(!result.rankHint.isEmpty());

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdOK->setMinimumWidth(88);
    cmdOK->setDefault(true);
    buttons->addWidget(cmdOK);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 14);
    layout->setSpacing(10);
    layout->addWidget(lblInfo);
    layout->addWidget(lblScore);
    layout->addWidget(lblRemark);
    layout->addWidget(lblRank);
    layout->addLayout(buttons);
    setMinimumWidth(340);

    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

void frmScore::centreOnScreen()
{
    adjustSize();
    QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect r = frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    move(r.topLeft());
}
