// What a person sees: the station's real windows on a real X display (scripts/run-screen-tests
// starts one, with a window manager, at 1920 x 1080) and the pixels the X server holds, read back
// from its root window. The offscreen suites read the widgets' models; these read the screen.
#include "app/PanelTable.h"
#include "testsupport/StationOperator.h"

#include "app/BarcodeUnit.h"
#include "app/BlurbUnit.h"
#include "app/MainUnit.h"
#include "app/Station.h"
#include "discovery/DetectUnit.h"
#include "station/NumberFormats.h"
#include "testsupport/GuiTestHelpers.h"
#include "testsupport/SimBoardFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

namespace {

using namespace std::chrono_literals;

// What the X server shows in a rectangle of the screen (global coordinates).
QImage OnScreen(const QRect& rect)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage();
}

QRect GlobalRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Pixels dark enough to be text on the list's white.
int DarkPixels(const QImage& image, const QRect& area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

// How far two images of one size differ: the mean of the channels' absolute differences.
double MeanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size() || x.isNull())
        return 255;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

// The simulated board, whose readings move by 10 mV every scan: the simulator's noise is far
// below the hundredths the list shows, and a list that stands still cannot show it is painted.
TKorvexDrv MovingReadings;
uint32_t Scans = 0;

uint32_t MovingScan(KorvexHandle handle, uint32_t* count, double* readings, uint32_t r1, uint32_t r2)
{
    const uint32_t status = TSimBoardFixture::Drv().ADC_AcquireGetDataV(handle, count, readings, r1, r2);
    ++Scans;
    for (uint32_t i = 0; status == 0 && i < *count; ++i)
        readings[i] += 0.01 * (Scans % 100);
    return status;
}

const TKorvexDrv& MovingReadingsDrv()
{
    MovingReadings = TSimBoardFixture::Drv();
    MovingReadings.ADC_AcquireGetDataV = &MovingScan;
    return MovingReadings;
}

// Waits, keeping the windows live, so that the window manager and the X server catch up.
void Settle(std::chrono::milliseconds time = 300ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    PumpUntil([&] { return elapsed.elapsed() >= time.count(); }, time + 1s);
}

class Screen : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qputenv("KORVEXSIM_SCAN_DELAY_MS", "0");
        DecimalSeparator = QLatin1Char('.');
    }

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs a real X display (scripts/run-screen-tests)";
        Windows = std::make_unique<TStationWindows>(CreateStationWindows(MovingReadingsDrv()));
        Form = Windows->MainForm.get();
        Form->show();
        ASSERT_TRUE(PumpUntil([this] { return Form->windowHandle() && Form->windowHandle()->isExposed(); }));
    }

    void TearDown() override
    {
        if (Form && Form->Station()->Board().DeviceHandle)
            Controls(*Form).DisconnectButton->click();
        if (Windows && Windows->BlurbForm)
            Windows->BlurbForm->hide();
        Windows.reset();
    }

    testing::AssertionResult Connect(const QString& host)
    {
        QComboBox* combo = Controls(*Form).HostCombo;
        if (!PumpUntil([combo] { return combo->count() >= 4; }, 20s))
            return testing::AssertionFailure() << "the scan listed " << combo->count() << " hosts";
        combo->setEditText(host);
        Controls(*Form).ConnectButton->click();
        if (!Form->Station()->Board().DeviceHandle)
            return testing::AssertionFailure() << "not connected to " << host.toStdString();
        // The notes window comes up beside the main window; the technician looks at the station.
        Form->activateWindow();
        Form->raise();
        Settle();
        return testing::AssertionSuccess();
    }

    // The monitor's list as the screen shows it.
    QImage ListOnScreen() const { return OnScreen(GlobalRect(Controls(*Form).CyclicList->viewport())); }

    std::unique_ptr<TStationWindows> Windows;
    TMainForm* Form = nullptr;
};

// Which of PASS's green or FAIL's red a result label shows on screen: read at its left edge,
// clear of the text, whose anti-aliased strokes no font draws alike.
QString Colour(const QImage& label)
{
    const QRgb edge = label.pixel(2, label.height() / 2);
    if (qGreen(edge) > qRed(edge) + 60)
        return QStringLiteral("green");
    if (qRed(edge) > qGreen(edge) + 60)
        return QStringLiteral("red");
    return QStringLiteral("neither");
}

// The same for a panel's label, scrolled into view first.
QString ColourOnScreen(TMainForm* form, QLabel* label)
{
    form->findChild<QScrollArea*>()->ensureWidgetVisible(label, 0, 0);
    Settle(150ms);
    return Colour(OnScreen(GlobalRect(label)));
}

