/*
 * Checks the notes text and the window that shows it, from raw bytes up to behaviour on screen.
 * The text tests split BlurbText at CR LF and compare line count, tabs, signs and headings. The
 * window tests build a TBlurbForm and look at its memo, at hiding and showing, and at program
 * exit. Two more feed plain numbers to the placement functions, so the frame arithmetic is tested
 * apart from any window manager.
 */
#include "app/BlurbUnit.h"

#include "testsupport/GuiTestHelpers.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStringList>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Splitting on the pair alone keeps empty lines as empty strings, so an index here is the line's
// position in the text, counted from zero.
QStringList NotesLines()
{
    return QString::fromUtf8(BlurbText).split(CrLf);
}

TEST(BlurbTextTest, LinesAreJoinedByCrLfWithNoBreakAfterTheLast)
{
    const QString text = QString::fromUtf8(BlurbText);
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')));
    // No bare CR or LF anywhere: every break is a pair.
    QString withoutPairs = text;
    withoutPairs.remove(CrLf);
    EXPECT_FALSE(withoutPairs.contains(QLatin1Char('\r')));
    EXPECT_FALSE(withoutPairs.contains(QLatin1Char('\n')));

    const QStringList lines = NotesLines();
    ASSERT_EQ(lines.size(), 66);
    EXPECT_EQ(lines.first(), QStringLiteral("Production Test Differences are as follows:"));
    EXPECT_EQ(lines.last(),
              QStringLiteral("1) Same as A/D SE Unipolar, but in a different mode and with a single target voltage."));
    // Every byte counted: a lost tab, space or line break changes the length.
    EXPECT_EQ(std::strlen(BlurbText), 2594u);
}

TEST(BlurbTextTest, TabsAndTheTrailingSpaceSurvive)
{
    const QStringList lines = NotesLines();
    // Stops the test on a wrong count, since the cases below index straight into the list, up to
    // 36.
    ASSERT_EQ(lines.size(), 66);
    const std::pair<int, const char*> cases[] = {
        {6, "\t\t  Brannic 32-based mux: 16 voltages created; applies to channels "},
        {7, "\t\t  0-15, 16-31, ..., up to 112-127"},
        {8, "\t\t  Brannic 64M-based mux: 4 voltages created;  applies to channels"},
        {9, "\t\t  0-3, 4-7, 8-11, ..., 60-63.  Note that channel 0 has the third"},
        {10,
         "                  voltage in the ladder applied so that it can generate a \t\t  \t\t  non-zero "
         "differential voltage.  This is because its differential \t\t\t  pair channel is channel 32."},
        {13, "\t\t\t\t Brannic 32-based mux: Not Applicable"},
        {28, "\t"},
        {36, "\t"},
    };
    for (const auto& [index, expected] : cases)
        EXPECT_EQ(lines[index], QString::fromUtf8(expected)) << "line " << index + 1;

    // Counted over the whole text, so a stray tab or trailing space on a line not listed above is
    // noticed too. The seven tab lines are indexes 6 to 9, 13, 28 and 36; index 10 starts with
    // spaces. The one trailing space ends index 6.
    int tabLines = 0;
    int spaceEndings = 0;
    for (const QString& line : lines) {
        tabLines += line.startsWith(QLatin1Char('\t')) ? 1 : 0;
        spaceEndings += line.endsWith(QLatin1Char(' ')) ? 1 : 0;
    }
    EXPECT_EQ(tabLines, 7);
    EXPECT_EQ(spaceEndings, 1);
}

TEST(BlurbTextTest, PlusMinusSignsSurvive)
{
    const QString text = QString::fromUtf8(BlurbText);
    // Counted after decoding: the sign is two bytes in UTF-8, and a lone Latin-1 byte would decode
    // to a replacement character and be missing from the count.
    EXPECT_EQ(text.count(QChar(0x00B1)), 3);
    EXPECT_TRUE(text.contains(QString::fromUtf8("AGND is within \u00B1.00595V of .0114V, and AREF is within "
                                                "\u00B1.0299V of 9.9V.")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("within \u00B1.5V of a predefined ramp.")));
}

TEST(BlurbTextTest, SectionsAreInOrderEachUnderlined)
{
    const QStringList lines = NotesLines();
    const char* const headings[]
        = {"DIO Loopback",    "A/D Clocks",     "Calibration Voltages",    "Address/Data Lines",
           "A/D SE Unipolar", "A/D SE Bipolar", "A/D Differential Bipolar"};
    // Each search starts past the previous heading and its underline, so a section that comes too
    // early is not found: indexOf then gives -1, which is below from and stops the test.
    qsizetype from = 0;
    for (const char* heading : headings) {
        const qsizetype at = lines.indexOf(QString::fromLatin1(heading), from);
        ASSERT_GE(at, from) << heading << " missing or out of order";
        ASSERT_LT(at + 1, lines.size());
        const QString underline = lines[at + 1];
        EXPECT_GE(underline.size(), qsizetype(std::strlen(heading))) << heading;
        EXPECT_EQ(underline, QString(underline.size(), QLatin1Char('='))) << heading;
        from = at + 2;
    }
}

