#include "RangeUnit.h"

#include "MainUnit.h"
#include "Memo.h"
#include "Station.h"
#include "Tags.h"
#include "testsupport/FakeKorvexDrv.h"
#include "testsupport/GuiTestHelpers.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

// Runs act on the dialog once it shows (it is modal: the caller is inside its exec). The wait
// ends with the dialog.
void WhenShown(QWidget* dialog, std::function<void()> act)
{
    auto* timer = new QTimer(dialog);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, dialog, act = std::move(act)] {
        if (!dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act();
    });
    timer->start(5);
}

// Acts on a modal dialog once it shows, while the caller waits inside its exec, as WhenShown does.
// A dialog that has not shown within the bound fails the test at once, saying which, and the modal
// window the caller waits in instead is closed, so that the caller returns rather than hanging
// until ctest's timeout. The wait ends when this goes out of scope.
class TShownWithin {
public:
    TShownWithin(QWidget* dialog, const char* what, std::function<void()> act,
                 std::chrono::milliseconds bound = std::chrono::seconds(10))
    {
        FElapsed.start();
        QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this, dialog, what, act = std::move(act), bound] {
            if (dialog->isVisible()) {
                FTimer.stop();
                FActed = true;
                act();
                return;
            }
            if (FElapsed.elapsed() < bound.count())
                return;
            FTimer.stop();
            ADD_FAILURE() << what << " did not show within " << bound.count() << " ms";
            if (QWidget* other = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "closing " << other->objectName().toStdString() << " ("
                              << other->metaObject()->className() << "), open instead";
                if (auto* box = qobject_cast<QDialog*>(other))
                    box->reject();
                else
                    other->close();
            }
        });
        FTimer.start(5);
    }
    // The dialog showed and was acted on.
    bool Acted() const { return FActed; }

private:
    QTimer FTimer;
    QElapsedTimer FElapsed;
    bool FActed = false;
};