TEST_F(Screen, TheMonitorShowsReadingsWithinHalfASecondAndKeepsChanging)
{
    ASSERT_TRUE(Connect(QStringLiteral("sim-128")));
    Controls(*Form).CyclicDetailButton->click();
    Settle();
    const QImage before = ListOnScreen();
    ASSERT_EQ(DarkPixels(before, before.rect()), 0) << "the list is not empty before Go";

    // Looked at every 100 ms while the monitor runs (the timer fires inside its loop).
    struct TLook {
        qint64 Ms;
        int Dark;
        QImage Image;
    };
    std::vector<TLook> looks;
    QElapsedTimer sinceGo;
    QTimer look;
    look.setInterval(100);
    QObject::connect(&look, &QTimer::timeout, [&] {
        const QImage image = ListOnScreen();
        looks.push_back({sinceGo.elapsed(), DarkPixels(image, image.rect()), image});
        if (sinceGo.elapsed() >= 2000)
            Controls(*Form).CyclicStopButton->click();
    });
    QTimer::singleShot(0, Form, [&] {
        sinceGo.start();
        look.start();
        Controls(*Form).CyclicGoButton->click(); // returns once stopped
        look.stop();
    });
    ASSERT_TRUE(PumpUntil([&] { return !looks.empty() && !look.isActive(); }, 10s));

    ASSERT_GE(looks.size(), 10u);
    qint64 firstText = -1;
    for (const TLook& l : looks)
        if (firstText < 0 && l.Dark > 500) // a few lines of text at least
            firstText = l.Ms;
    EXPECT_GE(firstText, 0) << "no readings on screen while the monitor ran";
    EXPECT_LE(firstText, 500);
    // The readings move every scan (ten a second): so does the picture.
    int changes = 0;
    for (size_t i = 1; i < looks.size(); ++i)
        changes += looks[i].Ms > firstText && looks[i].Image != looks[i - 1].Image;
    EXPECT_GE(changes, 3) << "the list stood still";
}

TEST_F(Screen, AfterAResizeTheLastColumnIsWholeOnScreen)
{
    // 64 channels: five columns, wide enough at every width the window opens with for a whole
    // reading in each.
    ASSERT_TRUE(Connect(QStringLiteral("sim-64")));
    Controls(*Form).CyclicDetailButton->click();
    QTimer::singleShot(300, Form, [this] { Controls(*Form).CyclicStopButton->click(); });
    Controls(*Form).CyclicGoButton->click();
    ASSERT_EQ(Controls(*Form).CyclicList->count(), 64);

    QListWidget* list = Controls(*Form).CyclicList;
    const QFontMetrics metrics(list->font());
    const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
    // Wider, then back to the width it opened with.
    for (const int width : {Form->width() + 242, Form->width()}) {
        SCOPED_TRACE(width);
        Form->resize(width, Form->height());
        Settle();
        // The widest reading of the last column of lines (channels 30-3F) ends inside the list,
        // and its last character is on screen.
        int widest = 0;
        for (int i = 0x30; i < 0x40; ++i)
            widest = std::max(widest, metrics.horizontalAdvance(list->item(i)->text()));
        const QRect cell = list->visualItemRect(list->item(0x3F));
        const int textEnd = cell.left() + widest;
        EXPECT_LE(textEnd, list->viewport()->width()) << "the text runs past the list's edge";
        const QImage shown = ListOnScreen();
        const QRect lastCharacters(textEnd - digit - 2, 0, digit + 4, 16 * list->gridSize().height());
        EXPECT_GT(DarkPixels(shown, lastCharacters.intersected(shown.rect())), 0)
            << "no text where the last column's readings end";
    }
}

// Lines from..to-1 of the list as the screen shows them now: each cell lies inside the list, and
// the ink in it, from the first character to the last, spans the line's whole text.
void ExpectWholeLinesOnScreen(const QListWidget* list, int from, int to)
{
    const QImage shown = OnScreen(GlobalRect(list->viewport()));
    const QFontMetrics metrics(list->font());
    // The glyphs' side bearings: the ink of a whole text is a little narrower than its advance.
    const int slack = metrics.horizontalAdvance(QLatin1Char('0')) / 2 + 1;
    for (int i = from; i < to; ++i) {
        const QString text = list->item(i)->text();
        SCOPED_TRACE(text.toStdString());
        const QRect cell = list->visualItemRect(list->item(i));
        if (!shown.rect().contains(cell)) {
            ADD_FAILURE() << "not in view: cell at " << cell.x() << ", " << cell.width() << " wide, in "
                          << shown.width();
            continue;
        }
        int left = cell.right() + 1;
        int right = cell.left() - 1;
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (DarkPixels(shown, QRect(x, cell.top(), 1, cell.height())) > 0) {
                left = std::min(left, x);
                right = x;
            }
        EXPECT_GE(right - left + 1, metrics.horizontalAdvance(text) - slack) << "the line is cut on screen";
    }
}

