#pragma once
// What the client sets up on the application before any window: its name,
// Qt's own dialogs in Chinese, and the skin.

class QApplication;

void setUpDesktop(QApplication &app);
