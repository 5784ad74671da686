/*
 * Binds the login window's controls to shell::LocalLogin for local users and to ExamLogin for exam
 * candidates on the LAN. Each local action goes to LocalLogin first, and showLocal then copies
 * back its list, selection, name text, colour and button states into the widgets. m_syncing keeps
 * that copy from being taken for user clicks. A LAN login begins in lanOkClicked and ends later in
 * one of three slots on ExamLogin's signals, which act only while m_lanLoginMine says this window
 * started it. The mode options and server buttons decide which panel is in view and how wide the
 * window is. Either kind of login fills the session, emits its signal and accepts the dialog.
 */
#include "client/shell/windows/frmLogin.h"

#include "client/lan/core/examclient.h"
#include "client/shell/core/inputmethods.h"
#include "client/shell/core/login.h"
#include "client/shell/core/userstore.h"
#include "client/shell/windows/BoxFilter.h"
#include "client/shell/windows/ControlNames.h"
#include "client/shell/windows/Twips.h"
#include "client/shell/windows/frmAdmin.h"
#include "common/ini.h"
#include "common/ui/screencentre.h"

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

// The file and section that hold the exam server's address: load reads the ip and port keys from
// them, and saveServerClicked writes them back.
const QString kOptions = QStringLiteral("options.cfg");
const QString kServer = QStringLiteral("SERVER");

// Forces the alpha byte to opaque so a plain 0xRRGGBB value paints solidly: 0x808080 becomes
// 0xFF808080, an opaque grey.
QColor colourOf(quint32 rgb)
{
    return QColor::fromRgb(QRgb(0xFF000000u | rgb));
}

// Replaces every item, so the combo holds exactly the entries InputMethodChoice lists at this
// moment.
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
    : QDialog(parent), modeOptions{new QRadioButton(QStringLiteral("标准模式"), this),
                                   new QRadioButton(QStringLiteral("内网模式"), this)},
      localPanel(new QFrame(this)), userList(new QListWidget(localPanel)), nameBox(new QLineEdit(localPanel)),
      layoutCombo(new QComboBox(localPanel)),
      deleteButton(new QPushButton(QStringLiteral("删除用户"), localPanel)),
      okButton(new QPushButton(QStringLiteral("确定"), localPanel)), lanPanel(new QFrame(this)),
      admissionBox(new QLineEdit(lanPanel)), candidateBox(new QLineEdit(lanPanel)),
      pinBox(new QLineEdit(lanPanel)), lanLayoutCombo(new QComboBox(lanPanel)),
      lanOkButton(new QPushButton(QStringLiteral("确定"), lanPanel)),
      serverOptionsButton(new QPushButton(optionsWiden(), lanPanel)),
      serverFrame(new QGroupBox(QStringLiteral("内网配置"), this)),
      serverIpBox(new QLineEdit(QStringLiteral("127.0.0.1"), serverFrame)),
      serverPortBox(new QLineEdit(QStringLiteral("5000"), serverFrame)),
      saveServerButton(new QPushButton(QStringLiteral("保存配置"), serverFrame)), m_session(session),
      m_store(store), m_lanLogin(lanLogin), m_layouts(layouts), m_prompts(prompts)
{
    // Without a port from the caller, the window makes and owns an AdminLoginPort, so LocalLogin
    // always gets one. m_ownAdmin is declared before m_local, so it is destroyed after it.
    if (!admin) {
        m_ownAdmin = std::make_unique<AdminLoginPort>(session, prompts, this);
        admin = m_ownAdmin.get();
    }
    m_local = std::make_unique<shell::LocalLogin>(session, store, prompts, *admin);

    setWindowTitle(caption());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    buildLocalPanel();
    buildNetPanel();
    controlnames::nameArray(modeOptions, "optMode");
    controlnames::name({
        {localPanel, "picLocalMode"},
        {userList, "List1"},
        {nameBox, "txtNewName"},
        {layoutCombo, "cmbLayout"},
        {deleteButton, "cmdDelete"},
        {okButton, "cmdOK"},
        {lanPanel, "picNetMode"},
        {admissionBox, "txtIDNet"},
        {candidateBox, "txtNameNet"},
        {pinBox, "txtPin"},
        {lanLayoutCombo, "cmbLayoutNet"},
        {lanOkButton, "cmdOkNet"},
        {serverOptionsButton, "cmdOptions"},
        {serverFrame, "fraServer"},
        {serverIpBox, "txtSvrIP"},
        {serverPortBox, "txtSvrPort"},
        {saveServerButton, "cmdSave"},
    });

    // Every window connected to the shared ExamLogin hears these signals; the slots use
    // m_lanLoginMine to ignore logins they did not start.
    connect(&m_lanLogin, &ExamLogin::loggedIn, this, &frmLogin::lanLoginAccepted);
    connect(&m_lanLogin, &ExamLogin::gaveUp, this, &frmLogin::lanLoginGaveUp);
    connect(&m_lanLogin, &ExamLogin::refused, this, &frmLogin::lanLoginRefused);

    for (int i = 0; i < 2; ++i)
        connect(modeOptions[i], &QRadioButton::clicked, this, [this, i] { modeClicked(i); });
    // Standard mode is checked to match m_lanMode's starting value of false, which placePanels in
    // load goes by.
    modeOptions[0]->setChecked(true);

    // load fixes the window size before screencentre::centre runs, so the centring uses the final
    // size.
    load();
    showAdmissionLock();
    screencentre::centre(this, parent);
}

