#pragma once
// The desktop-independent key codes the practice engine works with (the
// classic virtual-key numbers: V 86, End 35, F12 123, Delete 46 ...).

class QKeyEvent;

namespace keycodes
{

// 0 when the key has no code the engine knows.
int fromQtKey(int qtKey);
int fromEvent(const QKeyEvent &event);

} // namespace keycodes
