// The A/D Cyclic panel's monitor in the window: the list, the buttons, Stop, the error texts,
// and what the rest of the window may do while it runs.
#include "CyclicMonitor.h"

#include "AnchorPanel.h"
#include "BlurbUnit.h"
#include "MainUnit.h"
#include "Memo.h"
#include "station/NumberFormats.h"
#include "testsupport/FakeKorvexDrv.h"
#include "testsupport/GuiTestHelpers.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

class CyclicMonitor : public testing::Test {
protected:
    void SetUp() override
    {
        DecimalSeparator = QLatin1Char('.');
        Form = std::make_unique<TMainForm>(Fake.Drv());
        Form->Station()->Board().DeviceHandle = TFakeKorvexDrv::Handle;
        Form->Station()->Board().ChannelCount = 64;
        // A board whose channel i reads i / 10 V, until a reset stops its acquisition.
        Fake.On.ADC_AcquireBegin = [this](KorvexHandle, uint32_t) {
            Acquiring = true;
            return 0u;
        };
        Fake.On.ADC_Reset = [this](KorvexHandle) {
            Acquiring = false;
            return 0u;
        };
        Fake.On.ADC_AcquireGetDataV = [this](KorvexHandle h, uint32_t* count, double* readings, uint32_t, uint32_t) {
            if (!h)
                return 1u;
            if (!Acquiring)
                return 6u;
            for (uint32_t i = 0; i < *count; ++i)
                readings[i] = i / 10.0;
            ++Passes;
            if (OnPass)
                OnPass(Passes);
            return 0u;
        };
    }

    QListWidget* List() const { return Controls(*Form).CyclicList; }
    QStringList Items() const
    {
        QStringList items;
        for (int i = 0; i < List()->count(); ++i)
            items << List()->item(i)->text();
        return items;
    }
    // The width the list's own delegate gives a line of the list for its whole text.
    int WholeWidth(int row) const
    {
        QStyleOptionViewItem option;
        option.initFrom(List());
        option.font = List()->font();
        return List()->itemDelegate()->sizeHint(option, List()->model()->index(row, 0)).width();
    }
    // Every line has a cell that holds its whole text, lines run sixteen down a column in channel
    // order, and every cell comes into view, whole, when scrolled to.
    void ExpectEveryLineWholeInChannelOrder() const
    {
        const QRect first = List()->visualItemRect(List()->item(0));
        for (int i = 0; i < List()->count(); ++i) {
            SCOPED_TRACE(List()->item(i)->text().toStdString());
            const QRect cell = List()->visualItemRect(List()->item(i));
            EXPECT_GE(cell.width(), WholeWidth(i));
            EXPECT_EQ(cell.topLeft(), first.topLeft() + QPoint(i / 16 * cell.width(), i % 16 * 13));
            List()->scrollToItem(List()->item(i));
            EXPECT_TRUE(List()->viewport()->rect().contains(List()->visualItemRect(List()->item(i))));
            List()->scrollToItem(List()->item(0));
        }
    }
    // Stop is clicked in the given pass, as the operator would while the loop runs.
    void StopInPass(int pass)
    {
        OnPass = [this, pass](int n) {
            if (n == pass)
                Controls(*Form).CyclicStopButton->click();
        };
    }

    TFakeKorvexDrv Fake;
    std::unique_ptr<TMainForm> Form;
    bool Acquiring = false;
    int Passes = 0;
    std::function<void(int pass)> OnPass;
};

