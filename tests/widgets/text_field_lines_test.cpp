// The text field's multi-line form: Enter breaks the line, the box grows
// with the lines up to its maximum, and the text reads back as typed.

#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "widgets/text_field.h"

namespace corvanta::widgets {
namespace {

// Puts a single-line field beside one allowed three lines and compares their size hints as text is
// typed and set. The heights are compared with each other and not with fixed pixel counts, so the
// test does not depend on the font. Hints are read again after each change, while the geometry set
// at the start stays as it is.
TEST(TextFieldLines, GrowsWithItsLinesUpToTheMaximum)
{
    QWidget window;
    auto* single = new TextField(&window);
    auto* field = new TextField(&window);
    field->setMaxLines(3);
    field->setLabel(QStringLiteral("Content"));
    single->setGeometry(0, 0, 300, single->sizeHint().height());
    field->setGeometry(0, 80, 300, field->sizeHint().height());
    window.resize(320, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_NE(field->textEdit(), nullptr);
    EXPECT_EQ(single->textEdit(), nullptr);
    // Only the second field has a label, so this also shows that a label adds no height.
    EXPECT_EQ(field->sizeHint().height(), single->sizeHint().height()) << "empty: one line";

    field->setFocus();
    // Keys go to the inner editor, which exists only in the multi-line form.
    QTest::keyClicks(field->textEdit(), QStringLiteral("first"));
    QTest::keyClick(field->textEdit(), Qt::Key_Return);
    QTest::keyClicks(field->textEdit(), QStringLiteral("second"));
    EXPECT_EQ(field->text(), QStringLiteral("first\nsecond"));
    const int two = field->sizeHint().height();
    EXPECT_GT(two, single->sizeHint().height());

    field->setText(QStringLiteral("1\n2\n3"));
    const int three = field->sizeHint().height();
    EXPECT_GT(three, two);
    field->setText(QStringLiteral("1\n2\n3\n4\n5"));
    EXPECT_EQ(field->sizeHint().height(), three) << "past the maximum it scrolls";
    // Clearing must shrink the hint again; growth is not kept.
    field->setText(QString());
    EXPECT_EQ(field->sizeHint().height(), single->sizeHint().height());
}

}  // namespace
}  // namespace corvanta::widgets
