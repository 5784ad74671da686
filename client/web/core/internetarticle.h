#pragma once
// The Internet article: the text the chooser picked, fetched from the data
// address with the main window's transfer and handed to the engine, which
// normalises it and prepares a test timed by the list. A failed download
// says so and leaves the previous article in place.

#include "client/web/core/netlist.h"
#include "client/web/core/webservice.h"

namespace engine
{
class PracticeEngine;
}

namespace web
{

inline QString articleFailedText()
{
    return QStringLiteral("对不起，文章未找到或格式非法。请重试一次。");
}

// Runs on the main window's one-shot load timer after the chooser closed.
// False when the download failed (the message was shown).
bool loadInternetArticle(WebService &web, engine::PracticeEngine &engine, const InternetChoice &choice);

} // namespace web
