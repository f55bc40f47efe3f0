/*
 * Checks the font size arithmetic and the child lookups on real Qt objects. The font tests work on
 * given heights and faces, except the one that asks the platform and compares two ways of reaching
 * its answer. The lookup tests share a fixture whose panel is built anew for each test; the order
 * in which its children are made decides which one a lookup must return.
 */
#include "app/TheseUtils.h"

#include "testsupport/QStringPrinter.h"

#include <QCommandLinkButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// --- System font ----------------------------------------------------------------------------

TEST(SystemFontTest, SizeFromMessageFontHeightRoundsHalvesToEven)
{
    // The three halves pin the rounding down: 10.5 and 4.5 go down to 10 and 4 while 7.5 goes up
    // to 8, so neither rounding halves up nor cutting off would pass.
    const std::array<std::pair<int, int>, 7> cases = {{
        {-12, 9},
        {-13, 10}, // 9.75
        {-14, 10}, // 10.5, halves to even
        {-10, 8},  // 7.5, halves to even
        {-6, 4},   // 4.5, halves to even
        {-11, 8},  // 8.25
        {-16, 12},
    }};
    for (const auto& [height, size] : cases)
        EXPECT_EQ(SystemFontSize(height), size) << "height " << height;
}

TEST(SystemFontTest, MessageFontGivesFaceAndPixelSize)
{
    QFont font(QStringLiteral("Courier"), 20);
    // The height -13 gives 9.75 and so 10; nothing of the font's own 20 points may remain.
    ApplyMessageFont(font, TMessageFont{QStringLiteral("Segoe UI"), -13});
    EXPECT_EQ(font.family(), QStringLiteral("Segoe UI"));
    EXPECT_EQ(font.pixelSize(), 10);
}

TEST(SystemFontTest, FaceNameIsCutAtThirtyTwoCharacters)
{
    QFont font;
    const QString longFace = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn"); // 40
    ApplyMessageFont(font, TMessageFont{longFace, -12});
    // family() returns the name as it was set, so no such face need be installed.
    EXPECT_EQ(font.family(), longFace.left(32));
    EXPECT_EQ(font.pixelSize(), 9);
}

