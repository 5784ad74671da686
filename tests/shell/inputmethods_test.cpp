/*
 * Tests input-method selection in two layers. First, InputMethodChoice runs over an in-memory list
 * of layouts. Then createInputMethods is pointed at a private dbus-daemon, where a fake fcitx5
 * controller runs on a thread of its own. The controller records each call it receives in a list
 * guarded by a mutex, and switchedOnceThere polls that list from the test's thread. The order
 * matters: D-Bus types are registered in SetUp, the fake thread must signal ready before the
 * client connects, and each test quits and waits for the thread before its locals go away.
 */
#include "client/shell/core/inputmethods.h"
#include "common/ini.h"
#include "fakes.h"
#include "support/qtprint.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QMutex>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThread>

using namespace shell;
using shelltest::u;

namespace
{

// layouts returns whatever the test stored in list, and activate does nothing, so the Choice tests
// see only entries and lookups.
class FakeMethods : public InputMethods
{
  public:
    QList<InputLayout> list;
    QList<InputLayout> layouts() override { return list; }
    void activate(const QString &) override {}
};

class Choice : public shelltest::ProgramFolder
{
  protected:
    FakeMethods methods;
    // methods is declared first, so it exists before choice takes a reference to it.
    InputMethodChoice choice{methods};
};

TEST_F(Choice, EntriesDescribeTheLayoutsInOrder)
{
    // An empty or whitespace-only description gives the same keyboard entry (us, wb, de), and a
    // description that appears twice stays as two entries.
    methods.list = {{u("us"), QString()},
                    {u("py"), u("拼音")},
                    {u("wb"), u("  ")},
                    {u("py2"), u("拼音")},
                    {u("de"), QString()}};
    choice.load();
    EXPECT_EQ(choice.entries(),
              (QStringList{u("英语(美国)"), u("拼音"), u("英语(美国)"), u("拼音"), u("英语(美国)")}));
    // Nothing has been remembered in the fixture's fresh program folder, so the prompt text comes
    // back.
    EXPECT_EQ(choice.initialText(), u("请选择输入法")); // first run
    EXPECT_EQ(choice.layoutFor(u("拼音")), u("py"));    // the first of two equal entries
    EXPECT_EQ(choice.layoutFor(u("英语(美国)")), u("us"));
    // Text that matches no entry falls back to the first layout's id.
    EXPECT_EQ(choice.layoutFor(u("请选择输入法")), u("us"));
    EXPECT_EQ(choice.layoutFor(u("已卸载的输入法")), u("us"));

    // The remembered text comes back on the next load even though no current layout produces it.
    choice.remember(u("已卸载的输入法"));
    choice.load();
    EXPECT_EQ(choice.initialText(), u("已卸载的输入法")); // shown though no entry reads so
}

TEST_F(Choice, TableHoldsAtMostSixteenLayouts)
{
    // Twenty layouts go in and only the first sixteen become entries, so the seventeenth
    // description falls back to the first id, "0".
    for (int i = 0; i < 20; ++i)
        methods.list.append({QString::number(i), u("输入法") + QString::number(i)});
    choice.load();
    ASSERT_EQ(choice.entries().size(), 16);
    EXPECT_EQ(choice.layoutFor(u("输入法16")), u("0"));

    // With nothing listed there is still one keyboard entry, and it maps to an empty id.
    methods.list.clear(); // nothing listed: still the keyboard
    choice.load();
    EXPECT_EQ(choice.entries(), QStringList{u("英语(美国)")});
    EXPECT_EQ(choice.layoutFor(u("英语(美国)")), QString());
}

// ---- a private session bus --------------------------------------------------

} // namespace

// Named, not anonymous: the D-Bus type system finds slot types by their spelled-out names.
namespace fcitxfake
{

// Marshalled as a structure of two strings, in the field order used by both operators below.
struct GroupItem {
    QString name, layout;
};
// Six strings and then a bool; operator<< and operator>> must keep the same order.
struct ImEntry {
    QString unique, name, native, icon, label, language;
    bool configurable = false;
};

QDBusArgument &operator<<(QDBusArgument &a, const GroupItem &g)
{
    a.beginStructure();
    a << g.name << g.layout;
    a.endStructure();
    return a;
}
const QDBusArgument &operator>>(const QDBusArgument &a, GroupItem &g)
{
    a.beginStructure();
    a >> g.name >> g.layout;
    a.endStructure();
    return a;
}
QDBusArgument &operator<<(QDBusArgument &a, const ImEntry &e)
{
    a.beginStructure();
    a << e.unique << e.name << e.native << e.icon << e.label << e.language << e.configurable;
    a.endStructure();
    return a;
}
const QDBusArgument &operator>>(const QDBusArgument &a, ImEntry &e)
{
    a.beginStructure();
    a >> e.unique >> e.name >> e.native >> e.icon >> e.label >> e.language >> e.configurable;
    a.endStructure();
    return a;
}

} // namespace fcitxfake

