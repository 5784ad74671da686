#include "client/shell/windows/frmLogin.h"

#include "client/lan/core/examclient.h"
#include "client/shell/core/inputmethods.h"
#include "client/shell/core/login.h"
#include "client/shell/core/userstore.h"
#include "client/shell/windows/BoxFilter.h"
#include "client/shell/windows/Twips.h"
#include "client/shell/windows/frmAdmin.h"
#include "common/ini.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <QVBoxLayout>

#include <utility>

using twips::px;

namespace
{

const QString kOptions = QStringLiteral("options.cfg");
const QString kServer = QStringLiteral("SERVER");

QColor colourOf(quint32 rgb)
{
    return QColor::fromRgb(QRgb(0xFF000000u | rgb));
}

void fillLayouts(QComboBox *box, const shell::InputMethodChoice &choice)
{
    box->clear();
    box->addItems(choice.entries());
    // The remembered text shows even when no entry equals it.
    box->setEditText(choice.initialText());
}

} // namespace

frmLogin::frmLogin(shell::Session &session, shell::UserStore &store, ExamLogin &lanLogin,
                   shell::InputMethodChoice &layouts, desktop::Prompts &prompts, shell::LoginPort *admin,
                   QWidget *parent)
    : QDialog(parent), optMode{new QRadioButton(QStringLiteral("标准模式"), this),
                               new QRadioButton(QStringLiteral("内网模式"), this)},
      picLocalMode(new QFrame(this)), List1(new QListWidget(picLocalMode)),
      txtNewName(new QLineEdit(picLocalMode)), cmbLayout(new QComboBox(picLocalMode)),
      cmdDelete(new QPushButton(QStringLiteral("删除用户"), picLocalMode)),
      cmdOK(new QPushButton(QStringLiteral("确定"), picLocalMode)), picNetMode(new QFrame(this)),
      txtIDNet(new QLineEdit(picNetMode)), txtNameNet(new QLineEdit(picNetMode)),
      cmbLayoutNet(new QComboBox(picNetMode)), cmdOkNet(new QPushButton(QStringLiteral("确定"), picNetMode)),
      cmdOptions(new QPushButton(optionsWiden(), picNetMode)),
      fraServer(new QGroupBox(QStringLiteral("内网配置"), this)),
      txtSvrIP(new QLineEdit(QStringLiteral("127.0.0.1"), fraServer)),
      txtSvrPort(new QLineEdit(QStringLiteral("5000"), fraServer)),
      cmdSave(new QPushButton(QStringLiteral("保存配置"), fraServer)),
      m_session(session), m_store(store), m_lanLogin(lanLogin), m_layouts(layouts), m_prompts(prompts)
{
    if (!admin) {
        m_ownAdmin = std::make_unique<AdminLoginPort>(session, prompts, this);
        admin = m_ownAdmin.get();
    }
    m_local = std::make_unique<shell::LocalLogin>(session, store, prompts, *admin);

    setWindowTitle(caption());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    buildLocalPanel();
    buildNetPanel();

    connect(&m_lanLogin, &ExamLogin::loggedIn, this, &frmLogin::lanLoginAccepted);
    connect(&m_lanLogin, &ExamLogin::gaveUp, this, &frmLogin::lanLoginGaveUp);

    for (int i = 0; i < 2; ++i)
        connect(optMode[i], &QRadioButton::clicked, this, [this, i] { optModeClick(i); });
    optMode[0]->setChecked(true);

    load();
}

frmLogin::~frmLogin()
{
    // A login still waiting belongs to this window; nobody would hear its end.
    if (m_lanLoginMine && m_lanLogin.waiting())
        m_lanLogin.cancel();
}

