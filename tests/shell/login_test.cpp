/*
 * Tests drive LocalLogin and NameForm against a real UserStore in a temporary program folder, with
 * fakes standing in for message prompts, the admin dialog and the input-method list. Each fixture
 * test builds a LocalLogin, calls load() first, then types through nameKeyDown and nameChanged
 * before login(), the order the dialog's events arrive in. The login, the name form and the admin
 * port all write one shared Session. Assertions read that Session back, along with the database
 * file and options.cfg.
 */
#include "client/shell/core/inputmethods.h"
#include "client/shell/core/login.h"
#include "common/ini.h"
#include "common/textnorm.h"
#include "fakes.h"
#include "support/qtprint.h"

using namespace shell;
using shelltest::u;

namespace
{

// Serves a fixed layout list and appends every id passed to activate, so tests control what
// InputMethodChoice sees.
class FakeMethods : public InputMethods
{
  public:
    // Each entry is id first, display text second; the first entry has an empty display text.
    QList<InputLayout> list;
    QStringList activated;
    QList<InputLayout> layouts() override { return list; }
    void activate(const QString &id) override { activated.append(id); }
};

// Counts each opening of the admin dialog and sets the administrator flag only when grant is true,
// playing a granted or refused dialog.
class AdminPort : public LoginPort
{
  public:
    // Holds a reference to the fixture's session; the fixture declares session before admin, so
    // the referenced object is built first.
    explicit AdminPort(Session &s) : session(s) {}
    Session &session;
    bool grant = false;
    int opened = 0;
    void openAdminDialog() override
    {
        ++opened;
        if (grant)
            session.administrator = true;
    }
};

class Login : public shelltest::ProgramFolder
{
  protected:
    Session session;
    UserStore store;
    FakePrompts prompts;
    AdminPort admin{session};
    FakeMethods methods;
    // Declared after methods so it is built from an already constructed object.
    InputMethodChoice choice{methods};

