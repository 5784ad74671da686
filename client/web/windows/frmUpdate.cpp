/*
 * Builds the update question: a label, the remind check box and two buttons in one row below it,
 * sized and centred once in the constructor. Each button stores its choice, together with the
 * box's state, in m_answer before ending exec(). Update ends it through accept and Later through
 * reject, so a caller reads answer() once exec() returns.
 */
#include "client/web/windows/frmUpdate.h"

#include "common/ui/screencentre.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmUpdate::frmUpdate(QWidget *parent)
    : QDialog(parent), questionLabel(new QLabel(QStringLiteral("发现新版本，是否查看详情并升级？"), this)),
      remindBox(new QCheckBox(QStringLiteral("7天内不再提醒"), this)),
      updateButton(new QPushButton(QStringLiteral("升级(&U)"), this)),
      laterButton(new QPushButton(QStringLiteral("下次再说(&L)"), this))
{
    setWindowTitle(QStringLiteral("Update"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (parent)
        setWindowIcon(parent->windowIcon());
    questionLabel->setObjectName(QStringLiteral("lblInfo"));
    remindBox->setObjectName(QStringLiteral("chkRemind"));
    updateButton->setObjectName(QStringLiteral("cmdUpdate"));
    laterButton->setObjectName(QStringLiteral("cmdLater"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(remindBox);
    buttons->addStretch();
    buttons->addWidget(updateButton);
    buttons->addWidget(laterButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(14);
    layout->addWidget(questionLabel);
    layout->addLayout(buttons);
    // Enter presses Update.
    updateButton->setDefault(true);
    // The height follows the size hint and the width is at least 360 pixels; the size is fixed, so
    // the user cannot resize the dialog.
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
    // Called after the size is fixed, so the centring works on the final size.
    screencentre::centre(this, parent);

    using Button = web::UpdateDialogAnswer::Button;
    connect(updateButton, &QPushButton::clicked, this, [this] {
        m_answer = {Button::Update, remindBox->isChecked()};
        accept();
    });
    connect(laterButton, &QPushButton::clicked, this, [this] {
        m_answer = {Button::Later, remindBox->isChecked()};
        reject();
    });
}