void frmLogin::buildLocalPanel()
{
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    cmbLayout->setEditable(true);
    cmbLayout->setInsertPolicy(QComboBox::NoInsert);
    txtNewName->installEventFilter(this);

    auto *layoutRow = new QHBoxLayout;
    layoutRow->addWidget(new QLabel(QStringLiteral("输入法"), picLocalMode));
    layoutRow->addWidget(cmbLayout, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdDelete);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    cmdOK->setDefault(true);

    auto *layout = new QVBoxLayout(picLocalMode);
    layout->setContentsMargins(12, 4, 12, 10);
    layout->setSpacing(6);
    layout->addWidget(List1, 1);
    layout->addWidget(txtNewName);
    layout->addLayout(layoutRow);
    layout->addLayout(buttons);

    connect(txtNewName, &QLineEdit::textEdited, this, [this] {
        filterBox(txtNewName, withoutRefusedName);
        m_local->nameChanged(txtNewName->text());
        showLocal();
    });
    connect(List1, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_syncing || row < 0)
            return;
        m_local->userClicked(row);
        showLocal();
    });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { cmdOKClick(); });
    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOKClick);
    connect(txtNewName, &QLineEdit::returnPressed, this, [this] {
        if (cmdOK->isEnabled())
            cmdOKClick();
    });
    connect(cmdDelete, &QPushButton::clicked, this, &frmLogin::cmdDeleteClick);
}

void frmLogin::buildNetPanel()
{
    txtIDNet->setMaxLength(18);
    txtNameNet->setMaxLength(12);
    cmbLayoutNet->setEditable(true);
    cmbLayoutNet->setInsertPolicy(QComboBox::NoInsert);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->addWidget(new QLabel(QStringLiteral("准考证号"), picNetMode), 0, 0);
    grid->addWidget(txtIDNet, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("考生姓名"), picNetMode), 1, 0);
    grid->addWidget(txtNameNet, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("输入法"), picNetMode), 2, 0);
    grid->addWidget(cmbLayoutNet, 2, 1);
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdOptions);
    buttons->addStretch();
    buttons->addWidget(cmdOkNet);

    auto *layout = new QVBoxLayout(picNetMode);
    layout->setContentsMargins(12, 8, 12, 10);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    auto *server = new QGridLayout(fraServer);
    server->setHorizontalSpacing(8);
    server->setVerticalSpacing(8);
    server->addWidget(new QLabel(QStringLiteral("服务器IP"), fraServer), 0, 0);
    server->addWidget(txtSvrIP, 0, 1);
    server->addWidget(new QLabel(QStringLiteral("服务器端口"), fraServer), 1, 0);
    server->addWidget(txtSvrPort, 1, 1);
    server->setRowStretch(2, 1);
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    saveRow->addWidget(cmdSave);
    server->addLayout(saveRow, 3, 0, 1, 2);
    server->setColumnStretch(1, 1);

    connect(txtIDNet, &QLineEdit::textEdited, this,
            [this] { filterBox(txtIDNet, &ExamLogin::filterAdmission); });
    connect(txtNameNet, &QLineEdit::textEdited, this,
            [this] { filterBox(txtNameNet, &ExamLogin::filterName); });
    cmdOkNet->setEnabled(false);
    connect(txtNameNet, &QLineEdit::textChanged, this,
            [this](const QString &text) { cmdOkNet->setEnabled(!text.isEmpty()); });
    connect(cmdOkNet, &QPushButton::clicked, this, &frmLogin::cmdOkNetClick);
    connect(cmdOptions, &QPushButton::clicked, this, &frmLogin::cmdOptionsClick);
    connect(cmdSave, &QPushButton::clicked, this, &frmLogin::cmdSaveClick);
}

