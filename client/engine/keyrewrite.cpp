#include "client/engine/keyrewrite.h"

#include <QStringView>

namespace keyrewrite
{
namespace
{

constexpr char16_t kFixed[][2] = {
    {u' ', u'　'}, {u'-', u'－'}, {u'_', u'—'},  {u'+', u'＋'}, {u'=', u'＝'},  {u',', u'，'},  {u'.', u'．'},
    {u'^', u'…'},  {u'(', u'（'}, {u')', u'）'}, {u'!', u'！'}, {u'~', u'～'},  {u'@', u'·'},   {u'#', u'＃'},
    {u'$', u'￥'}, {u'%', u'％'}, {u'&', u'—'},  {u'*', u'＊'}, {u'/', u'／'},  {u'\\', u'、'}, {u'|', u'｜'},
    {u'[', u'［'}, {u']', u'］'}, {u'<', u'《'}, {u'>', u'》'}, {u'\'', u'＇'},
};

// Expected character, and the two keys that count as typing it. Articles and
// papers turn a backslash into "＼" while the key types "、": without the last
// pair no backslash of a text could ever be typed right.
constexpr char16_t kMeans[][3] = {
    {u'。', u'.', u'．'}, {u'＄', u'$', u'￥'}, {u'＾', u'^', u'…'},
    {u'＆', u'—', u'&'},  {u'＿', u'_', u'—'},  {u'＜', u'<', u'《'},
    {u'＞', u'>', u'》'}, {u'＠', u'@', u'·'},  {u'＼', u'\\', u'、'},
};

constexpr QStringView kSubstitutes = u"一二三四五江苏中华人民共和国";

bool isDoubleQuote(char16_t c)
{
    return c == u'"' || c == u'“' || c == u'”';
}

} // namespace

Outcome rewrite(QChar key, const Context &ctx)
{
    Outcome out;
    if (key == kEnter)
        return out;
    const char16_t typed = key.unicode();
    char16_t c = typed;
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
        c = char16_t(c - 0x21 + 0xFF01);
    for (const auto &r : kFixed) {
        if (c == r[0]) {
            c = r[1];
            break;
        }
    }

    const char16_t e = ctx.expected ? ctx.expected->unicode() : 0;
    if ((e == u'”' || e == u'“') && isDoubleQuote(c))
        c = e;
    if (ctx.expected) {
        for (const auto &m : kMeans) {
            if (e == m[0] && (c == m[1] || c == m[2])) {
                c = e;
                break;
            }
        }
        if (e == u'＂' && isDoubleQuote(c))
            c = u'＂';
        if (ctx.substitution == 3) {
            if (kSubstitutes.contains(QChar(c)))
                c = e;
            out.armSubstitutionTimer = true;
        }
        switch (c) {
        case u'"':
            c = u'“';
            break;
        case u':':
            c = u'：';
            break;
        case u';':
            c = u'；';
            break;
        case u'?':
            c = u'？';
            break;
        default:
            break;
        }
    }
    // The two switches hold even past the comparison line: an exam's
    // NOBACKSPACE must never leak.
    if (ctx.noSpace && typed == u' ')
        return out;
    if (ctx.noBackspace && c == kBackspace)
        return out;
    out.ch = QChar(c);
    return out;
}

bool discardsKeyDown(int keyCode)
{
    return keyCode == 86 || keyCode == 35 || keyCode == 36 || keyCode == 37 || keyCode == 38;
}

} // namespace keyrewrite