TEST_F(CyclicMonitor, ShowsEveryChannelInColumnsOfThirteenPixelLines)
{
    struct TCase {
        int32_t Channels;
        int Columns;
        const char* Last;
        bool Shared; // the columns share the list's width (at the window's designed width)
    };
    const TCase cases[] = {{16, 2, "F: +1.50", true}, {64, 5, "3F: +6.30", true}, {128, 9, "7F: +12.70", false}};
    Form->show();
    const int designedHeight = List()->height();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Channels);
        Form->Station()->Board().ChannelCount = c.Channels;
        Passes = 0;
        StopInPass(2);
        Controls(*Form).CyclicGoButton->click();
        EXPECT_EQ(Passes, 2);
        const QStringList items = Items();
        ASSERT_EQ(items.size(), c.Channels);
        EXPECT_EQ(items.first(), QStringLiteral("0: ±0.00"));
        EXPECT_EQ(items[31 % c.Channels], c.Channels > 31 ? QStringLiteral("1F: +3.10") : QStringLiteral("F: +1.50"));
        EXPECT_EQ(items.last(), QString::fromUtf8(c.Last));
        if (c.Shared) {
            EXPECT_EQ(List()->gridSize(), QSize(List()->viewport()->width() / c.Columns, 13));
            EXPECT_EQ(List()->height(), designedHeight);
            EXPECT_FALSE(List()->horizontalScrollBar()->isVisible());
        } else {
            // Nine columns of whole readings do not fit: the list scrolls sideways.
            EXPECT_TRUE(List()->horizontalScrollBar()->isVisible());
        }
        ExpectEveryLineWholeInChannelOrder();
        // Sixteen lines run down each column: channels 0-F in the first, 10-1F in the next.
        const QRect first = List()->visualItemRect(List()->item(0));
        const QRect fifteenth = List()->visualItemRect(List()->item(15));
        EXPECT_EQ(fifteenth.topLeft(), first.topLeft() + QPoint(0, 15 * 13));
        if (c.Channels > 16) {
            const QRect sixteenth = List()->visualItemRect(List()->item(16));
            EXPECT_EQ(sixteenth.topLeft(), first.topLeft() + QPoint(List()->gridSize().width(), 0));
        }
    }
    EXPECT_EQ(Fake.CallsOf("ADC_SetChScan").back(), "ADC_SetChScan(h, 0, 127)");
}

TEST_F(CyclicMonitor, StopLetsThePassFinishAndReturnsToIdle)
{
    Form->show();
    bool stopEnabledWhileRunning = false;
    bool goDisabledWhileRunning = false;
    OnPass = [&](int n) {
        stopEnabledWhileRunning = Controls(*Form).CyclicStopButton->isEnabled();
        goDisabledWhileRunning = !Controls(*Form).CyclicGoButton->isEnabled();
        if (n == 3)
            Controls(*Form).CyclicStopButton->click();
    };
    Controls(*Form).CyclicGoButton->click();
    EXPECT_EQ(Passes, 3);
    EXPECT_TRUE(stopEnabledWhileRunning);
    EXPECT_TRUE(goDisabledWhileRunning);
    EXPECT_EQ(Items().size(), 64); // the last pass's readings stay shown
    EXPECT_TRUE(Controls(*Form).CyclicGoButton->isEnabled());
    EXPECT_FALSE(Controls(*Form).CyclicStopButton->isEnabled());
    EXPECT_EQ(Form->focusWidget(), Controls(*Form).CyclicGoButton);
    EXPECT_FALSE(Form->Monitor()->Running());
    // The acquisition is not ended through the library.
    EXPECT_EQ(Fake.Calls().back(), "ADC_AcquireGetDataV(h, ptr, ptr, 0, 0)");
}

TEST_F(CyclicMonitor, SetsTheConverterUpThenFetchesUntilStopped)
{
    StopInPass(1);
    Controls(*Form).CyclicGoButton->click();
    EXPECT_EQ(Fake.Calls(),
              (std::vector<std::string>{"ADC_SetRange(h, -1, 808575298)", "ADC_SetCalMode(h, 0)",
                                        "ADC_SetChScan(h, 0, 63)", "ADC_SetOversample(h, 0)", "ADC_SetRate(h, 10)",
                                        "ADC_AcquireBegin(h, 21)", "ADC_AcquireGetDataV(h, ptr, ptr, 0, 0)"}));
}

// A test owns the board while it runs: Go, reached however it is (the button is disabled then, but
// a shortcut or a queued click still arrives), never starts the monitor under it.
TEST_F(CyclicMonitor, GoWhileATestRunsIsRefused)
{
    // Should the monitor start after all, each run stops in its first pass rather than hang.
    OnPass = [this](int) { Controls(*Form).CyclicStopButton->click(); };
    Form->Station()->Procedure(2) = [this](TTestContext& ctx, const TBoard&) {
        BeginTest(ctx);
        Controls(*Form).CyclicGoButton->setEnabled(true);
        Controls(*Form).CyclicGoButton->click();
        Form->Monitor()->Go();
        EndTest(ctx);
    };
    Form->Panel(2).TestButton->setEnabled(true);
    Form->Panel(2).TestButton->click();
    EXPECT_EQ(Passes, 0);
    for (const std::string& call : Fake.Calls())
        EXPECT_NE(call.rfind("ADC_", 0), 0u) << call << ": the monitor touched the board";
    EXPECT_FALSE(Form->Monitor()->Running());
}