    void SetUp() override
    {
        ProgramFolder::SetUp();
        // The list must be filled before choice.load() reads it; a layout text matching no entry
        // falls back to kbd, the first one.
        methods.list = {{u("kbd"), QString()}, {u("pinyin"), u("拼音")}, {u("wubi"), u("五笔字型")}};
        choice.load();
    }
    QStringList users()
    {
        QStringList list;
        store.listUsers(&list);
        return list;
    }
    // nameKeyDown must come first to clear the hint; without it the hint stays the name and login
    // is refused.
    LocalLogin::Outcome loginAs(LocalLogin &login, const QString &typed, const QString &layout = u("拼音"))
    {
        login.nameKeyDown();
        login.nameChanged(typed);
        return login.login(layout, choice);
    }
};

TEST(NameFilter, DiscardsTheCharactersThatBreakNames)
{
    // Separators, wildcards, quotes and markers are refused at the key.
    for (QChar c : u("/\\:*\"<>?|@#'"))
        EXPECT_TRUE(isRefusedNameKey(c)) << QString(c).toStdString();
    // Spaces pass the key filter because blanks are stripped later instead.
    for (QChar c : u("aZ0_-.;()[]用 "))
        EXPECT_FALSE(isRefusedNameKey(c)) << QString(c).toStdString();
}

// One pupil, one table: every path that takes a name drops the same blanks.
TEST_F(Login, NamesLoseHalfAndFullWidthSpacesOnEveryPath)
{
    // Both ASCII spaces and the full-width U+3000 space are removed anywhere in the string, not
    // only at its ends.
    EXPECT_EQ(textnorm::withoutBlanks(u(" li　 lei　")), u("lilei"));
    LocalLogin login(session, store, prompts, admin);
    ASSERT_TRUE(login.load());
    EXPECT_EQ(loginAs(login, u("李　雷")), LocalLogin::Outcome::LoggedIn);
    EXPECT_EQ(session.currentUser, u("李雷"));
    NameForm form(session, store, prompts);
    QString box;
    EXPECT_TRUE(form.confirm(u("李 雷　"), &box));
    EXPECT_EQ(box, u("李雷"));
    // A lone full-width space strips to empty, so confirm refuses it.
    EXPECT_FALSE(form.confirm(u("　"), &box));
    // Both paths wrote the same stripped name, so only one user exists.
    EXPECT_EQ(users(), QStringList{u("李雷")});
}

TEST_F(Login, LoadShowsTheHintAndTheUsers)
{
    ASSERT_TRUE(store.createUser(u("tom")));
    LocalLogin login(session, store, prompts, admin);
    ASSERT_TRUE(login.load());
    EXPECT_EQ(login.nameText(), u("请输入或选择用户名"));
    EXPECT_EQ(login.nameRgb(), LocalLogin::kHintRgb);
    EXPECT_EQ(login.users(), QStringList{u("tom")});
    // In ordinary login the delete button is hidden and OK keeps its default caption.
    EXPECT_FALSE(login.okEnabled());
    EXPECT_FALSE(login.deleteVisible());
    EXPECT_EQ(login.okCaption(), u("确定"));

    // The first key clears the hint, whatever it types.
    login.nameKeyDown();
    EXPECT_EQ(login.nameText(), QString());
    EXPECT_EQ(login.nameRgb(), LocalLogin::kTextRgb);
    // The cleared box is empty, so OK stays disabled until nameChanged supplies text.
    EXPECT_FALSE(login.okEnabled());
    login.nameChanged(u("j"));
    EXPECT_TRUE(login.okEnabled());
    // A second key-down leaves the typed "j" in place.
    login.nameKeyDown();
    EXPECT_EQ(login.nameText(), u("j"));
    login.userClicked(0);
    EXPECT_EQ(login.nameText(), u("tom"));
}

TEST_F(Login, RefusesEmptyNamesAndTheHint)
{
    LocalLogin login(session, store, prompts, admin);
    ASSERT_TRUE(login.load());
    EXPECT_EQ(login.login(u("拼音"), choice), LocalLogin::Outcome::Refused); // still the hint
    // Whitespace-only input strips to empty; the box is rewritten with the stripped, empty text.
    EXPECT_EQ(loginAs(login, u("   ")), LocalLogin::Outcome::Refused);
    EXPECT_EQ(login.nameText(), QString());
    ASSERT_EQ(prompts.shown.size(), 2);
    for (const auto &m : prompts.shown) {
        EXPECT_EQ(m.text, u("请输入用户名!"));
        EXPECT_EQ(m.icon, desktop::Icon::Error);
        EXPECT_EQ(m.title, u("错误"));
    }
    EXPECT_TRUE(session.currentUser.isEmpty());
    EXPECT_TRUE(users().isEmpty());
}

TEST_F(Login, SuccessfulLoginSetsTheSessionAndRemembersTheInputMethod)
{
    ASSERT_TRUE(store.createUser(u("tom")));
    LocalLogin login(session, store, prompts, admin);
    ASSERT_TRUE(login.load());
    session.scoreValue = 42.5f;
    // " To m " loses its blanks but keeps its case; it matches the existing lower-case user, so no
    // second user is made and selectedUser is 0. Login also resets scoreValue and sets the local
    // mode text.
    EXPECT_EQ(loginAs(login, u(" To m ")), LocalLogin::Outcome::LoggedIn);
    EXPECT_EQ(login.nameText(), u("Tom"));
    EXPECT_EQ(session.currentUser, u("Tom")); // as typed; the table is tom's
    EXPECT_EQ(session.modeText, u("本地"));
    EXPECT_EQ(session.scoreValue, 0.0f);
    EXPECT_EQ(login.selectedUser(), 0);
    EXPECT_EQ(users(), QStringList{u("tom")});
    // The display text maps to the id "pinyin", and the display text itself is saved under [IME]
    // text.
    EXPECT_EQ(session.typingLayout, u("pinyin"));
    EXPECT_EQ(ReadIniText(u("IME"), u("text"), u("options.cfg")), u("拼音"));
    EXPECT_TRUE(prompts.shown.isEmpty());

    // The second login creates a new user; listUsers returns users in creation order.
    EXPECT_EQ(loginAs(login, u("li lei"), u("请选择输入法")), LocalLogin::Outcome::LoggedIn);
    EXPECT_EQ(users(), (QStringList{u("tom"), u("lilei")}));
    EXPECT_EQ(session.typingLayout, u("kbd")); // no entry reads so: the first layout
}

TEST_F(Login, AdminNeedsTheAdministratorFlag)
{
    LocalLogin login(session, store, prompts, admin);
    ASSERT_TRUE(login.load());
    // Any case of the admin name opens the dialog; without the flag, login refuses and creates
    // nothing.
    EXPECT_EQ(loginAs(login, u("Admin")), LocalLogin::Outcome::Refused);
    EXPECT_EQ(admin.opened, 1);
    EXPECT_TRUE(session.currentUser.isEmpty());
    EXPECT_TRUE(users().isEmpty());

    admin.grant = true;
    EXPECT_EQ(loginAs(login, u("ADMIN")), LocalLogin::Outcome::LoggedIn);
    // With the flag granted, the session user is lower-cased whatever case was typed.
    EXPECT_EQ(session.currentUser, u("admin"));
    EXPECT_EQ(users(), QStringList{u("admin")});
}

TEST_F(Login, DatabaseFailuresKeepTheWindowAndTheSession)
{
    session.currentUser = u("tom");
    LocalLogin login(session, store, prompts, admin);
    ASSERT_TRUE(login.load());
    // SQLite reserves table names beginning with sqlite_, so this user cannot be stored; the
    // message has no icon and the session keeps its earlier user.
    EXPECT_EQ(loginAs(login, u("sqlite_me")), LocalLogin::Outcome::Refused);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].icon, desktop::Icon::None);
    EXPECT_FALSE(prompts.shown[0].text.isEmpty());
    EXPECT_EQ(session.currentUser, u("tom"));
    EXPECT_TRUE(session.modeText.isEmpty());
    // The input method is not saved when login fails.
    EXPECT_EQ(ReadIniText(u("IME"), u("text"), u("options.cfg")), QString());

    // A damaged file at load: the message, no users, user management off.
    writeFile(u("Zuve.db"), QByteArray(4096, 'x'));
    LocalLogin again(session, store, prompts, admin);
    EXPECT_FALSE(again.load());
    EXPECT_FALSE(session.userMenuEnabled);
    EXPECT_TRUE(again.users().isEmpty());
    EXPECT_EQ(prompts.shown.last().icon, desktop::Icon::Error);
    EXPECT_TRUE(prompts.shown.last().text.endsWith(
        u("\r\n数据库Veda.db被移走或损坏，无法使用记录功能！\r\n如果数据库存在，请去掉其只读属性。")));
}

