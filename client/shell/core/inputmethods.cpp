#include "client/shell/core/inputmethods.h"

#include "common/gbk.h"
#include "common/ini.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QHash>

namespace shell
{
namespace
{

// Long enough for a busy desktop, short enough that a hung fcitx does not
// freeze the login window for the bus's default 25 seconds.
constexpr int kCallTimeoutMs = 2000;

QDBusMessage controllerCall(const char *method)
{
    return QDBusMessage::createMethodCall(
        QString::fromLatin1(Fcitx5InputMethods::kService), QString::fromLatin1(Fcitx5InputMethods::kPath),
        QString::fromLatin1(Fcitx5InputMethods::kInterface), QString::fromLatin1(method));
}

bool replied(const QDBusMessage &reply, int minArgs)
{
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() >= minArgs;
}

// The description as the list shows it: up to the first NUL, at most 255 GBK bytes.
QString descriptionText(const QString &raw)
{
    QString text = raw.left(raw.indexOf(QChar(0)) < 0 ? raw.size() : raw.indexOf(QChar(0)));
    return text.left(gbk::prefixFittingBytes(text, 255));
}

} // namespace

Fcitx5InputMethods::Fcitx5InputMethods(const QDBusConnection &bus) : m_bus(bus)
{
    m_switch.setSingleShot(true);
    m_switch.setInterval(kSwitchDelayMs);
    QObject::connect(&m_switch, &QTimer::timeout, [this] {
        QDBusMessage call = controllerCall("SetCurrentIM");
        call << m_pending;
        // Focus changes must not wait for fcitx.
        m_bus.asyncCall(call, kCallTimeoutMs);
    });
}

bool Fcitx5InputMethods::isPresent(const QDBusConnection &bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    return bus.interface()->isServiceRegistered(QString::fromLatin1(kService)).value();
}

QList<InputLayout> Fcitx5InputMethods::layouts()
{
    const QDBusMessage group =
        m_bus.call(controllerCall("CurrentInputMethodGroup"), QDBus::Block, kCallTimeoutMs);
    if (!replied(group, 1))
        return {};
    QDBusMessage info = controllerCall("InputMethodGroupInfo");
    info << group.arguments().at(0).toString();
    const QDBusMessage items = m_bus.call(info, QDBus::Block, kCallTimeoutMs);
    if (!replied(items, 2))
        return {};

    // Display names of every input method fcitx knows (a(ssssssb): unique
    // name, name, native name, icon, label, language, configurable).
    QHash<QString, QString> names;
    const QDBusMessage available =
        m_bus.call(controllerCall("AvailableInputMethods"), QDBus::Block, kCallTimeoutMs);
    if (replied(available, 1)) {
        const auto arg = available.arguments().at(0).value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            QString unique, name, native, icon, label, language;
            bool configurable = false;
            arg.beginStructure();
            arg >> unique >> name >> native >> icon >> label >> language >> configurable;
            arg.endStructure();
            names.insert(unique, name);
        }
        arg.endArray();
    }

    // The group's entries (a(ss): unique name, layout), in the user's order.
    QList<InputLayout> result;
    const auto arg = items.arguments().at(1).value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString unique, layout;
        arg.beginStructure();
        arg >> unique >> layout;
        arg.endStructure();
        // fcitx's keyboard entries are keyboard layouts, not input methods:
        // they have no description, like a plain layout on any desktop.
        const bool keyboard = unique.startsWith(QStringLiteral("keyboard-"));
        result.append({unique, keyboard ? QString() : descriptionText(names.value(unique, unique))});
    }
    arg.endArray();
    return result;
}

void Fcitx5InputMethods::activate(const QString &id)
{
    if (id.isEmpty())
        return;
    m_pending = id;
    m_switch.start();
}

std::unique_ptr<InputMethods> createInputMethods(const QDBusConnection &bus)
{
    if (Fcitx5InputMethods::isPresent(bus))
        return std::make_unique<Fcitx5InputMethods>(bus);
    return std::make_unique<PlainLayout>();
}

// ---- the login window's lists -----------------------------------------------

InputMethodChoice::InputMethodChoice(InputMethods &methods) : m_methods(methods) {}

void InputMethodChoice::load()
{
    m_table = m_methods.layouts().mid(0, kMaxLayouts);
    // A framework that lists nothing (fcitx without a group, or not
    // answering) still leaves the keyboard to type with.
    if (m_table.isEmpty())
        m_table.append(InputLayout{});
    m_entries.clear();
    for (const InputLayout &l : m_table)
        m_entries.append(l.description.trimmed().isEmpty() ? plainText() : l.description);
    m_initial = ReadIniText(QStringLiteral("IME"), QStringLiteral("text"), QStringLiteral("options.cfg"));
    if (m_initial.isEmpty())
        m_initial = promptText();
}

QString InputMethodChoice::layoutFor(const QString &text) const
{
    const qsizetype i = m_entries.indexOf(text);
    if (i >= 0)
        return m_table[i].id;
    return m_table.isEmpty() ? QString() : m_table.first().id;
}

void InputMethodChoice::remember(const QString &text) const
{
    WriteIniText(QStringLiteral("IME"), QStringLiteral("text"), text, QStringLiteral("options.cfg"));
}

} // namespace shell