TEST_F(CyclicMonitor, LibraryErrorsReplaceTheWholeList)
{
    // The fetch fails in the third pass: its text replaces the readings of the second.
    const auto fetch = Fake.On.ADC_AcquireGetDataV;
    Fake.On.ADC_AcquireGetDataV = [this, fetch](KorvexHandle h, uint32_t* n, double* r, uint32_t a, uint32_t b) {
        return Passes == 2 ? 4294967295u : fetch(h, n, r, a, b);
    };
    Controls(*Form).CyclicGoButton->click();
    EXPECT_EQ(Passes, 2);
    EXPECT_EQ(Items(), QStringList{"ADC_AcquireGetDataV returned error 4294967295."});
    EXPECT_TRUE(Controls(*Form).CyclicGoButton->isEnabled());
    EXPECT_FALSE(Controls(*Form).CyclicStopButton->isEnabled());

    // The start fails: no pass at all.
    Passes = 0;
    Fake.On.ADC_AcquireBegin = nullptr;
    Fake.FailWith("ADC_AcquireBegin", 7);
    Controls(*Form).CyclicGoButton->click();
    EXPECT_EQ(Passes, 0);
    EXPECT_EQ(Items(), QStringList{"ADC_AcquireBegin returned error 7."});
    EXPECT_TRUE(Controls(*Form).CyclicGoButton->isEnabled());
    EXPECT_FALSE(Controls(*Form).CyclicStopButton->isEnabled());
}

// On 128 channels a column is narrower than an error text: the text that replaces the readings
// still shows whole.
TEST_F(CyclicMonitor, AnErrorTextAfterTheReadingsOfNineColumnsIsWhole)
{
    Form->Station()->Board().ChannelCount = 128;
    const auto fetch = Fake.On.ADC_AcquireGetDataV;
    Fake.On.ADC_AcquireGetDataV = [this, fetch](KorvexHandle h, uint32_t* n, double* r, uint32_t a, uint32_t b) {
        return Passes == 1 ? 4294967295u : fetch(h, n, r, a, b);
    };
    Form->show();
    Controls(*Form).CyclicGoButton->click();
    ASSERT_EQ(Items(), QStringList{"ADC_AcquireGetDataV returned error 4294967295."});
    ExpectEveryLineWholeInChannelOrder();
}

TEST_F(CyclicMonitor, GoDoesNothingWithoutABoardOrChannels)
{
    List()->addItem(QStringLiteral("from an earlier run"));
    Form->Station()->Board().DeviceHandle = nullptr;
    Controls(*Form).CyclicGoButton->click();
    EXPECT_TRUE(Fake.Calls().empty());
    EXPECT_EQ(Items(), QStringList{"from an earlier run"});
    EXPECT_FALSE(Controls(*Form).CyclicStopButton->isEnabled());

    // A profile that could not be read leaves no channel to scan: a line says so.
    Form->Station()->Board().DeviceHandle = TFakeKorvexDrv::Handle;
    Form->Station()->Board().ChannelCount = 0;
    Controls(*Form).CyclicGoButton->click();
    EXPECT_TRUE(Fake.Calls().empty());
    EXPECT_EQ(Items(), QStringList{"No input channels to show: the board's channel count is 0."});
    EXPECT_TRUE(Controls(*Form).CyclicGoButton->isEnabled());
}

// A test would change the converter under the monitor and cut it with a library error: while the
// monitor runs no test is offered (nor started by any other way), and the monitor runs on.
TEST_F(CyclicMonitor, WhileItRunsNoTestStartsAndItRunsOnUntilStopped)
{
    Form->show();
    bool anyTestOffered = true;
    bool testAllOffered = true;
    bool started = true;
    OnPass = [&](int n) {
        if (n != 2)
            return;
        anyTestOffered = false;
        for (const TTestData& entry : Form->Panels())
            anyTestOffered = anyTestOffered || entry.TestButton->isEnabled();
        testAllOffered = Controls(*Form).TestAllButton->isEnabled();
        started = Form->RunTest(3);
        Form->TestAllButtonClick();
        Controls(*Form).CyclicStopButton->click();
    };
    Controls(*Form).CyclicGoButton->click();
    EXPECT_FALSE(anyTestOffered);
    EXPECT_FALSE(testAllOffered);
    EXPECT_FALSE(started);
    EXPECT_EQ(Passes, 2);
    EXPECT_EQ(Items().size(), 64) << "the readings stay, no error line";
    EXPECT_TRUE(Fake.CallsOf("ADC_Reset").empty());
    for (size_t i = 0; i < Form->Station()->TestCount(); ++i)
        EXPECT_EQ(Form->Station()->Run().State(i), tsUntested);
    // Offered again once it stopped.
    EXPECT_TRUE(Controls(*Form).CyclicGoButton->isEnabled());
    EXPECT_TRUE(Controls(*Form).TestAllButton->isEnabled());
    for (const TTestData& entry : Form->Panels())
        EXPECT_TRUE(entry.TestButton->isEnabled());
}