TEST(SystemFontTest, WithoutMessageFontTahomaKeepsTheCurrentSize)
{
    // A size given in points: pointSize() is 8 and is taken over as 8 pixels, with no conversion
    // by screen resolution.
    QFont pointFont(QStringLiteral("Courier"), 8);
    ApplyMessageFont(pointFont, std::nullopt);
    EXPECT_EQ(pointFont.family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(pointFont.pixelSize(), 8);

    // A font that has been through UseSystemFont holds its size in pixels.
    QFont pixelFont;
    // After setPixelSize pointSize() returns -1, which sends ApplyMessageFont to pixelSize()
    // instead.
    pixelFont.setPixelSize(11);
    ApplyMessageFont(pixelFont, std::nullopt);
    EXPECT_EQ(pixelFont.family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(pixelFont.pixelSize(), 11);
}

TEST(SystemFontTest, UseSystemFontTakesThePlatformsGeneralFont)
{
    // Needs a running GUI application, without which the result is empty and the test stops at the
    // next line. The expected values come from the same call UseSystemFont makes, so they hold for
    // whatever font the platform reports.
    const std::optional<TMessageFont> message = SystemMessageFont();
    ASSERT_TRUE(message.has_value()) << "the platform reports a general font";
    EXPECT_FALSE(message->Face.isEmpty());
    EXPECT_LT(message->Height, 0) << "a character height in pixels is negative";

    QFont font(QStringLiteral("Courier"), 30);
    UseSystemFont(font);
    EXPECT_EQ(font.family(), message->Face);
    EXPECT_EQ(font.pixelSize(), SystemFontSize(message->Height));
}

// --- Child lookups --------------------------------------------------------------------------

// A panel shaped like a test panel, with the traps the lookups must step over.
class ChildLookupTest : public testing::Test {
protected:
    ChildLookupTest()
    {
        // children() keeps the order of creation, so the traps are made before the child they
        // could be mistaken for: DerivedButton before DIOPullupGoButton, InnerResultLabel and
        // ObjectResultLabel before DIOPullupResultLabel.
        Add(new QLabel(&FPanel), "Label2");
        Add(new QCommandLinkButton(&FPanel), "DerivedButton"); // derives from QPushButton
        Add(new QLabel(&FPanel), "DIOPullupTitleLabel");
        Add(new QLabel(&FPanel), "OtherTITLELABEL");
        Add(new QPushButton(&FPanel), "DIOPullupGoButton");
        QWidget* inner = Add(new QWidget(&FPanel), "Inner");
        Add(new QLabel(inner), "InnerResultLabel");                                 // a grandchild
        Add(new QPlainTextEdit(inner), "InnerMemo");                                // a grandchild
        (new QObject(&FPanel))->setObjectName(QStringLiteral("ObjectResultLabel")); // not a widget
        Add(new QLabel(&FPanel), "DIOPullupResultLabel");
    }

    // Returns the widget it was given, so that Inner can be named and then serve as the parent of
    // the grandchildren.
    template <typename T> T* Add(T* widget, const char* name)
    {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    }

    // Gives a null result a text of its own, so that the tables can expect "(none)" like any other
    // name.
    QString NameOf(const QWidget* widget) const { return widget ? widget->objectName() : QStringLiteral("(none)"); }

    // Owns the children made with new, those of Inner through Inner, and deletes them with itself.
    QWidget FPanel;
};

TEST_F(ChildLookupTest, ByNameSuffixFindsTheFirstDirectWidgetChild)
{
    // Two children end in "TitleLabel" once case is ignored; the one made first must win.
    const std::pair<const char*, const char*> cases[] = {
        {"TitleLabel", "DIOPullupTitleLabel"},
        {"titlelabel", "DIOPullupTitleLabel"},
        {"GOBUTTON", "DIOPullupGoButton"},
        // Skips the grandchild and the child that is not a widget.
        {"ResultLabel", "DIOPullupResultLabel"},
        {"Label2", "Label2"},
        // Longer than "Label2": that name can never match.
        {"XLabel2", "(none)"},
        {"Missing", "(none)"},
    };
    for (const auto& [suffix, expected] : cases)
        EXPECT_EQ(NameOf(FindChildByNameSuffix(&FPanel, QString::fromLatin1(suffix))), QString::fromLatin1(expected))
            << "suffix " << suffix;
}

TEST_F(ChildLookupTest, OfClassFindsExactlyThatClassAmongDirectChildren)
{
    // QAbstractButton is a base of both buttons, yet no child is exactly that class, so it finds
    // nothing.
    const std::pair<const QMetaObject*, const char*> cases[] = {
        // The derived button comes first and must not count.
        {&QPushButton::staticMetaObject, "DIOPullupGoButton"},
        {&QCommandLinkButton::staticMetaObject, "DerivedButton"},
        {&QLabel::staticMetaObject, "Label2"},
        {&QWidget::staticMetaObject, "Inner"},
        {&QAbstractButton::staticMetaObject, "(none)"},
        // Only a grandchild is a memo.
        {&QPlainTextEdit::staticMetaObject, "(none)"},
    };
    for (const auto& [cls, expected] : cases)
        EXPECT_EQ(NameOf(FindChildOfClass(&FPanel, *cls)), QString::fromLatin1(expected)) << cls->className();
}

TEST_F(ChildLookupTest, NullParentFindsNothing)
{
    // Both lookups must return before they ask the parent for its children.
    EXPECT_EQ(FindChildByNameSuffix(nullptr, QStringLiteral("Label2")), nullptr);
    EXPECT_EQ(FindChildOfClass(nullptr, QLabel::staticMetaObject), nullptr);
}

} // namespace
