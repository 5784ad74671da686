#include "client/shell/core/login.h"

#include "client/shell/core/inputmethods.h"
#include "common/textnorm.h"

namespace shell
{

bool isRefusedNameKey(QChar ch)
{
    // Characters a table name or a file path chokes on, as the product always refused them.
    static const QString refused = QStringLiteral("/\\:*\"<>?|@#'");
    return refused.contains(ch);
}

LocalLogin::LocalLogin(Session &session, UserStore &store, desktop::Prompts &prompts, LoginPort &port)
    : m_session(session), m_store(store), m_prompts(prompts), m_port(port)
{
}

QString LocalLogin::okCaption() const
{
    return m_session.relogin ? QStringLiteral("换名登录") : QStringLiteral("确定");
}

bool LocalLogin::load()
{
    // Setting the hint is a change of the text like any other (it enables OK);
    // the hint colour is applied after it.
    nameChanged(hintText());
    m_hint = true;
    m_users.clear();
    m_selected = -1;
    if (!m_store.listUsers(&m_users)) {
        m_prompts.message(desktop::Icon::Error, appTitle(),
                          m_store.lastError() +
                              QStringLiteral("\r\n数据库Veda.db被移走或损坏，无法使用记录功能！"
                                             "\r\n如果数据库存在，请去掉其只读属性。"));
        m_session.userMenuEnabled = false;
        return false;
    }
    const bool selected = m_selected >= 0;
    m_okEnabled = selected;
    m_deleteEnabled = deleteVisible() && selected;
    return true;
}

void LocalLogin::nameKeyDown()
{
    if (m_hint)
        nameChanged(QString());
}

bool LocalLogin::nameKeyPress(QChar ch)
{
    return !isRefusedNameKey(ch);
}

void LocalLogin::nameChanged(const QString &text)
{
    m_name = text;
    m_hint = false;
    m_okEnabled = !text.isEmpty();
}

void LocalLogin::nameClicked()
{
    nameChanged(QString());
}

void LocalLogin::userClicked(qsizetype index)
{
    if (index < 0 || index >= m_users.size())
        return;
    m_selected = index;
    nameChanged(m_users[index]);
    m_deleteEnabled = deleteVisible();
}

void LocalLogin::deleteSelected()
{
    if (m_selected < 0 || m_selected >= m_users.size())
        return;
    const QString name = m_users[m_selected];
    if (!m_prompts.askYesNo(desktop::Icon::Question, appTitle(),
                            QStringLiteral("用户删除后不可恢复!\r\n真的要删除用户") + name +
                                QStringLiteral("吗？")))
        return;
    // SQLite would drop the table in use, and every later test would have
    // nowhere to go.
    if (UserStore::sameTable(name, m_session.currentUser)) {
        m_prompts.message(desktop::Icon::Error, appTitle(), QStringLiteral("对不起，你不能删除当前用户!"));
        return;
    }
    if (!m_store.deleteUser(name)) {
        m_prompts.message(desktop::Icon::Error, appTitle(),
                          QStringLiteral("对不起，你不能删除当前用户!\r\n") + m_store.lastError());
        return;
    }
    nameChanged(QString());
    m_users.removeAt(m_selected);
    m_selected = -1; // removing the selected entry leaves none selected
    m_deleteEnabled = false;
}

LocalLogin::Outcome LocalLogin::login(const QString &layoutText, const InputMethodChoice &choice)
{
    QString name = textnorm::withoutBlanks(m_name);
    nameChanged(name);
    if (name.isEmpty() || name == hintText()) {
        m_prompts.message(desktop::Icon::Error, QStringLiteral("错误"), QStringLiteral("请输入用户名!"));
        return Outcome::Refused;
    }
    if (name.toLower() == QStringLiteral("admin")) {
        m_port.openAdminDialog();
        if (!m_session.administrator)
            return Outcome::Refused;
        name = QStringLiteral("admin");
    }
    qsizetype index = -1;
    if (!m_store.ensureUser(name, &index)) {
        // The session keeps its user: a name without a table would lose the
        // records of every test until the next login.
        m_prompts.message(desktop::Icon::None, appTitle(), m_store.lastError());
        return Outcome::Refused;
    }
    if (index >= 0)
        m_selected = index;
    m_session.modeText = QStringLiteral("本地");
    m_session.currentUser = name;
    choice.remember(layoutText);
    m_session.typingLayout = choice.layoutFor(layoutText);
    m_session.scoreValue = 0.0f;
    return Outcome::LoggedIn;
}

NameForm::NameForm(Session &session, UserStore &store, desktop::Prompts &prompts)
    : m_session(session), m_store(store), m_prompts(prompts)
{
}

bool NameForm::confirm(const QString &text, QString *boxText)
{
    const QString name = textnorm::withoutBlanks(text);
    if (boxText)
        *boxText = name;
    if (name.isEmpty()) {
        m_prompts.message(desktop::Icon::Error, QStringLiteral("错误"), QStringLiteral("请输入用户名!"));
        return false;
    }
    m_session.modeText = QStringLiteral("本地");
    m_session.currentUser = name;
    m_store.createUser(name); // an existing table stays as it is
    return true;
}

} // namespace shell
