// The input box on its own, offscreen.
#include "client/shell/windows/InputBox.h"

#include <QApplication>
#include <QInputMethodEvent>

#include <gtest/gtest.h>

namespace
{

int caretX(const InputBox &box)
{
    return box.inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
}

// The practice window refreshes the box after every key release and every
// clock tick; the pinyin being composed must stay in view through that.
TEST(InputBox, PreeditSurvivesARefreshWithTheSameText)
{
    InputBox box;
    box.resize(400, 30);
    box.show();
    box.showText(QStringLiteral("ab"));
    const int before = caretX(box);

    QInputMethodEvent composing(QStringLiteral("nihao"), {});
    QApplication::sendEvent(&box, &composing);
    const int composed = caretX(box);
    ASSERT_GT(composed, before) << "the caret stands after the pre-edit";

    box.showText(QStringLiteral("ab"));
    EXPECT_EQ(caretX(box), composed);
    EXPECT_EQ(box.text(), QStringLiteral("ab"));
}

} // namespace