frmLogin::~frmLogin()
{
    // A login still waiting belongs to this window; nobody would hear its end.
    if (m_lanLoginMine && m_lanLogin.waiting())
        m_lanLogin.cancel();
}

void frmLogin::buildLocalPanel()
{
    userList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Editable with NoInsert: the user may type a layout name, and Enter never adds it to the
    // list.
    layoutCombo->setEditable(true);
    layoutCombo->setInsertPolicy(QComboBox::NoInsert);
    // eventFilter handles the name box's hint through its keys, input method commits, clicks and
    // focus.
    nameBox->installEventFilter(this);

    auto *layoutRow = new QHBoxLayout;
    layoutRow->addWidget(new QLabel(QStringLiteral("输入法"), localPanel));
    layoutRow->addWidget(layoutCombo, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(deleteButton);
    buttons->addStretch();
    buttons->addWidget(okButton);

    auto *layout = new QVBoxLayout(localPanel);
    layout->setContentsMargins(12, 4, 12, 10);
    layout->setSpacing(6);
    layout->addWidget(userList, 1);
    layout->addWidget(nameBox);
    layout->addLayout(layoutRow);
    layout->addLayout(buttons);

    // textEdited fires only for the user's own edits, so showLocal's setText on this box does not
    // loop back here. The text is passed through the filter, then handed to LocalLogin, and its
    // new state is shown.
    connect(nameBox, &QLineEdit::textEdited, this, [this] {
        filterBox(nameBox, withoutRefusedName);
        m_local->nameChanged(nameBox->text());
        showLocal();
    });
    connect(userList, &QListWidget::currentRowChanged, this, [this](int row) {
        // showLocal's setCurrentRow and clear emit this signal too. m_syncing, and the row -1 of
        // an emptied selection, keep those from counting as clicks.
        if (m_syncing || row < 0)
            return;
        m_local->userClicked(row);
        showLocal();
    });
    connect(userList, &QListWidget::itemDoubleClicked, this, [this] { okClicked(); });
    connect(okButton, &QPushButton::clicked, this, &frmLogin::okClicked);
    connect(deleteButton, &QPushButton::clicked, this, &frmLogin::deleteClicked);
}

void frmLogin::buildNetPanel()
{
    // The length limits cap what can be typed; after each user edit, every box below is also
    // passed through its own ExamLogin filter.
    admissionBox->setMaxLength(18);
    candidateBox->setMaxLength(12);
    pinBox->setMaxLength(16);
    pinBox->setPlaceholderText(QStringLiteral("老师未设口令时不填"));
    lanLayoutCombo->setEditable(true);
    lanLayoutCombo->setInsertPolicy(QComboBox::NoInsert);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->addWidget(new QLabel(QStringLiteral("准考证号"), lanPanel), 0, 0);
    grid->addWidget(admissionBox, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("考生姓名"), lanPanel), 1, 0);
    grid->addWidget(candidateBox, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("考试口令"), lanPanel), 2, 0);
    grid->addWidget(pinBox, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("输入法"), lanPanel), 3, 0);
    grid->addWidget(lanLayoutCombo, 3, 1);
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(serverOptionsButton);
    buttons->addStretch();
    buttons->addWidget(lanOkButton);

    auto *layout = new QVBoxLayout(lanPanel);
    layout->setContentsMargins(12, 8, 12, 10);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    auto *server = new QGridLayout(serverFrame);
    server->setHorizontalSpacing(8);
    server->setVerticalSpacing(8);
    server->addWidget(new QLabel(QStringLiteral("服务器IP"), serverFrame), 0, 0);
    server->addWidget(serverIpBox, 0, 1);
    server->addWidget(new QLabel(QStringLiteral("服务器端口"), serverFrame), 1, 0);
    server->addWidget(serverPortBox, 1, 1);
    server->setRowStretch(2, 1);
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    saveRow->addWidget(saveServerButton);
    server->addLayout(saveRow, 3, 0, 1, 2);
    server->setColumnStretch(1, 1);

    connect(admissionBox, &QLineEdit::textEdited, this,
            [this] { filterBox(admissionBox, &ExamLogin::filterAdmission); });
    connect(candidateBox, &QLineEdit::textEdited, this,
            [this] { filterBox(candidateBox, &ExamLogin::filterName); });
    connect(pinBox, &QLineEdit::textEdited, this, [this] { filterBox(pinBox, &ExamLogin::filterPin); });
    // textChanged, unlike textEdited, also fires on setText, so the button follows the box even
    // when lanOkClicked rewrites it. It is enabled only while a candidate name is present.
    lanOkButton->setEnabled(false);
    connect(candidateBox, &QLineEdit::textChanged, this,
            [this](const QString &text) { lanOkButton->setEnabled(!text.isEmpty()); });
    connect(lanOkButton, &QPushButton::clicked, this, &frmLogin::lanOkClicked);
    connect(serverOptionsButton, &QPushButton::clicked, this, &frmLogin::serverOptionsClicked);
    connect(saveServerButton, &QPushButton::clicked, this, &frmLogin::saveServerClicked);
}

