#pragma once
// The exam paper and its restriction words, kept in svr.cfg between runs
// (the text itself is never stored: every server start begins without one).

#include "common/lanmsg.h"

#include <QString>

#include <algorithm>
#include <array>

class PaperConfig
{
  public:
    // The seven check boxes of the paper dialog, in dialog order.
    enum Flag { Lock = 0, Sel, Pause, FileStart, BackSpace, CheckCode, Multi, FlagCount };

    static constexpr auto kFile = "svr.cfg";

    // Reads minutes and the seven words from svr.cfg in the program folder.
    void load();

    QString text;
    qint16 minutes = 0;
    std::array<QString, FlagCount> words;
    // "按全程计分": a paper test's score counts over the paper's whole time,
    // so stopping early does not pay. Only the server knows it; the wire
    // carries no word for it.
    bool wholeTime = false;
    // The exam PIN candidates must send with their login; empty: none asked.
    QString pin;

    lanmsg::PaperWords paperWords() const;
    QString multiWord() const { return words[Multi]; }
    // The minutes a paper result is scored over, 0 when it keeps the time used.
    int wholeTimeMinutes() const { return wholeTime ? std::max<int>(1, minutes) : 0; }
    static QString wholeTimeCaption() { return QStringLiteral("按全程计分"); }

    static QString checkedWord(Flag f);
    static QString uncheckedWord(Flag f);
    static QString iniKey(Flag f);
    static QString caption(Flag f);

    // What the dialog shows when it opens, given what its boxes showed before
    // (a box whose word is empty keeps its state).
    struct DialogState {
        QString paper;
        QString time;
        std::array<bool, FlagCount> checked{};
        bool wholeTime = false;
        QString pin;
    };
    DialogState dialogState(const DialogState &previous) const;

    // Confirm: minutes, words, svr.cfg, the cleaned text. Returns status panel 2.
    QString confirm(const DialogState &dialog);

    QString statusText(const QString &timeBox) const;
    // svr.cfg's key for the PIN, in the OPTION section.
    static QString pinKey() { return QStringLiteral("pin"); }
    // ASCII letters and digits, at most 16: what survives the wire unchanged.
    static QString cleanPin(const QString &typed);
    // The greeting that answers a login without the right PIN.
    static QString wrongPinText() { return lanmsg::wrongPinGreeting(); }
    static QString notPreparedText() { return QStringLiteral("试卷未准备"); }
    static QString countText(qsizetype chars) { return QStringLiteral("字数：") + QString::number(chars); }

    // The number the time box holds: its leading numeric part, halves to
    // even, 0 when there is none; kept within 0..32767.
    static qint16 parseMinutes(const QString &timeBox);
    // Full width, "\" -> "、", CR LF pairs removed, double-byte GBK only:
    // the result holds no "#" or "$" and is safe on the wire.
    static QString clean(const QString &box);
    // Browse: a GBK text file, each line split at half-width commas, quotes
    // around a piece and blanks around it removed, all pieces joined.
    // Returns false when the file cannot be read, with the reason in *error.
    static bool readPaperFile(const QString &path, QString *out, QString *error = nullptr);
};
