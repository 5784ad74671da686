#pragma once
// Windows open in the middle of the screen's free area (or of the window
// they belong to), frame included. The frame, and with some windows the
// final size, are known only after the window manager has shown the window:
// for a moment after it opens the window is placed again whenever it moves
// or changes size.

class QWidget;

namespace screencentre
{

// Centres window over over's frame when over is shown, else on its screen,
// kept inside the screen's free area.
void centre(QWidget *window, const QWidget *over = nullptr);

} // namespace screencentre
