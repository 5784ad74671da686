#pragma once
// Rewrites a typed character into the one it must match before it is
// inserted: half-width keys become the full-width characters of the article,
// and a few keys become the expected character when they plainly mean it.

#include <QChar>

#include <optional>

namespace keyrewrite
{

constexpr QChar kBackspace = QChar(u'\b');
constexpr QChar kEnter = QChar(u'\r');

struct Context {
    // The comparison line's character under the cell the key will occupy.
    std::optional<QChar> expected;
    int substitution = 0;     // Delete releases, 0..3
    bool noSpace = false;     // option space = 1
    bool noBackspace = false; // option backspace = 1, or an exam with NOBACKSPACE
};

struct Outcome {
    // What to insert; kBackspace deletes the last character; nothing: the key
    // types nothing.
    std::optional<QChar> ch;
    // The key reached the substitution rule while it was armed: the reset
    // timer must run.
    bool armSubstitutionTimer = false;
};

Outcome rewrite(QChar key, const Context &ctx);

// Key-down codes the input box swallows whatever the modifiers: V (the paste
// shortcut), End, Home, Left and Up (caret movement).
bool discardsKeyDown(int keyCode);

} // namespace keyrewrite