TEST_F(CyclicMonitor, GoDoesNothingWhileATestRuns)
{
    Form->Station()->Procedure(3) = [this](TTestContext& ctx, const TBoard&) {
        BeginTest(ctx);
        Controls(*Form).CyclicGoButton->click(); // the operator, while the test processes events
        EndTest(ctx);
    };
    EXPECT_TRUE(Form->RunTest(3));
    EXPECT_TRUE(Fake.Calls().empty());
    EXPECT_TRUE(Controls(*Form).CyclicGoButton->isEnabled());
}

// A Disconnect handled inside the loop ends it before its next call: no call reaches the library
// with the closed handle, and the list says why it stopped instead of showing the gone board's
// readings. Also when the next board is connected before the loop sees it.
TEST_F(CyclicMonitor, DisconnectWhileItRunsEndsItBeforeItsNextCall)
{
    for (const bool reconnect : {false, true}) {
        SCOPED_TRACE(reconnect ? "and the next board connected" : "alone");
        Fake.ClearCalls();
        Passes = 0;
        OnPass = [&](int n) {
            if (n > 20) // a monitor that ran on would not end by itself
                Controls(*Form).CyclicStopButton->click();
            if (n != 2)
                return;
            Form->DisconnectButtonClick();
            if (reconnect)
                Form->ConnectButtonClick();
            Fake.ClearCalls();
        };
        Controls(*Form).CyclicGoButton->click();
        EXPECT_EQ(Passes, 2);
        EXPECT_EQ(Fake.CallsOf("ADC_AcquireGetDataV"), std::vector<std::string>{});
        EXPECT_EQ(Items(), QStringList{QString::fromLatin1(TCyclicMonitor::BoardGoneLine)});
        EXPECT_FALSE(Form->Monitor()->Running());
        EXPECT_TRUE(Controls(*Form).CyclicGoButton->isEnabled());
        Form->Station()->Board().DeviceHandle = TFakeKorvexDrv::Handle;
        Form->Station()->Board().ChannelCount = 64;
        Form->Station()->Board().ChannelCountUnreported = false;
    }
}

// A board that gave no channel count at its Connect keeps an earlier board's: the monitor shows
// the input tests' line, not channels the board may not have.
TEST_F(CyclicMonitor, ACountThisBoardDidNotReportIsRefusedWithTheTestsLine)
{
    Form->Station()->Board().ChannelCountUnreported = true;
    Form->Station()->Board().FeaturesUnread = true;
    StopInPass(5); // should it run
    Controls(*Form).CyclicGoButton->click();
    EXPECT_TRUE(Fake.Calls().empty());
    EXPECT_EQ(Items(), QStringList{ChannelCountUnreportedLine(Form->Station()->Board())});
    EXPECT_FALSE(Items().first().isEmpty());
    EXPECT_TRUE(Controls(*Form).CyclicGoButton->isEnabled());
}

TEST_F(CyclicMonitor, ClosingTheWindowWhileItRunsEndsTheProgram)
{
    Form->show();
    bool stillRunningAfterClose = false;
    OnPass = [&](int n) {
        if (n == 3)
            CloseAsTheOperatorDoes(Form.get());
        if (n > 3)
            stillRunningAfterClose = true;
        // A monitor that ignored the close would run on; this ends it rather than hang the test.
        if (n > 50)
            Controls(*Form).CyclicStopButton->click();
    };
    QTimer::singleShot(0, Form.get(), [this] { Controls(*Form).CyclicGoButton->click(); });
    // The program's own loop: it must return once the window is closed.
    QApplication::exec();
    EXPECT_TRUE(Form->Closing());
    EXPECT_FALSE(stillRunningAfterClose);
    EXPECT_FALSE(Form->Monitor()->Running());
    EXPECT_EQ(Passes, 3);
}

TEST_F(CyclicMonitor, ColumnsShareTheListsNewWidthAfterEveryResize)
{
    Form->show();
    StopInPass(1);
    Controls(*Form).CyclicGoButton->click();
    // Wider, then back: the columns follow each width, never the one before it.
    for (const int width : {691, 449, 691}) {
        SCOPED_TRACE(width);
        Form->resize(width, Form->height());
        ASSERT_TRUE(PumpUntil([this, width] { return Form->width() == width; }));
        QApplication::processEvents();
        EXPECT_EQ(List()->gridSize().width(), List()->viewport()->width() / 5)
            << "viewport " << List()->viewport()->width();
    }
}

