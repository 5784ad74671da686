#include "client/web/windows/webengine.h"

#include <QCoreApplication>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>
#include <unistd.h>

namespace webengine
{

bool prepareProcess()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return false;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    std::fputs("以 root 身份运行：网页窗口的沙箱已关闭（QTWEBENGINE_DISABLE_SANDBOX=1）。\n", stderr);
    return true;
}

QWebEngineView *createView(QWidget *parent)
{
    auto *view = new QWebEngineView(parent);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    return view;
}

void navigate(QWebEngineView *view, const QString &url)
{
    if (!url.isEmpty())
        view->setUrl(QUrl::fromUserInput(url));
}

} // namespace webengine
