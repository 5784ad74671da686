#include "client/web/core/internetarticle.h"

#include "client/engine/practiceengine.h"

namespace web
{

bool loadInternetArticle(WebService &web, engine::PracticeEngine &engine, const InternetChoice &choice)
{
    QString text;
    // Without an address or a name there is nothing to fetch: the test is
    // the end marker alone.
    if (!choice.addr.isEmpty() && !choice.fileName.isEmpty()) {
        const FetchResult body = web.fetcher().plainFetch(web.sites().dataUrl(choice.addr));
        if (!body.ok) {
            web.say(articleFailedText() + body.error, desktop::Icon::Error);
            return false;
        }
        text = body.text;
    }
    engine.loadInternetArticle(choice.fileName, text, choice.minutes);
    return true;
}

} // namespace web