// 128 channels at the width the window opens with: nine columns of whole readings do not fit, so
// the list scrolls sideways, sixteen lines a column. Scrolled to each column in turn, as the
// technician would, every reading is whole on screen. A wide window shows them all at once.
TEST_F(Screen, OnA128ChannelBoardEveryReadingIsWholeOnScreen)
{
    ASSERT_TRUE(Connect(QStringLiteral("sim-128")));
    Controls(*Form).CyclicDetailButton->click();
    QTimer::singleShot(300, Form, [this] { Controls(*Form).CyclicStopButton->click(); });
    Controls(*Form).CyclicGoButton->click();
    QListWidget* list = Controls(*Form).CyclicList;
    ASSERT_EQ(list->count(), 128);
    Settle();
    // Sixteen lines down each column, in channel order, as without the scroll bar.
    const QRect first = list->visualItemRect(list->item(0));
    const QSize grid = list->gridSize();
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(list->visualItemRect(list->item(i)).topLeft(),
                  first.topLeft() + QPoint(i / 16 * grid.width(), i % 16 * grid.height()))
            << list->item(i)->text().toStdString();
    for (int column = 0; column < 8; ++column) {
        SCOPED_TRACE(column);
        list->scrollToItem(list->item(16 * column + 15));
        Settle(150ms);
        ExpectWholeLinesOnScreen(list, 16 * column, 16 * column + 16);
    }

    Form->resize(Form->width() + 400, Form->height());
    Settle();
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << "a wide window needs no scrolling";
    ExpectWholeLinesOnScreen(list, 0, 128);
}

// While the monitor runs no test is offered: the screen shows Test All and every Test button
// greyed out (no dark text), and offered again once it stops.
TEST_F(Screen, WhileTheMonitorRunsTheTestButtonsAreShownDisabled)
{
    ASSERT_TRUE(Connect(QStringLiteral("sim-64")));
    std::vector<QPushButton*> buttons{Controls(*Form).TestAllButton};
    for (const TTestData& entry : Form->Panels())
        buttons.push_back(entry.TestButton);
    // The dark pixels of a button's caption, the button scrolled into view first.
    const auto captionInk = [this](QPushButton* button) {
        Form->findChild<QScrollArea*>()->ensureWidgetVisible(button, 0, 0);
        Settle(150ms);
        const QImage shown = OnScreen(GlobalRect(button));
        return DarkPixels(shown, shown.rect().adjusted(3, 3, -3, -3));
    };
    std::vector<int> inkWhileRunning;
    QTimer::singleShot(300, Form, [&] {
        for (QPushButton* button : buttons)
            inkWhileRunning.push_back(captionInk(button));
        Controls(*Form).CyclicStopButton->click();
    });
    Controls(*Form).CyclicGoButton->click();
    ASSERT_EQ(inkWhileRunning.size(), buttons.size());
    for (size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(buttons[i]->objectName().toStdString());
        EXPECT_EQ(inkWhileRunning[i], 0) << "shown as offered while the monitor runs";
        EXPECT_GT(captionInk(buttons[i]), 0) << "not shown as offered once the monitor stopped";
    }
}

TEST_F(Screen, TheBarcodeDialogAndItsOkButtonLieInsideTheScreen)
{
    ASSERT_TRUE(PumpUntil([this] { return Windows->BarcodeForm != nullptr; }));
    TBarcodeForm* dialog = Windows->BarcodeForm.get();
    bool looked = false;
    QTimer::singleShot(0, dialog, [&] {
        PumpUntil([&] { return dialog->isVisible() && dialog->windowHandle()->isExposed(); });
        Settle(500ms);
        const QRect available = dialog->screen()->availableGeometry();
        EXPECT_TRUE(available.contains(dialog->frameGeometry()))
            << "dialog " << dialog->frameGeometry().y() << "+" << dialog->frameGeometry().height() << " in "
            << available.y() << "+" << available.height();
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("OKButton"));
        EXPECT_NE(ok, nullptr);
        if (ok) {
            EXPECT_TRUE(available.contains(GlobalRect(ok)));
            // What the screen shows there is the button itself.
            EXPECT_LT(MeanDifference(OnScreen(GlobalRect(ok)), ok->grab().toImage()), 8.0);
        }
        looked = true;
        dialog->reject();
    });
    dialog->Scan(nullptr);
    EXPECT_TRUE(looked);
}