void frmLogin::placePanels()
{
    // The panel in view starts at 600 twips from the top and the other at 4000, below the
    // 3765-twip window height. Both panels are 4200 twips wide and as tall as the window less the
    // top band.
    const int width = px(kWideTwips);
    const int height = px(kHeightTwips);
    const int top = px(kPanelInTwips);
    const int narrow = px(kNarrowTwips);
    modeOptions[0]->move(14, 12);
    modeOptions[0]->adjustSize();
    // The second option follows the first's width with an 18-pixel gap, both on the row at y 12.
    modeOptions[1]->move(modeOptions[0]->x() + modeOptions[0]->width() + 18, 12);
    modeOptions[1]->adjustSize();
    // A panel out of view sits below the window's edge, as the product did,
    // and is hidden so that the Tab key cannot reach into it.
    localPanel->setGeometry(0, px(m_lanMode ? kPanelOutTwips : kPanelInTwips), narrow, height - top);
    lanPanel->setGeometry(0, px(m_lanMode ? kPanelInTwips : kPanelOutTwips), narrow, height - top);
    localPanel->setVisible(!m_lanMode);
    lanPanel->setVisible(m_lanMode);
    // Enter confirms the panel in view.
    okButton->setDefault(!m_lanMode);
    lanOkButton->setDefault(m_lanMode);
    // The server frame sits to the right of the narrow panels, so it is cut off until
    // setWidthTwips widens the window to kWideTwips.
    serverFrame->setGeometry(narrow + 4, top, width - narrow - 16, height - top - 10);
}

void frmLogin::load()
{
    // The starting width is kLoadWidthTwips, 15 twips more than the narrow width that modeClicked
    // and the server buttons set later.
    setFixedSize(px(kLoadWidthTwips), px(kHeightTwips));
    placePanels();

    // The choices must be loaded before either combo is filled from them.
    m_layouts.load();
    fillLayouts(layoutCombo, m_layouts);
    fillLayouts(lanLayoutCombo, m_layouts);

    // m_dbOk records whether LocalLogin could load its users; loadedDatabase returns it.
    m_dbOk = m_local->load();
    showLocal();
    if (!m_dbOk)
        return; // the server boxes keep their designed values

    serverIpBox->setText(ReadIniText(kServer, QStringLiteral("ip"), kOptions));
    serverPortBox->setText(ReadIniText(kServer, QStringLiteral("port"), kOptions));
}