// On 128 channels whole readings need more than the designed width: the columns keep a whole
// reading's width and the list scrolls sideways, its scroll bar below the sixteen lines of a
// column. A wide window shows every column at once again.
TEST_F(CyclicMonitor, ColumnsTooNarrowForWholeReadingsScrollSidewaysBelowSixteenLines)
{
    Form->Station()->Board().ChannelCount = 128;
    // Readings of the widest text: every channel reads -10 V.
    Fake.On.ADC_AcquireGetDataV = [this](KorvexHandle, uint32_t* count, double* readings, uint32_t, uint32_t) {
        for (uint32_t i = 0; i < *count; ++i)
            readings[i] = -10.0;
        Controls(*Form).CyclicStopButton->click();
        return 0u;
    };
    Form->show();
    const int designedWidth = Form->width();
    const int designedHeight = List()->height();
    Controls(*Form).CyclicDetailButton->click();
    const int margin = Controls(*Form).CyclicPanel->height() - List()->geometry().bottom() - 1;
    Controls(*Form).CyclicGoButton->click();
    ASSERT_EQ(Items().size(), 128);
    ASSERT_EQ(Items().last(), QStringLiteral("7F: -10.00"));
    // The window scrolled the grown panel into view: its scroll bar shows.
    const QWidget* window = Form->findChild<QScrollArea*>()->viewport();
    const QScrollBar* sideways = List()->horizontalScrollBar();
    EXPECT_TRUE(PumpUntil([&] {
        return sideways->mapTo(window, QPoint(0, sideways->height())).y() <= window->height();
    })) << "the list's scroll bar lies below the window's visible area";
    struct TCase {
        int Width;
        bool Scrolls;
    };
    for (const TCase c : {TCase{designedWidth, true}, TCase{1000, false}, TCase{designedWidth, true}}) {
        SCOPED_TRACE(c.Width);
        Form->resize(c.Width, Form->height());
        ASSERT_TRUE(PumpUntil([this, c] { return Form->width() == c.Width; }));
        QApplication::processEvents();
        EXPECT_EQ(List()->horizontalScrollBar()->isVisible(), c.Scrolls);
        EXPECT_GE(List()->viewport()->height(), 16 * 13) << "sixteen lines a column";
        if (!c.Scrolls) {
            EXPECT_EQ(List()->height(), designedHeight);
        }
        // The panel keeps its margin below a taller list.
        EXPECT_EQ(Controls(*Form).CyclicPanel->height() - List()->geometry().bottom() - 1, margin);
        ExpectEveryLineWholeInChannelOrder();
    }
    // Collapsed and expanded again, the panel holds the taller list as before.
    Controls(*Form).CyclicDetailButton->click();
    Controls(*Form).CyclicDetailButton->click();
    EXPECT_EQ(Controls(*Form).CyclicPanel->height() - List()->geometry().bottom() - 1, margin);
}

TEST_F(CyclicMonitor, ReadingsArePaintedWhileItRuns)
{
    Form->show();
    Controls(*Form).CyclicDetailButton->click();
    TDrawnItems drawn;
    List()->setItemDelegate(&drawn);
    ASSERT_TRUE(PumpUntil([this] { return List()->isVisible(); }));
    drawn.Drawn = 0;
    // The board answers at once; the window gets a few milliseconds a pass to paint, more than
    // any paint waits for. A list laid out too late for every paint never shows an item.
    OnPass = [&](int n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (drawn.Drawn > 0 || n == 500)
            Controls(*Form).CyclicStopButton->click();
    };
    Controls(*Form).CyclicGoButton->click();
    EXPECT_GT(drawn.Drawn, 0);
    EXPECT_LT(Passes, 500);
    List()->setItemDelegate(nullptr);
}

TEST_F(CyclicMonitor, GoAndStopTakeTheFocusFromAnotherWindowOfTheStation)
{
    // After a Connect the notes window is the active one.
    TBlurbForm notes;
    Form->show();
    notes.show();
    notes.activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == &notes; }));
    QWidget* focusWhileRunning = nullptr;
    OnPass = [&](int n) {
        focusWhileRunning = QApplication::focusWidget();
        if (n == 2) {
            // The operator goes back to the notes before pressing Stop.
            notes.activateWindow();
            PumpUntil([&] { return QApplication::activeWindow() == &notes; });
            Controls(*Form).CyclicStopButton->click();
        }
    };
    Controls(*Form).CyclicGoButton->click();
    EXPECT_EQ(focusWhileRunning, Controls(*Form).CyclicStopButton);
    EXPECT_TRUE(PumpUntil([this] { return QApplication::focusWidget() == Controls(*Form).CyclicGoButton; }));
    notes.hide();
}

} // namespace