TEST_F(Screen, TheScopeCheckStaysOnTopAfterAClickOnTheMainWindow)
{
    ASSERT_TRUE(Connect(QStringLiteral("sim-64")));
    QMessageBox* box = nullptr;
    double differenceAfterClick = -1;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (box)
            return;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == u"AskBox" && window->isVisible())
                box = qobject_cast<QMessageBox*>(window);
        if (!box)
            return;
        poll.stop();
        Settle(500ms);
        // The technician clicks the main window while the ramp runs: it comes to the front.
        Form->raise();
        Form->activateWindow();
        Settle(500ms);
        differenceAfterClick = MeanDifference(OnScreen(GlobalRect(box)), box->grab().toImage());
        box->button(QMessageBox::Yes)->click();
    });
    poll.start();
    ASSERT_TRUE(Form->RunTest(DARamp));
    poll.stop();
    ASSERT_NE(box, nullptr) << "no Scope Check";
    EXPECT_GE(differenceAfterClick, 0);
    EXPECT_LT(differenceAfterClick, 8.0) << "the question is hidden behind the main window";
    EXPECT_EQ(Form->Station()->Run().State(DARamp), tsPass);
}

// The README's picture: a finished Test All on sim-64, the window as it opens. Taken when
// KORVEX_SCREENSHOT names the file to write.
TEST_F(Screen, TestAllOnAGoodBoardEndsWithPassOnScreen)
{
    ASSERT_TRUE(Connect(QStringLiteral("sim-64")));
    TStationOperator op(*Windows, {QStringLiteral("4711\tSN0042\tKorvex-O16-64\n")}, 120s);
    Controls(*Form).TestAllButton->click();
    EXPECT_FALSE(op.TimedOut);
    ASSERT_EQ(Controls(*Form).MasterResultLabel->text(), QStringLiteral("PASS"));
    Form->activateWindow();
    Form->raise();
    Settle(500ms);
    EXPECT_EQ(Colour(OnScreen(GlobalRect(Controls(*Form).MasterResultLabel))), QStringLiteral("green"));
    if (const QByteArray path = qgetenv("KORVEX_SCREENSHOT"); !path.isEmpty()) {
        // Scrolled back to the top, where the technician picks the next board.
        Form->findChild<QScrollArea*>()->verticalScrollBar()->setValue(0);
        Settle(500ms);
        EXPECT_TRUE(OnScreen(Form->frameGeometry()).save(QString::fromLocal8Bit(path)));
    }
}

// Every panel's result as the screen paints it from the run: red where the fault reached, green
// elsewhere, and the overall result red.
TEST_F(Screen, TestAllOnAFaultyBoardPaintsEachPanelsResult)
{
    ASSERT_TRUE(Connect(QStringLiteral("sim-64/ain-offset:5=0.5")));
    TStationOperator op(*Windows, {QStringLiteral("4711\tSN0042\tKorvex-O16-64\n")}, 120s);
    Controls(*Form).TestAllButton->click();
    EXPECT_FALSE(op.TimedOut);
    Form->activateWindow();
    Form->raise();
    const std::set<size_t> failing = {SEGround, SEUnipolar, SEBipolar, Differential};
    for (size_t i = 0; i < EntryCount; ++i) {
        SCOPED_TRACE(PanelDesigns[i].Title);
        ASSERT_EQ(Form->Station()->Run().State(i), failing.count(i) ? tsFail : tsPass);
        EXPECT_EQ(ColourOnScreen(Form, Form->Panel(i).ResultLabel), failing.count(i) ? u"red" : u"green");
    }
    EXPECT_EQ(ColourOnScreen(Form, Controls(*Form).MasterResultLabel), QStringLiteral("red"));
}

// The title the X server holds for a window, as the window manager reads it to draw the title bar.
QString TitleOnServer(const QWidget* window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("-notype"),
                 QStringLiteral("_NET_WM_NAME")});
    if (!xprop.waitForFinished(5000) || xprop.exitCode() != 0)
        return QStringLiteral("(xprop: %1)").arg(xprop.errorString());
    // _NET_WM_NAME = "…"
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    return out.section(u'"', 1, -2);
}

// A record that cannot be written leads the title bar, however the window manager shortens a long
// title, and leaves it once a write succeeds.
TEST_F(Screen, ARecordNotSavedLeadsTheTitleBarUntilAWriteSucceeds)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // A folder under a plain file: no one can make it, root included.
    QFile blocker(temp.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    KeepResultsRecord(*Windows, blocker.fileName() + QStringLiteral("/results"), QStringLiteral("libKorvexDrv.so"));
    ASSERT_TRUE(Connect(QStringLiteral("sim-64")));
    Form->Panel(CalibrationVoltages).TestButton->click();
    ASSERT_EQ(Form->Station()->Run().State(CalibrationVoltages), tsPass) << "testing goes on";
    Settle();
    EXPECT_TRUE(TitleOnServer(Form).startsWith(QStringLiteral("record not saved - Korvex-O* Test")))
        << TitleOnServer(Form).toStdString();

    ASSERT_TRUE(blocker.remove());
    Form->Panel(CalibrationVoltages).TestButton->click();
    Settle();
    EXPECT_EQ(TitleOnServer(Form), QStringLiteral("Korvex-O* Test"));
}

} // namespace
