/*
 * A dialog with the client title in a larger bold label, above a web view of the about page and an
 * OK button that accepts it. The widgets are built in the initializer list and exposed as const
 * pointers.
 */
#include "client/web/windows/frmAbout.h"

#include "client/web/core/popups.h"
#include "client/web/windows/webengine.h"
#include "common/version.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineView>

frmAbout::frmAbout(const QString &pageUrl, QWidget *parent)
    : QDialog(parent), versionLabel(new QLabel(version::clientTitle())),
      webAbout(webengine::createView(this)), okButton(new QPushButton(QStringLiteral("确定")))
{
    setObjectName(QStringLiteral("frmAbout"));
    versionLabel->setObjectName(QStringLiteral("lblVersion"));
    webAbout->setObjectName(QStringLiteral("webAbout"));
    okButton->setObjectName(QStringLiteral("cmdOK"));
    setWindowTitle(web::aboutCaption());
    // Without a parent, the dialog keeps the default window icon.
    if (parent)
        setWindowIcon(parent->windowIcon());

    QFont big = versionLabel->font();
    // Three points above the label's default size.
    big.setPointSize(big.pointSize() + 3);
    big.setBold(true);
    versionLabel->setFont(big);
    // As the default button, it accepts the dialog when Enter is pressed.
    okButton->setDefault(true);
    okButton->setMinimumWidth(88);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(versionLabel);
    // Stretch factor 1 gives the web view all extra height, while the label and the button row
    // keep their natural size.
    layout->addWidget(webAbout, 1);
    layout->addLayout(buttons);
    resize(520, 420);

    // Loading starts in the constructor, before the dialog is shown.
    webengine::navigate(webAbout, pageUrl);
}