void frmLogin::placePanels()
{
    const int width = px(kWideTwips);
    const int height = px(kHeightTwips);
    const int top = px(kPanelInTwips);
    const int narrow = px(kNarrowTwips);
    optMode[0]->move(14, 12);
    optMode[0]->adjustSize();
    optMode[1]->move(optMode[0]->x() + optMode[0]->width() + 18, 12);
    optMode[1]->adjustSize();
    // A panel out of view sits below the window's edge, as the product did,
    // and is hidden so that the Tab key cannot reach into it.
    picLocalMode->setGeometry(0, px(m_lanMode ? kPanelOutTwips : kPanelInTwips), narrow, height - top);
    picNetMode->setGeometry(0, px(m_lanMode ? kPanelInTwips : kPanelOutTwips), narrow, height - top);
    picLocalMode->setVisible(!m_lanMode);
    picNetMode->setVisible(m_lanMode);
    fraServer->setGeometry(narrow + 4, top, width - narrow - 16, height - top - 10);
}

void frmLogin::load()
{
    setFixedSize(px(kLoadWidthTwips), px(kHeightTwips));
    placePanels();

    m_layouts.InputLoad();
    fillLayouts(cmbLayout, m_layouts);
    fillLayouts(cmbLayoutNet, m_layouts);

    m_dbOk = m_local->load();
    showLocal();
    if (!m_dbOk)
        return; // the server boxes keep their designed values

    txtSvrIP->setText(ReadIniText(kServer, QStringLiteral("ip"), kOptions));
    txtSvrPort->setText(ReadIniText(kServer, QStringLiteral("port"), kOptions));
}

void frmLogin::showLocal()
{
    m_syncing = true;
    const QStringList &users = m_local->users();
    QStringList shown;
    for (int i = 0; i < List1->count(); ++i)
        shown.append(List1->item(i)->text());
    if (shown != users) {
        List1->clear();
        List1->addItems(users);
    }
    const qsizetype selected = m_local->selectedUser();
    if (selected >= 0 && selected < List1->count()) {
        List1->setCurrentRow(int(selected));
    } else {
        List1->setCurrentRow(-1);
        List1->clearSelection();
    }
    if (txtNewName->text() != m_local->nameText())
        txtNewName->setText(m_local->nameText());
    QPalette palette = txtNewName->palette();
    palette.setColor(QPalette::Text, colourOf(m_local->nameRgb()));
    txtNewName->setPalette(palette);

    cmdOK->setText(m_local->okCaption());
    cmdOK->setEnabled(m_local->okEnabled());
    cmdDelete->setVisible(m_local->deleteVisible());
    cmdDelete->setEnabled(m_local->deleteEnabled());
    m_syncing = false;
}

bool frmLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != txtNewName)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        // The first key clears the hint; the key itself then goes in as usual.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (m_local->nameShowsHint() && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) {
            m_local->nameKeyDown();
            showLocal();
        }
        if (!key->text().isEmpty() && !m_local->nameKeyPress(key->text().front()))
            return true;
        break;
    }
    case QEvent::InputMethod:
        // An input method's commit counts as the first key too.
        if (m_local->nameShowsHint() && !static_cast<QInputMethodEvent *>(event)->commitString().isEmpty()) {
            m_local->nameKeyDown();
            showLocal();
        }
        break;
    case QEvent::MouseButtonPress:
        m_local->nameClicked();
        showLocal();
        break;
    case QEvent::FocusIn:
        if (m_local->nameShowsHint()) {
            // After the line edit has placed its caret (and selection) itself.
            QTimer::singleShot(0, txtNewName, [this] {
                if (m_local->nameShowsHint())
                    txtNewName->setCursorPosition(0);
            });
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void frmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    focusForMode();
}

void frmLogin::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        focusForMode();
}

void frmLogin::focusForMode()
{
    if (m_lanMode)
        txtIDNet->setFocus();
    else
        txtNewName->setFocus();
}

void frmLogin::setWidthTwips(int twips)
{
    setFixedWidth(px(twips));
}

// ---- mode and server settings

void frmLogin::optModeClick(int index)
{
    optMode[index]->setChecked(true);
    m_lanMode = index == 1;
    if (!m_lanMode) {
        setWidthTwips(kNarrowTwips);
        cmdOptions->setText(optionsWiden());
    }
    placePanels();
    focusForMode();
}

