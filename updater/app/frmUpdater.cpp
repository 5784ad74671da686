/*
 * Builds the updater dialog as a view of UpdateDownloader. Its buttons and the menu's about item
 * forward clicks to the logic. Each changed signal calls refresh(), which copies details, button
 * states, speed, percent and progress from the logic. The close button, the menu item or the
 * logic's closeRequested signal closes the dialog. The dialog holds a reference to the logic,
 * which must therefore outlive it.
 */
#include "updater/app/frmUpdater.h"

#include "updater/core/updatedownloader.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// Every widget, the menu included, is created with the dialog as parent, so Qt deletes them
// together.
frmUpdater::frmUpdater(updater::UpdateDownloader &logic, QWidget *parent)
    : QDialog(parent), m_logic(logic), m_close(new QPushButton(QStringLiteral("关闭"), this)),
      m_upgrade(new QPushButton(QStringLiteral("升级"), this)), m_details(new QPlainTextEdit(this)),
      m_speed(new QLabel(this)), m_percent(new QLabel(this)), m_progress(new QProgressBar(this)),
      m_additional(new QPushButton(this)), m_menuButton(new QToolButton(this)), m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("frmUpdater"));
    setWindowTitle(updater::text::title());
    // Uses the theme's update icon if the theme has one, otherwise the style's down-arrow icon.
    setWindowIcon(QIcon::fromTheme(QStringLiteral("system-software-update"),
                                   style()->standardIcon(QStyle::SP_ArrowDown)));
    // The ids the dialog's controls have always had.
    m_close->setObjectName(QStringLiteral("1"));
    m_upgrade->setObjectName(QStringLiteral("1000"));
    m_details->setObjectName(QStringLiteral("1002"));
    m_speed->setObjectName(QStringLiteral("1004"));
    m_percent->setObjectName(QStringLiteral("1005"));
    m_progress->setObjectName(QStringLiteral("1006"));
    m_additional->setObjectName(QStringLiteral("1007"));

    m_details->setReadOnly(true);
    m_details->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_details->setMinimumSize(420, 180);
    // Progress runs from 0 to 100, the range refresh() sets through percentage(); the number is
    // shown in its own label instead.
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    // As the default button, upgrade is pressed by Enter.
    m_upgrade->setDefault(true);

    QAction *close = m_menu->addAction(QStringLiteral("关闭(&C)"));
    m_menu->addSeparator();
    QAction *about = m_menu->addAction(updater::text::aboutItem());
    about->setObjectName(QStringLiteral("about"));
    m_menuButton->setObjectName(QStringLiteral("menu"));
    m_menuButton->setText(QStringLiteral("菜单"));
    m_menuButton->setMenu(m_menu);
    // InstantPopup opens the menu as soon as the button is pressed, without a separate arrow.
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setToolButtonStyle(Qt::ToolButtonTextOnly);

    auto *numbers = new QGridLayout;
    numbers->addWidget(new QLabel(QStringLiteral("下载速度"), this), 0, 0);
    numbers->addWidget(m_speed, 0, 1);
    numbers->addWidget(new QLabel(QStringLiteral("下载进度"), this), 0, 2);
    numbers->addWidget(m_percent, 0, 3);
    // Stretching the two value columns keeps their captions at their natural width.
    numbers->setColumnStretch(1, 1);
    numbers->setColumnStretch(3, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_menuButton);
    buttons->addStretch(1);
    buttons->addWidget(m_additional);
    buttons->addWidget(m_upgrade);
    buttons->addWidget(m_close);

    // Built with the dialog as argument, this layout is installed on it, and the nested layouts
    // and widgets are reparented to it.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("检查更新："), this));
    layout->addWidget(m_details, 1);
    layout->addLayout(numbers);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    connect(m_close, &QPushButton::clicked, this, &QDialog::close);
    connect(close, &QAction::triggered, this, &QDialog::close);
    connect(about, &QAction::triggered, &m_logic, &updater::UpdateDownloader::aboutClicked);
    connect(m_upgrade, &QPushButton::clicked, &m_logic, &updater::UpdateDownloader::upgradeClicked);
    connect(m_additional, &QPushButton::clicked, &m_logic, &updater::UpdateDownloader::additionalClicked);
    connect(&m_logic, &updater::UpdateDownloader::changed, this, &frmUpdater::refresh);
    connect(&m_logic, &updater::UpdateDownloader::closeRequested, this, &QDialog::close);
    // Fills every control once, before the logic emits its first changed signal.
    refresh();
}

void frmUpdater::contextMenuEvent(QContextMenuEvent *event)
{
    // A right-click anywhere in the dialog shows the same menu as the menu button.
    m_menu->exec(event->globalPos());
}

void frmUpdater::refresh()
{
    QString details = m_logic.details();
    // Line breaks are turned into LF to match what the text box returns, so the comparison below
    // can find the text unchanged.
    details.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Setting the same text again would reset the box's cursor and scroll position on every
    // refresh.
    if (m_details->toPlainText() != details)
        m_details->setPlainText(details);
    m_upgrade->setEnabled(m_logic.upgradeEnabled());
    // Visibility, enabled state and caption of the extra button all come from the logic on each
    // refresh, so the button can change role between updates.
    m_additional->setVisible(m_logic.additionalVisible());
    m_additional->setEnabled(m_logic.additionalEnabled());
    m_additional->setText(m_logic.additionalCaption());
    m_speed->setText(m_logic.speedText());
    m_percent->setText(m_logic.percentText());
    m_progress->setValue(m_logic.percentage());
}
