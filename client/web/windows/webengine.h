#pragma once
// The pages of the news, advert and about windows are shown by Qt WebEngine.

class QString;
class QWebEngineView;
class QWidget;

namespace webengine
{

// Before the QApplication: the shared GL contexts WebEngine asks for and,
// when the program runs as root, Chromium's sandbox switched off (it refuses
// to start as root otherwise). Returns true when it switched the sandbox off.
bool prepareProcess();

// A page view that fills its window; an empty address loads nothing.
QWebEngineView *createView(QWidget *parent);
void navigate(QWebEngineView *view, const QString &url);

} // namespace webengine