// These declarations must come before the qDBusRegisterMetaType calls in SetUp, and they sit
// outside any namespace as the macro requires.
Q_DECLARE_METATYPE(fcitxfake::GroupItem)
Q_DECLARE_METATYPE(fcitxfake::ImEntry)

namespace
{

using fcitxfake::GroupItem;
using fcitxfake::ImEntry;

// fcitx5's controller as far as the client uses it.
class FakeController : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.fcitx.Fcitx.Controller1")
  public:
    QList<GroupItem> group;
    QList<ImEntry> available;
    // The slots run on the fake's thread while switchedOnceThere reads switched from the test's
    // thread, so both sides lock this mutex.
    QMutex mutex;
    QStringList switched;

  public slots:
    // This always answers "Default", which is the one name for which InputMethodGroupInfo returns
    // the group.
    QString CurrentInputMethodGroup() { return u("Default"); }
    // With ExportAllSlots, the non-const reference parameter becomes a second output value of the
    // reply, after the returned string.
    QString InputMethodGroupInfo(const QString &name, QList<fcitxfake::GroupItem> &items)
    {
        items = name == u("Default") ? group : QList<GroupItem>();
        return u("us");
    }
    QList<fcitxfake::ImEntry> AvailableInputMethods() { return available; }
    // SetCurrentIM and FocusIn append to the same list, so its order is the order in which the
    // calls arrived.
    void SetCurrentIM(const QString &im)
    {
        QMutexLocker lock(&mutex);
        switched.append(im);
    }
    // Stands in for the FocusIn an application's input context sends.
    void FocusIn()
    {
        QMutexLocker lock(&mutex);
        switched.append(u("<focus>"));
    }
};

// Runs the fake on its own thread: the client's calls block the test's thread.
class FakeFcitx : public QThread
{
  public:
    FakeFcitx(const QString &address, FakeController *controller)
        : m_address(address), m_controller(controller)
    {
    }
    // Released once registration has been tried, whether or not it worked, so acquire cannot hang;
    // registered is read only after that.
    QSemaphore ready;
    bool registered = false;

  protected:
    // The inner block destroys the bus handle before disconnectFromBus drops the named connection.
    // exec delivers calls until quit.
    void run() override
    {
        {
            QDBusConnection bus = QDBusConnection::connectToBus(m_address, u("fake-fcitx"));
            registered =
                bus.registerObject(u("/controller"), m_controller, QDBusConnection::ExportAllSlots) &&
                bus.registerService(u("org.fcitx.Fcitx5"));
            ready.release();
            exec();
            bus.unregisterObject(u("/controller"));
        }
        QDBusConnection::disconnectFromBus(u("fake-fcitx"));
    }

  private:
    QString m_address;
    FakeController *m_controller;
};

// The controller's calls so far, once there are count of them (or after 5 s).
QStringList switchedOnceThere(FakeController &controller, int count)
{
    QStringList switched;
    // Polls every 5 ms for up to 5 s, processing events so replies the test thread is waiting on
    // get delivered. On timeout it returns the shorter list, and the comparison then shows what
    // did arrive.
    for (QDeadlineTimer deadline(5000); !deadline.hasExpired(); QThread::msleep(5)) {
        QCoreApplication::processEvents();
        QMutexLocker lock(&controller.mutex);
        // Copies under the lock, so the caller's list no longer changes as later calls come in.
        if ((switched = controller.switched).size() >= count)
            break;
    }
    return switched;
}

class PrivateBus : public ::testing::Test
{
  protected:
    QTemporaryDir dir;
    QProcess daemon;
    QString address;

    void SetUp() override
    {
        // The struct and list types must be registered before any call marshals them.
        qDBusRegisterMetaType<GroupItem>();
        qDBusRegisterMetaType<QList<GroupItem>>();
        qDBusRegisterMetaType<ImEntry>();
        qDBusRegisterMetaType<QList<ImEntry>>();
        const QString exe = QStandardPaths::findExecutable(u("dbus-daemon"));
        if (exe.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // The desktop's session configuration, listening in a folder of our own.
        daemon.start(exe, {u("--session"), u("--address=unix:dir=") + dir.path(), u("--nofork"),
                           u("--print-address=1")});
        ASSERT_TRUE(daemon.waitForStarted(5000));
        // Waits until a whole line is readable, or until a 5 s wait yields no data.
        while (!daemon.canReadLine() && daemon.waitForReadyRead(5000)) {
        }
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty()) << daemon.readAllStandardError().toStdString();
    }
    void TearDown() override
    {
        // connectToBus reuses a connection by name, so the next test would otherwise get a
        // connection to this test's dead daemon.
        QDBusConnection::disconnectFromBus(u("client"));
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            daemon.waitForFinished(5000);
        }
    }
    QDBusConnection client() { return QDBusConnection::connectToBus(address, u("client")); }
};

