// The input box on its own, offscreen.
#include "client/shell/windows/InputBox.h"

#include "support/qtprint.h"

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QStyle>
#include <QTest>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

namespace
{

int caretX(const QLineEdit &box)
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

// The commit that ends a word takes the pinyin out of the box; a commit with
// no pinyin shown before it (punctuation) leaves nothing behind either.
TEST(InputBox, CommitEndsTheComposition)
{
    QString typed = QStringLiteral("ab");
    InputBox box;
    box.setHandlers({{}, {}, [&](const QString &text) { typed += text; }, {}});
    QObject::connect(&box, &InputBox::delivered, [&] { box.showText(typed); });
    box.resize(400, 30);
    box.show();
    box.showText(typed);

    InputBox plain; // the same text, never composed in
    plain.resize(400, 30);
    plain.show();

    QInputMethodEvent composing(QStringLiteral("nihao"), {});
    QApplication::sendEvent(&box, &composing);
    for (const QString &word : {QStringLiteral("你好"), QStringLiteral("，")}) {
        QInputMethodEvent commit;
        commit.setCommitString(word);
        QApplication::sendEvent(&box, &commit);
        plain.showText(typed);
        EXPECT_EQ(box.text(), typed);
        EXPECT_EQ(caretX(box), caretX(plain)) << word.toStdString();
    }
}

TEST(InputBox, TailMovesInStepsAndKeepsSurrogatePairsWhole)
{
    struct Case {
        qsizetype length, keep, start;
    } cases[] = {
        {0, 10, 0}, {19, 10, 0}, {20, 10, 10}, {29, 10, 10}, {30, 10, 20}, {1000, 10, 990}, {5, 0, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InputBox::tailStart(QString(c.length, u'字'), c.keep), c.start)
            << c.length << " keep " << c.keep;

    // 𠀀 (U+20000) is two code units; a step that falls between them moves back.
    const QString wide = QString(9, u'字') + QString::fromUtf8("𠀀") + QString(9, u'字');
    ASSERT_TRUE(wide[10].isLowSurrogate());
    EXPECT_EQ(InputBox::tailStart(wide, 10), 9);
}

// Pixels that differ clearly between the two boxes, seen at a quarter of
// the size and allowing the text a shift of one pixel either way: glyphs
// drawn at another sub-pixel offset (their positions are summed from another
// start) and the pixel a line edit moves its text by after a Backspace then
// disappear; a box scrolled by a character, or empty, does not.
int unlike(QWidget &a, QWidget &b)
{
    QApplication::processEvents();
    const QImage x = a.grab().toImage(), y = b.grab().toImage();
    if (x.size() != y.size())
        return x.width() * x.height();
    const QRect inner = x.rect().adjusted(2, 2, -2, -2);
    const auto small = [&inner](const QImage &image, int shift) {
        return image.copy(inner.translated(shift, 0))
            .scaled(inner.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const QImage p = small(x, 0);
    int fewest = p.width() * p.height();
    for (int shift : {-1, 0, 1}) {
        const QImage q = small(y, shift);
        int n = 0;
        for (int row = 0; row < p.height(); ++row) {
            for (int col = 0; col < p.width(); ++col)
                n += std::abs(qGray(p.pixel(col, row)) - qGray(q.pixel(col, row))) > 40;
        }
        fewest = std::min(fewest, n);
    }
    return fewest;
}

// A test's whole input would be laid out on every key and every caret blink:
// the box holds a tail of it, and looks exactly as a box holding all of it,
// as it grows, and as Backspace takes it back past where the tail starts.
TEST(InputBox, LongInputShowsItsTailAsTheWholeTextWould)
{
    // Whole-pixel advances, so the tail's glyphs stand on the same pixels
    // as the whole text's.
    QString text;
    for (int i = 0; i < 4000; ++i)
        text += QChar(char16_t(0x4E00 + i % 3000));
    QFont font = QApplication::font();
    font.setPixelSize(20);

    InputBox box;
    QLineEdit whole; // as the box was: every character in it
    for (QLineEdit *w : {static_cast<QLineEdit *>(&box), &whole}) {
        w->setFont(font);
        w->setFocusPolicy(Qt::NoFocus); // no blinking caret in the pictures
        w->resize(500, 34);
        w->setTextMargins(40, 0, 0, 0);
        w->show();
    }
    auto show = [&](qsizetype length) {
        box.showText(text.left(length));
        whole.setText(text.left(length));
        whole.end(false);
    };

    show(3000);
    EXPECT_LT(box.text().size(), 1000) << "no more than fills the box a few times";
    EXPECT_EQ(box.shownFrom() + box.text().size(), 3000);
    EXPECT_LT(unlike(box, whole), 100);

    // Typed on, one character at a time, until the tail has moved on.
    const qsizetype from = box.shownFrom();
    qsizetype length = 3000;
    while (box.shownFrom() == from) {
        show(++length);
        ASSERT_LT(length, 4000);
    }
    EXPECT_EQ(box.text(), text.mid(box.shownFrom(), length - box.shownFrom()));
    EXPECT_LT(unlike(box, whole), 100) << "the key that moved the tail on";
    EXPECT_LE(std::abs(caretX(box) - caretX(whole)), 1);
    show(++length);
    EXPECT_LT(unlike(box, whole), 100);

    // Backspace back over where the tail starts.
    while (box.shownFrom() != from)
        show(--length);
    EXPECT_LT(unlike(box, whole), 100) << "the Backspace that moved the tail back";
    EXPECT_EQ(box.cursorPosition(), box.text().size());

    // Pinyin composed at the end of a long input stays in view.
    QInputMethodEvent composing(QStringLiteral("zhongguo"), {});
    QApplication::sendEvent(&box, &composing);
    box.repaint(); // the line edit scrolls as it paints
    const QRect caret = box.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_TRUE(box.contentsRect().contains(caret.center())) << caret.x();
}

// fcitx5 puts its caret at the start of the pinyin; a line edit scrolls only
// as far as that caret, so the pinyin after it lay past the right edge once
// the typed line filled the box. The box makes room for all of it (for its
// end, when it is wider than the box), keeps the caret where the input method
// put it and, once the word is committed, looks as a box that never composed.
TEST(InputBox, PinyinAtTheStartCaretStaysInViewAfterALongLine)
{
    QFont font = QApplication::font();
    font.setPixelSize(20);
    const QString wider = QStringLiteral("woshiyigexuesheng").repeated(3);
    struct Case {
        QString preedit;
        bool whole; // the whole pinyin fits the box
    } cases[] = {{QStringLiteral("z"), true}, {QStringLiteral("zhongguoren"), true}, {wider, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.preedit.toStdString());
        QString typed;
        for (int i = 0; i < 300; ++i)
            typed += QChar(char16_t(0x4E00 + i * 7 % 3000));
        InputBox box;
        box.setHandlers({{}, {}, [&](const QString &text) { typed += text; }, {}});
        QObject::connect(&box, &InputBox::delivered, [&] { box.showText(typed); });
        InputBox plain; // the same text, never composed in
        for (InputBox *b : {&box, &plain}) {
            b->setFont(font);
            b->setFocusPolicy(Qt::NoFocus); // no blinking caret in the pictures
            b->resize(420, 34);
            b->setTextMargins(40, 0, 0, 0);
            b->show();
            b->showText(typed);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(b)); // else repaint() paints nothing
        }
        ASSERT_GT(QFontMetrics(font).horizontalAdvance(box.text()), 420);
        const QFontMetrics metrics(font);
        ASSERT_EQ(metrics.horizontalAdvance(c.preedit) < 300, c.whole);

        const QList<QInputMethodEvent::Attribute> caretAtStart{{QInputMethodEvent::Cursor, 0, 1}};
        QInputMethodEvent composing(c.preedit, caretAtStart);
        QApplication::sendEvent(&box, &composing);
        box.showText(typed); // the window's refresh on the clock tick
        box.repaint();       // the line edit scrolls as it paints
        // What the line edit draws its text in, the margin left of it aside.
        const int frame = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &box);
        const QRect view = box.contentsRect().adjusted(frame + 40, 0, -frame, 0);
        const int caret = box.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        const int end = caret + metrics.horizontalAdvance(c.preedit);
        EXPECT_LE(end, view.right()) << "the pinyin's end is in view";
        EXPECT_GE(end, view.right() - metrics.horizontalAdvance(u'字') - 4)
            << "no more room than a character";
        if (c.whole) {
            EXPECT_GE(caret, view.left()) << "so is its start, and the caret on it";
        }

        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("中"));
        QApplication::sendEvent(&box, &commit);
        plain.showText(typed);
        EXPECT_EQ(box.text(), plain.text());
        EXPECT_EQ(box.cursorPosition(), box.text().size());
        EXPECT_LT(unlike(box, plain), 100) << "the committed line looks as it does without pinyin";
    }
}

// A test that ends while a word is being composed locks the box, which then
// takes no input-method event: the next refresh shows the typed line whole.
TEST(InputBox, LockedWhileComposingShowsTheLineAgain)
{
    QString typed;
    for (int i = 0; i < 300; ++i)
        typed += QChar(char16_t(0x4E00 + i * 7 % 3000));
    InputBox box;
    box.resize(420, 34);
    box.setTextMargins(40, 0, 0, 0);
    box.show();
    box.showText(typed);
    const QString whole = box.text();

    QInputMethodEvent composing(QStringLiteral("woshiyigexuesheng").repeated(4),
                                {{QInputMethodEvent::Cursor, 0, 1}});
    QApplication::sendEvent(&box, &composing);
    ASSERT_NE(box.text(), whole) << "room was made for the pinyin";
    box.setReadOnly(true);
    box.showText(typed);
    EXPECT_EQ(box.text(), whole);
    EXPECT_EQ(box.textMargins().left(), 40) << "the margin moved for the wide pinyin is back";
}

} // namespace