void PressKey(QWidget* target, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

TEST(RangeForm, ControlsAreNamedCaptionedAndStackedAsDesigned)
{
    TRangeForm form;
    EXPECT_EQ(form.objectName(), QStringLiteral("RangeForm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("DAC Range(s)"));
    EXPECT_FALSE(form.isVisible());
    // Client area 240 x 272 inside a border of 8, and not resizable.
    EXPECT_EQ(form.minimumSize(), QSize(256, 288));
    EXPECT_EQ(form.maximumSize(), QSize(256, 288));

    EXPECT_EQ(form.BlurbLabel->text(), QStringLiteral("What range are the DACs?"));
    EXPECT_EQ(form.BlurbLabel->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(form.BlurbLabel->wordWrap());
    EXPECT_EQ(form.AllDACsGroup->title(), QStringLiteral("All DACs"));
    EXPECT_EQ(form.AllDACsPanel->parentWidget(), form.AllDACsGroup);

    // Every strip spans the client width, stacked from the top in this order.
    const std::pair<QWidget*, int> strips[]
        = {{form.BlurbLabel, 40},     {form.AllDACsGroup, 40},   {form.RangeRadios[0], 40}, {form.RangeRadios[1], 40},
           {form.RangeRadios[2], 40}, {form.RangeRadios[3], 40}, {form.Bevel1, 8},          {form.OKPanel, 24}};
    int top = 8;
    for (const auto& [strip, height] : strips) {
        SCOPED_TRACE(strip->objectName().toStdString());
        EXPECT_EQ(strip->geometry(), QRect(8, top, 240, height));
        top += height;
    }
    EXPECT_EQ(top, 8 + 272);

    const QString ranges[] = {"0-5 V", "±5 V", "0-10 V", "±10 V"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        QPushButton* button = form.AllDACsButton[static_cast<size_t>(i)];
        EXPECT_EQ(button->objectName(), QStringLiteral("AllDACsButton%1").arg(i));
        EXPECT_EQ(button->text(), ranges[i]);
        EXPECT_EQ(Tag(button), i);
        EXPECT_EQ(button->parentWidget(), form.AllDACsPanel);

        QGroupBox* row = form.RangeRadios[static_cast<size_t>(i)];
        EXPECT_EQ(row->objectName(), QStringLiteral("RangeRadios%1").arg(i));
        EXPECT_EQ(row->title(), QStringLiteral("DAC %1").arg(i));
        const QList<QAbstractButton*> items = form.RangeButtons[static_cast<size_t>(i)]->buttons();
        ASSERT_EQ(items.size(), 4);
        for (int item = 0; item < 4; ++item) {
            QAbstractButton* radio = form.RangeButtons[static_cast<size_t>(i)]->button(item);
            ASSERT_NE(radio, nullptr);
            EXPECT_EQ(radio->text(), ranges[item]);
            EXPECT_EQ(radio->parentWidget(), row);
            // Four columns, left to right in item order, on one line.
            if (item > 0) {
                QAbstractButton* left = form.RangeButtons[static_cast<size_t>(i)]->button(item - 1);
                EXPECT_GT(radio->x(), left->x());
                EXPECT_EQ(radio->y(), left->y());
            }
        }
    }
    EXPECT_EQ(form.OKButton->text(), QStringLiteral("OK"));
    EXPECT_TRUE(form.OKButton->isDefault());
    EXPECT_EQ(form.OKButton->size(), QSize(80, 24));
    EXPECT_EQ(form.OKButton->x(), (240 - 80) / 2);
}

TEST(RangeForm, ResizeGivesTheAllDacsButtonsEqualWidthsAndCentresOk)
{
    TRangeForm form;
    const QRect panel = form.AllDACsPanel->geometry();
    // The panel's width divided by four, fraction dropped: the leftover pixels stay empty at the right.
    for (const int width : {237, 236, 240, 203}) {
        SCOPED_TRACE(width);
        form.AllDACsPanel->setGeometry(panel.x(), panel.y(), width, 23);
        form.OKPanel->resize(width, form.OKPanel->height());
        form.FormResize();
        const int w = width / 4;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(form.AllDACsButton[static_cast<size_t>(i)]->geometry(), QRect(i * w, 0, w, 23)) << i;
        EXPECT_EQ(form.OKButton->x(), (width - 80) / 2);
    }
    // The 237-pixel panel of the design: 59 wide at 0, 59, 118 and 177.
    form.AllDACsPanel->resize(237, 23);
    form.FormResize();
    EXPECT_EQ(form.AllDACsButton[3]->geometry(), QRect(177, 0, 59, 23));
}

TEST(RangeForm, AllDacsButtonSetsEveryRow)
{
    TRangeForm form;
    for (const int range : {2, 0, 1, 3}) {
        form.AllDACsButton[static_cast<size_t>(range)]->click();
        EXPECT_EQ(form.RangeIndexes(), (std::array<int, DacCount>{range, range, range, range}));
    }
}

TEST(RangeForm, EveryOpeningStartsAtPlusMinus10VAndOkReturnsTheRows)
{
    TRangeForm form;
    // First opening: the operator picks a range per row and presses OK.
    WhenShown(&form, [&form] {
        EXPECT_EQ(form.RangeIndexes(), (std::array<int, DacCount>{3, 3, 3, 3}));
        form.RangeButtons[0]->button(2)->click();
        form.RangeButtons[1]->button(1)->click();
        form.RangeButtons[2]->button(2)->click();
        form.OKButton->click();
    });
    ASSERT_TRUE(form.AskModal());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.RangeIndexes(), (std::array<int, DacCount>{2, 1, 2, 3}));

    // Second opening: every row is back at ±10 V; Enter is OK.
    std::array<int, DacCount> shown{};
    WhenShown(&form, [&form, &shown] {
        shown = form.RangeIndexes();
        PressKey(form.RangeButtons[1]->button(0), Qt::Key_Return);
    });
    ASSERT_TRUE(form.AskModal());
    EXPECT_EQ(shown, (std::array<int, DacCount>{3, 3, 3, 3}));
}

TEST(RangeForm, EscapeKeepsTheDialogOpenAndTheCloseBoxCancels)
{
    TRangeForm form;
    bool openAfterEscape = false;
    WhenShown(&form, [&form, &openAfterEscape] {
        PressKey(form.RangeButtons[2]->button(1), Qt::Key_Escape);
        PressKey(&form, Qt::Key_Escape);
        QCoreApplication::processEvents();
        openAfterEscape = form.isVisible();
        CloseAsTheOperatorDoes(&form);
    });
    EXPECT_FALSE(form.AskModal());
    EXPECT_TRUE(openAfterEscape);
    EXPECT_FALSE(form.isVisible());
}

TEST(RangeForm, OpensCentredOverTheMainWindow)
{
    QWidget mainForm;
    mainForm.setGeometry(300, 200, 449, 554);
    mainForm.show();
    TRangeForm form(&mainForm);
    QPoint centre;
    WhenShown(&form, [&form, &centre] {
        centre = form.geometry().center();
        form.OKButton->click();
    });
    form.AskModal();
    // Within the rounding of two centres.
    EXPECT_LE((centre - mainForm.geometry().center()).manhattanLength(), 2)
        << centre.x() << ", " << centre.y() << " over " << mainForm.geometry().center().x() << ", "
        << mainForm.geometry().center().y();
}

TEST(RangeForm, StationCreatesItHiddenAndDacRangesRecordsTheRowsChosenInIt)
{
    TFakeKorvexDrv fake;
    TStationWindows windows = CreateStationWindows(fake.Drv());
    ASSERT_NE(windows.RangeForm, nullptr);
    TRangeForm* form = windows.RangeForm.get();
    EXPECT_FALSE(form->isVisible());
    // It is the window's: the rows chosen in it below are the ones recorded.

    windows.MainForm->Station()->Board().DeviceHandle = TFakeKorvexDrv::Handle;
    windows.MainForm->Station()->Board().BoardHasDacs = true;
    {
        const TShownWithin chosen(form, "the station's DAC range dialog", [form] {
            form->RangeButtons[3]->button(0)->click();
            form->OKButton->click();
        });
        ASSERT_TRUE(windows.MainForm->RunTest(9));
        ASSERT_TRUE(chosen.Acted()) << "D/A Ranges did not ask through the station's dialog";
    }
    EXPECT_EQ(windows.MainForm->Station()->Run().Lines(9),
              (QStringList{"Writing DAC 0: ±10 V", "Writing DAC 1: ±10 V", "Writing DAC 2: ±10 V",
                           "Writing DAC 3: 0-5 V", "D/A Ranges: Passed"}));
    EXPECT_EQ(fake.CallsOf("DAC_RecordRange").back(), "DAC_RecordRange(h, 3, 892350549)");

    // Closed without OK: the test fails and nothing is recorded.
    fake.ClearCalls();
    {
        const TShownWithin closed(form, "the station's DAC range dialog", [form] { CloseAsTheOperatorDoes(form); });
        windows.MainForm->RunTest(9);
        ASSERT_TRUE(closed.Acted()) << "D/A Ranges did not ask through the station's dialog";
    }
    EXPECT_EQ(windows.MainForm->Station()->Run().Lines(9), QStringList{"D/A Ranges: Cancelled by user."});
    EXPECT_EQ(windows.MainForm->Station()->Run().State(9), tsFail);
    EXPECT_TRUE(fake.Calls().empty());

    // Under the customer option the dialog stays shut.
    Controls(*windows.MainForm).HalvecorCheck->setChecked(true);
    windows.MainForm->RunTest(9);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(fake.CallsOf("DAC_RecordRange"), std::vector<std::string>{"DAC_RecordRange(h, -1, 892350549)"});
}

} // namespace