TEST_F(PrivateBus, WithoutFcitxTheKeyboardIsTheOnlyLayout)
{
    // No fcitx service is registered on this bus, so the plain keyboard implementation is chosen.
    auto methods = createInputMethods(client());
    ASSERT_TRUE(dynamic_cast<PlainLayout *>(methods.get()));
    InputMethodChoice choice(*methods);
    choice.load();
    EXPECT_EQ(choice.entries(), QStringList{u("英语(美国)")});
    methods->activate(choice.layoutFor(u("英语(美国)"))); // nothing to switch, nothing breaks

    // No bus at all gives the same.
    const QDBusConnection none = QDBusConnection::connectToBus(u("unix:path=/nonexistent/bus"), u("none"));
    EXPECT_TRUE(dynamic_cast<PlainLayout *>(createInputMethods(none).get()));
    QDBusConnection::disconnectFromBus(u("none"));
}

TEST_F(PrivateBus, FcitxListsTheCurrentGroupAndSwitches)
{
    // rime is in the group but not in available, and shuangpin is available but not in the group,
    // so it is left out of the layouts.
    FakeController controller;
    controller.group = {{u("keyboard-us"), QString()},
                        {u("pinyin"), QString()},
                        {u("wbx"), QString()},
                        {u("keyboard-de"), QString()},
                        {u("rime"), QString()}};
    // Descriptions come from the second field (wbx gives the name, not the native text).
    // keyboard-us still comes back with an empty description, like keyboard-de, which is not
    // listed at all.
    controller.available = {{u("keyboard-us"), u("English (US)"), u("English"), {}, u("en"), u("en"), false},
                            {u("wbx"), u("五笔字型"), u("五笔"), {}, u("五"), u("zh_CN"), true},
                            {u("pinyin"), u("拼音"), u("拼音"), {}, u("拼"), u("zh_CN"), true},
                            {u("shuangpin"), u("双拼"), u("双拼"), {}, u("双"), u("zh_CN"), true}};
    FakeFcitx fake(address, &controller);
    // Moved before start, so the slots run on the fake's thread, where its connection lives.
    controller.moveToThread(&fake);
    fake.start();
    fake.ready.acquire();
    ASSERT_TRUE(fake.registered);

    auto methods = createInputMethods(client());
    ASSERT_TRUE(dynamic_cast<Fcitx5InputMethods *>(methods.get()));
    const QList<InputLayout> layouts = methods->layouts();
    QStringList got;
    for (const auto &l : layouts)
        got.append(l.id + u'=' + l.description);
    // rime is in the group but unknown to fcitx: its own name stands in.
    EXPECT_EQ(got, (QStringList{u("keyboard-us="), u("pinyin=拼音"), u("wbx=五笔字型"), u("keyboard-de="),
                                u("rime=rime")}));

    InputMethodChoice choice(*methods);
    choice.load();
    EXPECT_EQ(choice.entries(),
              (QStringList{u("英语(美国)"), u("拼音"), u("五笔字型"), u("英语(美国)"), u("rime")}));
    methods->activate(choice.layoutFor(u("五笔字型")));
    // An empty id sends nothing: after the next activate the list holds exactly two calls.
    methods->activate(QString());
    EXPECT_EQ(switchedOnceThere(controller, 1), (QStringList{u("wbx")}));
    methods->activate(choice.layoutFor(u("英语(美国)")));
    EXPECT_EQ(switchedOnceThere(controller, 2), (QStringList{u("wbx"), u("keyboard-us")}));

    // exec must end and the thread must finish before fake, a running QThread, is destroyed.
    fake.quit();
    fake.wait();
}

// fcitx switches the input context that last had the focus. When a window
// gains the focus, its input context tells fcitx so only after a round trip
// of its own (creating the context): a switch sent at once would land on the
// window that had the focus before.
TEST_F(PrivateBus, SwitchReachesFcitxAfterTheNewFocus)
{
    FakeController controller;
    controller.group = {{u("keyboard-us"), QString()}, {u("pinyin"), QString()}};
    FakeFcitx fake(address, &controller);
    controller.moveToThread(&fake);
    fake.start();
    fake.ready.acquire();
    ASSERT_TRUE(fake.registered);

    auto methods = createInputMethods(client());
    // A second connection plays the application's input context, which sends its own calls to the
    // controller.
    QDBusConnection platform = QDBusConnection::connectToBus(address, u("platform"));
    auto call = [](const char *method) {
        return QDBusMessage::createMethodCall(u("org.fcitx.Fcitx5"), u("/controller"),
                                              u("org.fcitx.Fcitx.Controller1"), QString::fromLatin1(method));
    };
    methods->activate(u("pinyin"));
    // The watcher's finished signal reaches the test's thread during the polling in
    // switchedOnceThere; only then is FocusIn sent. The expected order shows the switch arrived
    // after it.
    QDBusPendingCallWatcher created(platform.asyncCall(call("CurrentInputMethodGroup")));
    QObject::connect(&created, &QDBusPendingCallWatcher::finished,
                     [&] { platform.asyncCall(call("FocusIn")); });
    EXPECT_EQ(switchedOnceThere(controller, 2), (QStringList{u("<focus>"), u("pinyin")}));

    QDBusConnection::disconnectFromBus(u("platform"));
    fake.quit();
    fake.wait();
}

} // namespace

#include "inputmethods_test.moc"