TEST_F(Login, ReloginDeletesTheSelectedUserAfterAsking)
{
    // A name with a double quote checks that deletion and its prompt handle it verbatim.
    for (const char *name : {"tom", "a\"b", "ann"})
        ASSERT_TRUE(store.createUser(u(name)));
    // relogin mode shows the delete button, disabled until a user is selected, and changes the OK
    // caption.
    session.relogin = true;
    LocalLogin login(session, store, prompts, admin);
    ASSERT_TRUE(login.load());
    EXPECT_TRUE(login.deleteVisible());
    EXPECT_FALSE(login.deleteEnabled());
    EXPECT_EQ(login.okCaption(), u("换名登录"));

    login.userClicked(1);
    EXPECT_TRUE(login.deleteEnabled());
    // yesNo queues the answer to the next question; declining keeps all three users.
    prompts.yesNo = {false};
    login.deleteSelected();
    EXPECT_EQ(users().size(), 3);

    prompts.yesNo = {true};
    login.deleteSelected();
    // After deletion the dialog reloads its list from the store, clears the box and disables
    // delete again.
    EXPECT_EQ(prompts.asked().last(), u("用户删除后不可恢复!\r\n真的要删除用户a\"b吗？"));
    EXPECT_EQ(users(), (QStringList{u("tom"), u("ann")}));
    EXPECT_EQ(login.users(), users());
    EXPECT_EQ(login.nameText(), QString());
    EXPECT_FALSE(login.deleteEnabled());

    // The user logged in now keeps the table every later test goes into
    // (matched as the database matches names).
    session.currentUser = u("Ann");
    // Index 1 is now "ann"; the current user "Ann" matches it regardless of case, so deletion is
    // refused.
    login.userClicked(1);
    prompts.yesNo = {true};
    login.deleteSelected();
    EXPECT_EQ(prompts.shown.last().text, u("对不起，你不能删除当前用户!"));
    EXPECT_EQ(prompts.shown.last().icon, desktop::Icon::Error);
    EXPECT_EQ(users(), (QStringList{u("tom"), u("ann")}));
    EXPECT_EQ(login.users(), users());

    // The database refuses: the message with its description, the list unchanged.
    login.userClicked(0);
    // Removing the user behind the dialog's back leaves its list stale; the failing delete shows
    // the refusal text plus the store's description, and the list is not reloaded.
    ASSERT_TRUE(store.deleteUser(u("tom")));
    prompts.yesNo = {true};
    login.deleteSelected();
    EXPECT_EQ(prompts.shown.last().text, u("对不起，你不能删除当前用户!\r\n找不到这个用户的成绩记录表。"));
    EXPECT_EQ(login.users(), (QStringList{u("tom"), u("ann")}));
}

TEST_F(Login, NameFormTakesAnyNonEmptyName)
{
    NameForm form(session, store, prompts);
    QString box;
    // Whitespace-only names are refused with the same prompt as the login.
    EXPECT_FALSE(form.confirm(u("  "), &box));
    EXPECT_EQ(prompts.texts(), QStringList{u("请输入用户名!")});
    // The stripped name is written back to the box and into the session with the local mode text.
    EXPECT_TRUE(form.confirm(u("王 五"), &box));
    EXPECT_EQ(box, u("王五"));
    EXPECT_EQ(session.currentUser, u("王五"));
    EXPECT_EQ(session.modeText, u("本地"));
    // Confirming an existing name neither duplicates the user nor prompts.
    EXPECT_TRUE(form.confirm(u("王五"), &box)); // the table exists: no message
    EXPECT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(users(), QStringList{u("王五")});
}

} // namespace
