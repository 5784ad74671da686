#pragma once
// The pages of the news, advert and about windows are shown by Qt WebEngine.

#include <functional>

class QString;
class QUrl;
class QWebEngineView;
class QWidget;

namespace webengine
{

// Before the QApplication: the shared GL contexts WebEngine asks for and,
// when the program runs as root, Chromium's sandbox switched off (it refuses
// to start as root otherwise). Returns true when it switched the sandbox off.
bool prepareProcess();

// Where a page's new-window links (target="_blank", window.open) go.
using LinkOpener = std::function<void(const QUrl &)>;

// A page view that fills its window; an empty address loads nothing. A link
// that asks for a new window opens in the user's browser, as it did from the
// browser control these windows once had; setLinkOpener changes where.
QWebEngineView *createView(QWidget *parent);
void setLinkOpener(QWebEngineView *view, LinkOpener opener);
void navigate(QWebEngineView *view, const QString &url);

} // namespace webengine
