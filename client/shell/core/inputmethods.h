#pragma once
// Input methods: the installed layouts with their descriptions, and switching
// to one. fcitx5 provides them over D-Bus; without it the desktop has one
// plain keyboard layout.

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace shell
{

struct InputLayout {
    QString id;          // what activate() takes
    QString description; // the input method's name; empty for a plain keyboard layout
};

class InputMethods
{
  public:
    virtual ~InputMethods() = default;
    // The installed layouts in the platform's order.
    virtual QList<InputLayout> layouts() = 0;
    // Makes the layout the one the client types with. Unknown ids do nothing.
    virtual void activate(const QString &id) = 0;
};

// A desktop without an input-method framework: the keyboard as it is.
class PlainLayout : public InputMethods
{
  public:
    QList<InputLayout> layouts() override { return {InputLayout{QStringLiteral("keyboard"), QString()}}; }
    void activate(const QString &) override {}
};

// fcitx5's controller (org.fcitx.Fcitx5 /controller, org.fcitx.Fcitx.Controller1):
// the layouts are the input methods of the current group, named as fcitx
// names them; fcitx's own keyboard layouts count as plain layouts.
class Fcitx5InputMethods : public InputMethods
{
  public:
    static constexpr auto kService = "org.fcitx.Fcitx5";
    static constexpr auto kPath = "/controller";
    static constexpr auto kInterface = "org.fcitx.Fcitx.Controller1";

    // How long a switch waits: fcitx switches the input context that last
    // had the focus, and the platform input context reports a new focus to
    // fcitx only after the window has handled it (and, in a window focused
    // for the first time, after creating its input context).
    static constexpr int kSwitchDelayMs = 150;

    explicit Fcitx5InputMethods(const QDBusConnection &bus);
    QList<InputLayout> layouts() override;
    // Sent after kSwitchDelayMs; the last id asked for in that time wins.
    void activate(const QString &id) override;

    // True when fcitx5 answers on the bus.
    static bool isPresent(const QDBusConnection &bus);

  private:
    QDBusConnection m_bus;
    QTimer m_switch;
    QString m_pending;
};

// fcitx5 when it runs on the bus, else the plain layout.
std::unique_ptr<InputMethods> createInputMethods(const QDBusConnection &bus = QDBusConnection::sessionBus());

// The login window's input-method lists (cmbLayout, cmbLayoutNet) and the
// [IME] memory in options.cfg.
class InputMethodChoice
{
  public:
    static constexpr int kMaxLayouts = 16;
    static QString plainText() { return QStringLiteral("英语(美国)"); }
    static QString promptText() { return QStringLiteral("请选择输入法"); }

    explicit InputMethodChoice(InputMethods &methods);

    // InputLoad: fills the layout table and the entries, reads the remembered text.
    void load();
    // Entry i describes layout i of the table; both lists hold these.
    const QStringList &entries() const { return m_entries; }
    // The text both lists start with: [IME] text, or the prompt on a first run.
    QString initialText() const { return m_initial; }

    // At login: the layout of the first entry equal to text, else the first
    // layout of the table (empty when there is none).
    QString layoutFor(const QString &text) const;
    // At login: writes text to [IME] text.
    void remember(const QString &text) const;

  private:
    InputMethods &m_methods;
    QList<InputLayout> m_table;
    QStringList m_entries;
    QString m_initial;
};

} // namespace shell