void frmLogin::cmdOptionsClick()
{
    // Whether the server settings are shown decides, so that a narrowing by
    // 保存配置 never leaves the button asking to be pressed twice.
    if (width() < px(kWideTwips)) {
        setWidthTwips(kWideTwips);
        cmdOptions->setText(optionsNarrow());
        txtSvrIP->setFocus();
        txtSvrIP->selectAll();
    } else {
        setWidthTwips(kNarrowTwips);
        cmdOptions->setText(optionsWiden());
        txtIDNet->setFocus();
    }
}

void frmLogin::cmdSaveClick()
{
    WriteIniText(kServer, QStringLiteral("ip"), txtSvrIP->text(), kOptions);
    WriteIniText(kServer, QStringLiteral("port"), txtSvrPort->text(), kOptions);
    setWidthTwips(kNarrowTwips);
    cmdOptions->setText(optionsWiden());
    txtIDNet->setFocus();
}

// ---- LAN login

void frmLogin::cmdOkNetClick()
{
    // The candidate becomes a local user with a record table before the
    // connection starts; a table that cannot be made would lose every result.
    QString tableError;
    bool tableFailed = false;
    const auto ensureUser = [&](const QString &name) {
        qsizetype index = -1;
        if (!m_store.ensureUser(name, &index)) {
            tableFailed = true;
            tableError = m_store.lastError();
            return;
        }
        if (index < 0)
            m_local->load(); // the new table joins the list at its end
        else
            m_local->userClicked(index);
        showLocal();
    };
    const ExamLogin::Start r =
        m_lanLogin.start(txtSvrIP->text(), txtSvrPort->text(), txtIDNet->text(), txtNameNet->text(), ensureUser);

    const bool addressRefused = !r.started && r.title.isEmpty();
    if (!addressRefused) {
        txtIDNet->setText(ExamLogin::withoutBlanks(txtIDNet->text()));
        txtNameNet->setText(ExamLogin::withoutBlanks(txtNameNet->text()));
    }
    if (!r.started) {
        m_prompts.message(r.title.isEmpty() ? desktop::Icon::None : desktop::Icon::Error,
                          r.title.isEmpty() ? shell::appTitle() : r.title, r.message);
        return;
    }
    if (tableFailed) {
        m_lanLogin.cancel();
        m_prompts.message(desktop::Icon::None, shell::appTitle(), tableError);
        return;
    }
    m_lanLoginMine = true;
}

void frmLogin::lanLoginGaveUp(const QString &message)
{
    // Another login window (the first one, still alive behind a re-login) hears it too.
    if (!std::exchange(m_lanLoginMine, false))
        return;
    m_layouts.remember(cmbLayoutNet->currentText());
    m_prompts.message(desktop::Icon::Error, QStringLiteral("Quillmoor"), message);
    show();
    raise();
    activateWindow();
}

void frmLogin::lanLoginAccepted(const ExamLogin::Result &result)
{
    if (!std::exchange(m_lanLoginMine, false))
        return;
    const QString layoutText = cmbLayoutNet->currentText();
    m_layouts.remember(layoutText);
    m_session.typingLayout = m_layouts.layoutFor(layoutText);
    m_session.lanExamMode = true;
    m_session.currentUser = result.name;
    // Panel 2 and the goodbye carry the admission number in a LAN exam.
    m_session.modeText = result.admission;
    emit lanLoggedIn(result);
    accept();
}

// ---- local login

void frmLogin::cmdOKClick()
{
    const shell::LocalLogin::Outcome outcome = m_local->login(cmbLayout->currentText(), m_layouts);
    showLocal();
    if (outcome != shell::LocalLogin::Outcome::LoggedIn)
        return;
    emit localLoggedIn(m_session.currentUser);
    accept();
}

void frmLogin::cmdDeleteClick()
{
    m_local->deleteSelected();
    showLocal();
}