void frmLogin::showLocal()
{
    // m_syncing stays set until the end, so the widget signals this method causes are not passed
    // back to LocalLogin.
    m_syncing = true;
    const QStringList &users = m_local->users();
    QStringList shown;
    for (int i = 0; i < userList->count(); ++i)
        shown.append(userList->item(i)->text());
    // The list is rebuilt only when its texts differ, which keeps the scroll position and avoids
    // needless currentRowChanged signals.
    if (shown != users) {
        userList->clear();
        userList->addItems(users);
    }
    const qsizetype selected = m_local->selectedUser();
    // An index outside the list, such as -1 for none, clears both the current row and the
    // selection.
    if (selected >= 0 && selected < userList->count()) {
        userList->setCurrentRow(int(selected));
    } else {
        userList->setCurrentRow(-1);
        userList->clearSelection();
    }
    // Set only on a difference, since setText would move the caret to the end while the user
    // types.
    if (nameBox->text() != m_local->nameText())
        nameBox->setText(m_local->nameText());
    QPalette palette = nameBox->palette();
    palette.setColor(QPalette::Text, colourOf(m_local->nameRgb()));
    nameBox->setPalette(palette);

    okButton->setText(m_local->okCaption());
    okButton->setEnabled(m_local->okEnabled());
    deleteButton->setVisible(m_local->deleteVisible());
    deleteButton->setEnabled(m_local->deleteEnabled());
    m_syncing = false;
}

bool frmLogin::eventFilter(QObject *watched, QEvent *event)
{
    // Only the name box is handled here; events for every other object go straight on to QDialog.
    if (watched != nameBox)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        // The first key clears the hint; the key itself then goes in as usual.
        const auto *key = static_cast<QKeyEvent *>(event);
        // Tab and Backtab only move focus, so they leave the hint in place.
        if (m_local->nameShowsHint() && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) {
            m_local->nameKeyDown();
            showLocal();
        }
        // Only the first character of the key's text is offered. When LocalLogin refuses it,
        // returning true drops the key before the line edit sees it.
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
    // The caret goes to the start of a shown hint; a click or key can also move it before the
    // timer fires.
    case QEvent::FocusIn:
        if (m_local->nameShowsHint()) {
            // After the line edit has placed its caret (and selection) itself.
            QTimer::singleShot(0, nameBox, [this] {
                // Checked again because a key may have cleared the hint before the zero-delay
                // timer ran.
                if (m_local->nameShowsHint())
                    nameBox->setCursorPosition(0);
            });
        }
        break;
    default:
        break;
    }
    // Events not swallowed above reach the line edit as usual.
    return QDialog::eventFilter(watched, event);
}

void frmLogin::showAdmissionLock()
{
    const QString &locked = m_session.lockedAdmission;
    // An empty lock leaves the box editable and its text as it is.
    if (locked.isEmpty())
        return;
    admissionBox->setText(locked);
    admissionBox->setReadOnly(true);
}

void frmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Run on every show too, because the main window's takePaper can set the lock after this
    // window was made.
    showAdmissionLock();
    focusForMode();
}

void frmLogin::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Only gaining activation moves focus, so coming back from another window puts the caret in
    // the current panel's first box.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        focusForMode();
}

void frmLogin::focusForMode()
{
    if (m_lanMode)
        admissionBox->setFocus();
    else
        nameBox->setFocus();
}

// The height stays as load fixed it; only the width changes.
void frmLogin::setWidthTwips(int twips)
{
    setFixedWidth(px(twips));
}

// ---- mode and server settings

// optMode's click
void frmLogin::modeClicked(int index)
{
    // Checked here as well, so a call from code rather than a click leaves the options consistent.
    modeOptions[index]->setChecked(true);
    m_lanMode = index == 1;
    // Leaving LAN mode narrows the window and resets the button text, which hides the server
    // frame; entering LAN mode keeps the current width.
    if (!m_lanMode) {
        setWidthTwips(kNarrowTwips);
        serverOptionsButton->setText(optionsWiden());
    }
    placePanels();
    focusForMode();
}

// cmdOptions's click
void frmLogin::serverOptionsClicked()
{
    // Whether the server settings are shown decides, so that a narrowing by
    // 保存配置 never leaves the button asking to be pressed twice.
    if (width() < px(kWideTwips)) {
        // Widening from 4200 to 8000 twips reveals the server frame with its IP text selected.
        // Narrowing hands focus back to the admission box.
        setWidthTwips(kWideTwips);
        serverOptionsButton->setText(optionsNarrow());
        serverIpBox->setFocus();
        serverIpBox->selectAll();
    } else {
        setWidthTwips(kNarrowTwips);
        serverOptionsButton->setText(optionsWiden());
        admissionBox->setFocus();
    }
}

// cmdSave's click
void frmLogin::saveServerClicked()
{
    // The texts are stored as typed, with no check of address or port, and then the window narrows
    // again.
    WriteIniText(kServer, QStringLiteral("ip"), serverIpBox->text(), kOptions);
    WriteIniText(kServer, QStringLiteral("port"), serverPortBox->text(), kOptions);
    setWidthTwips(kNarrowTwips);
    serverOptionsButton->setText(optionsWiden());
    admissionBox->setFocus();
}