TEST(BlurbFormTest, WindowHoldsOneEditableWrappingMemo)
{
    TBlurbForm form;
    EXPECT_EQ(form.objectName(), QStringLiteral("BlurbForm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("BlurbForm"));
    EXPECT_TRUE(form.isWindow());
    // No frame exists before the first show, so the outer size is simply what the constructor set
    // through resize(OuterSize).
    EXPECT_EQ(form.frameGeometry().size(), QSize(393, 540));
    EXPECT_EQ(form.font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(form.font().pixelSize(), 11);

    ASSERT_NE(form.MainMemo, nullptr);
    EXPECT_EQ(form.MainMemo->objectName(), QStringLiteral("MainMemo"));
    EXPECT_EQ(form.findChildren<QPlainTextEdit*>().size(), 1);
    EXPECT_FALSE(form.MainMemo->isReadOnly());
    EXPECT_EQ(form.MainMemo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(form.MainMemo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    form.show();
    EXPECT_EQ(form.MainMemo->geometry(), form.rect()) << "the memo fills the window";
    form.hide();
}

TEST(BlurbFormTest, FormCreateShowsTheNotesLineByLine)
{
    TBlurbForm form;
    form.FormCreate();
    EXPECT_FALSE(form.isVisible()) << "created hidden";

    const QStringList lines = NotesLines();
    const QTextDocument* document = form.MainMemo->document();
    // The counts must agree first, because the loop uses each block's position as an index into
    // lines.
    ASSERT_EQ(document->blockCount(), lines.size());
    int index = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next(), ++index)
        EXPECT_EQ(block.text(), lines[index]) << "line " << index + 1;
}

TEST(BlurbFormTest, OperatorEditsLastWhileTheWindowIsHiddenAndShown)
{
    TBlurbForm form;
    form.FormCreate();
    // Stands in for typing. The text lasts because showEvent only places the frame, while
    // FormCreate, which fills the memo, is not called again.
    form.MainMemo->setPlainText(QStringLiteral("my notes"));
    form.show();
    form.hide();
    form.show();
    EXPECT_EQ(form.MainMemo->toPlainText(), QStringLiteral("my notes"));
    form.hide();
}

TEST(BlurbFormTest, OpenNotesWindowDoesNotKeepTheProgramAliveWhenTheMainWindowCloses)
{
    QWidget mainWindow;
    mainWindow.show();
    // Qt ends the event loop when the last visible window with WA_QuitOnClose is closed. The form
    // turns that attribute off, so closing mainWindow is enough although the form is still shown.
    TBlurbForm form;
    form.FormCreate();
    form.show();

    // Should the program not end, this ends the loop after a generous while and fails.
    bool stillRunning = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        stillRunning = true;
        QCoreApplication::exit(1);
    });
    watchdog.start(30000);
    // Queued so that the close happens inside exec(); a quit asked for before the loop runs would
    // have no effect.
    QTimer::singleShot(0, &mainWindow, &QWidget::close);
    QCoreApplication::exec();
    EXPECT_FALSE(stillRunning) << "the notes window kept the program running";
    form.hide();
}

TEST(BlurbFormTest, WindowPositionIsAgainstTheRightEdgeAndCentredVertically)
{
    struct TCase {
        QSize Screen;
        QSize Window;
        QPoint Expected;
    };
    // For 1920x1080, x is 1920 - 393 = 1527 and y is (1080 - 540) / 2 = 270. A screen lower than
    // the window gives a negative y, so the top edge lies above the screen.
    const TCase cases[] = {
        {{1920, 1080}, {393, 540}, {1527, 270}},
        {{1366, 768}, {393, 540}, {973, 114}},
        {{1280, 1023}, {393, 540}, {887, 241}}, // 241.5 truncated
        {{800, 501}, {393, 540}, {407, -19}},   // -19.5 truncated toward zero
    };
    for (const TCase& c : cases)
        EXPECT_EQ(BlurbWindowPosition(c.Screen, c.Window), c.Expected) << c.Screen.width() << "x" << c.Screen.height();
}

TEST(BlurbFormTest, ClientGeometryLeavesRoomForTheFrame)
{
    struct TCase {
        QRect Screen;
        QSize Margins;  // frame size less inside size
        QPoint Offset;  // inside's top-left within the frame
        QRect Expected; // inside geometry
    };
    // In the second case the frame's corner is (1527, 270), the offset (8, 31) moves the inside to
    // (1535, 301), and the margins leave 393 - 16 = 377 by 540 - 39 = 501. The third screen starts
    // at x 1920, which shows that the screen's own origin is added.
    const TCase cases[] = {
        {{0, 0, 1920, 1080}, {0, 0}, {0, 0}, {1527, 270, 393, 540}},
        {{0, 0, 1920, 1080}, {16, 39}, {8, 31}, {1535, 301, 377, 501}},
        {{1920, 0, 1366, 768}, {2, 24}, {1, 23}, {1920 + 974, 137, 391, 516}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(BlurbClientGeometry(c.Screen, c.Margins, c.Offset), c.Expected)
            << c.Margins.width() << "x" << c.Margins.height();
}

TEST(BlurbFormTest, ShownWindowHasItsOuterSizeAgainstTheRightEdgeAndKeepsAPlaceTheOperatorChose)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->geometry();
    TBlurbForm form;
    form.FormCreate();
    form.show();
    PumpUntil([] { return false; }, std::chrono::milliseconds(50)); // let the platform frame it
    const QRect frame = form.frameGeometry();
    EXPECT_EQ(frame.size(), QSize(393, 540));
    EXPECT_EQ(frame.topLeft(), area.topLeft() + BlurbWindowPosition(area.size(), QSize(393, 540)));

    // A spot away from the default corner, so a second placement would be noticed. For a window,
    // move() sets the frame's corner, hence the comparison with frameGeometry() below.
    const QPoint chosen = frame.topLeft() - QPoint(300, 100);
    form.move(chosen);
    form.hide();
    form.show();
    PumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(form.frameGeometry().topLeft(), chosen);
    form.hide();
}

} // namespace