// ---- LAN login

// cmdOkNet's click
void frmLogin::lanOkClicked()
{
    // The candidate becomes a local user with a record table before the
    // connection starts; a table that cannot be made would lose every result.
    QString tableError;
    // tableFailed and tableError are set by the ensureUser callback handed to ExamLogin::start,
    // and are read after start returns.
    bool tableFailed = false;
    const auto ensureUser = [&](const QString &name) {
        qsizetype index = -1;
        // ensureUser gives the user's row, or -1 when it made a new user. A failed table is only
        // recorded here, because start's result decides which message shows first.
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
        m_lanLogin.start(serverIpBox->text(), serverPortBox->text(), admissionBox->text(),
                         candidateBox->text(), ensureUser, pinBox->text());

    // A refusal without a title leaves the boxes exactly as typed. In every other case, the blanks
    // are removed from the admission number and the name.
    const bool addressRefused = !r.started && r.title.isEmpty();
    if (!addressRefused) {
        admissionBox->setText(ExamLogin::withoutBlanks(admissionBox->text()));
        candidateBox->setText(ExamLogin::withoutBlanks(candidateBox->text()));
    }
    if (!r.started) {
        // An untitled refusal shows with no icon under the application title; a titled one shows
        // as an error under its own title.
        m_prompts.message(r.title.isEmpty() ? desktop::Icon::None : desktop::Icon::Error,
                          r.title.isEmpty() ? shell::appTitle() : r.title, r.message);
        return;
    }
    // The connection has already started, so it is cancelled before the table error shows.
    if (tableFailed) {
        m_lanLogin.cancel();
        m_prompts.message(desktop::Icon::None, shell::appTitle(), tableError);
        return;
    }
    // Only a started login with a usable table belongs to this window; the three end slots check
    // this flag.
    m_lanLoginMine = true;
}

// std::exchange clears the flag and returns its old value, so each ending is handled once, and
// only by the window that started the login.
void frmLogin::lanLoginGaveUp(const QString &message)
{
    // Another login window (the first one, still alive behind a re-login) hears it too.
    if (!std::exchange(m_lanLoginMine, false))
        return;
    m_layouts.remember(lanLayoutCombo->currentText());
    m_prompts.message(desktop::Icon::Error, QStringLiteral("Quillmoor"), message);
    // show, raise and activateWindow bring the window back to the front after a login that failed.
    show();
    raise();
    activateWindow();
}

void frmLogin::lanLoginRefused(const QString &message)
{
    if (!std::exchange(m_lanLoginMine, false))
        return;
    m_layouts.remember(lanLayoutCombo->currentText());
    m_prompts.message(desktop::Icon::Error, QStringLiteral("错误"), message);
    show();
    raise();
    activateWindow();
    // The PIN box gets focus with its text selected, ready to be typed over.
    pinBox->setFocus();
    pinBox->selectAll();
}

void frmLogin::lanLoginAccepted(const ExamLogin::Result &result)
{
    if (!std::exchange(m_lanLoginMine, false))
        return;
    const QString layoutText = lanLayoutCombo->currentText();
    m_layouts.remember(layoutText);
    // The layout for the remembered text goes into the session; the main window activates it
    // whenever its input box gains focus.
    m_session.typingLayout = m_layouts.layoutFor(layoutText);
    m_session.lanExamMode = true;
    m_session.currentUser = result.name;
    // Panel 2 and the goodbye carry the admission number in a LAN exam.
    m_session.modeText = result.admission;
    // The signal goes out before accept, by which point the session already holds the candidate.
    emit lanLoggedIn(result);
    accept();
}

// ---- local login

// cmdOK's click (and a double click on the user list)
void frmLogin::okClicked()
{
    // The login runs with the combo's text. showLocal runs whatever the outcome, so the state
    // after a failed login is shown too.
    const shell::LocalLogin::Outcome outcome = m_local->login(layoutCombo->currentText(), m_layouts);
    showLocal();
    if (outcome != shell::LocalLogin::Outcome::LoggedIn)
        return;
    emit localLoggedIn(m_session.currentUser);
    accept();
}

// cmdDelete's click
void frmLogin::deleteClicked()
{
    // deleteSelected acts on LocalLogin's selected user; showLocal then brings the list up to
    // date.
    m_local->deleteSelected();
    showLocal();
}
