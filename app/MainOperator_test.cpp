// A test on the window: its log and state land on its panel, its operator calls on the window's dialogs.
#include "station/StationRun.h"

#include "AskThreads.h"
#include "BlurbUnit.h"
#include "MainUnit.h"
#include "Memo.h"
#include "RangeUnit.h"
#include "station/NumberFormats.h"
#include "testsupport/FakeKorvexDrv.h"
#include "testsupport/GuiTestHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// Checks that what a test says through its context reaches the right panel and the right dialog of
// a real window on a fake driver. A context is taken from the station by entry index; its log and
// state calls are compared in both the run and the panel, and its operator calls are answered by
// pressing buttons in the boxes that open. The later tests run a whole DAC ramp, where answers and
// window closes arrive while the ramp is stepping.
class PanelContextTest : public testing::Test {
protected:
    void SetUp() override { Form = std::make_unique<TMainForm>(Fake.Drv()); }

    // The pending question offers no access to its box, so it is found by name among the top-level
    // widgets. The visibility test skips a box that is closed but not yet deleted; the result is
    // null when none is open.
    QMessageBox* OpenAskBox() const
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("AskBox") && widget->isVisible())
                return qobject_cast<QMessageBox*>(widget);
        return nullptr;
    }

    // Outlives Form, which is declared later and so destroyed first.
    TFakeKorvexDrv Fake;
    std::unique_ptr<TMainForm> Form;
};

TEST_F(PanelContextTest, LogAndStateLandOnTheBoundPanelOnly)
{
    const std::unique_ptr<TTestContext> context = Form->Station()->Context(6);
    TTestContext& ctx = *context;
    // Four adds, one replacement and one deletion leave three lines: "working…" becomes "done",
    // "gone" is removed, and the empty string counts as a line of its own.
    ctx.Add(QStringLiteral("first"));
    ctx.Add(QString());
    ctx.Add(QStringLiteral("working…"));
    ctx.ReplaceLast(QStringLiteral("done"));
    ctx.Add(QStringLiteral("gone"));
    ctx.DeleteLast();
    ctx.ShowState(tsFail);

    EXPECT_EQ(Form->Station()->Run().Lines(6), (QStringList{"first", "", "done"}));
    // The run and the memo are checked separately, because a correct record could still be shown
    // wrongly on the panel.
    EXPECT_EQ(Form->Panel(6).ResultMemo->Lines(), (QStringList{"first", "", "done"}));
    EXPECT_EQ(Form->Station()->Run().State(6), tsFail);
    EXPECT_EQ(Form->Panel(6).ResultLabel->text(), QStringLiteral("FAIL"));
    EXPECT_EQ(Controls(*Form).MasterResultLabel->text(), QStringLiteral("testing..."));
    for (size_t i = 0; i < Form->Station()->TestCount(); ++i) {
        if (i != 6) {
            EXPECT_TRUE(Form->Station()->Run().Lines(i).isEmpty()) << "entry " << i;
            EXPECT_TRUE(Form->Panel(i).ResultMemo->Lines().isEmpty()) << "entry " << i;
        }
    }
    ctx.Clear();
    EXPECT_TRUE(Form->Station()->Run().Lines(6).isEmpty());
    EXPECT_TRUE(Form->Panel(6).ResultMemo->Lines().isEmpty());
}

TEST_F(PanelContextTest, InformShowsAModalBoxWithTheTextAndCaption)
{
    const std::unique_ptr<TTestContext> context = Form->Station()->Context(1);
    TTestContext& ctx = *context;
    QString caption, text;
    bool modal = false;
    // Armed before Inform, which blocks in exec until the box is answered. The locals captured by
    // reference are still alive then, as the answer runs inside that call.
    AnswerNextMessageBox([&](QMessageBox* box) {
        caption = box->windowTitle();
        text = box->text();
        modal = box->isModal();
        box->button(QMessageBox::Ok)->click();
    });
    ctx.Operator().Inform(QStringLiteral("Make sure the test jig is NOT connected."), QStringLiteral("No Test Jig"));
    EXPECT_EQ(caption, QStringLiteral("No Test Jig"));
    EXPECT_EQ(text, QStringLiteral("Make sure the test jig is NOT connected."));
    EXPECT_TRUE(modal);
}

TEST_F(PanelContextTest, YesNoQuestionStaysOpenUntilYesOrNo)
{
    const std::unique_ptr<TTestContext> context = Form->Station()->Context(10);
    TTestContext& ctx = *context;
    // Yes must come back as 6 and No as 7. Each round asks a new question, and the old one is
    // destroyed at the end of its round.
    for (const auto& [button, expected] : {std::pair{QMessageBox::Yes, 6}, std::pair{QMessageBox::No, 7}}) {
        auto question
            = ctx.Operator().AskYesNoLater(QStringLiteral("Are they both monotonic?"), QStringLiteral("Scope Check"));
        // Looked for without processing events first, so the box must already be showing when
        // AskYesNoLater returns.
        QMessageBox* box = OpenAskBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Scope Check"));
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        // The test goes on while it is open: a click on the main window must not bury it.
        EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // TryWait must return at once with false while there is no answer, since the test polls it
        // between its own steps.
        EXPECT_FALSE(question->TryWait());
        // A stray Escape or the close button is not an answer.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
        CloseAsTheOperatorDoes(box);
        // Lets posted events run before the check, so that a close carried out late would be
        // noticed too.
        QCoreApplication::processEvents();
        EXPECT_FALSE(question->TryWait());
        // The same box must still be open, not a new one in its place. A failure ends the test
        // here, before the pointer is used again.
        ASSERT_EQ(OpenAskBox(), box);
        box->button(button)->click();
        QCoreApplication::processEvents();
        // The result is read only after TryWait has returned true.
        ASSERT_TRUE(question->TryWait());
        EXPECT_EQ(question->AskResult(), expected);
    }
}

TEST_F(PanelContextTest, OptionBoxAndCaptionAreTheWindows)
{
    const std::unique_ptr<TTestContext> context = Form->Station()->Context(0);
    TTestContext& ctx = *context;
    EXPECT_FALSE(ctx.Operator().HalvecorChecked());
    Controls(*Form).HalvecorCheck->setChecked(true);
    EXPECT_TRUE(ctx.Operator().HalvecorChecked());
    ctx.Operator().SetCaption(QStringLiteral("Korvex-O16-128A  SN A1045720815C"));
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Korvex-O16-128A  SN A1045720815C"));
    EXPECT_FALSE(ctx.Closing());
    Form->show();
    // Closing hides the window but leaves the object to Form, so the context can still be asked
    // afterwards.
    Form->close();
    EXPECT_TRUE(ctx.Closing());
}

TEST_F(PanelContextTest, TickCountIsMillisecondsThatSleepLetsPass)
{
    const std::unique_ptr<TTestContext> context = Form->Station()->Context(10);
    TTestContext& ctx = *context;
    const uint32_t before = ctx.TickCount();
    ctx.Sleep(20);
    const uint32_t after = ctx.TickCount();
    // Modulo 2^32, as the ramp compares them.
    EXPECT_GE(static_cast<int32_t>(after - before), 20);
}

TEST_F(PanelContextTest, DacRangesWithoutTheDialogOrWhileClosingIsCancelled)
{
    const std::unique_ptr<TTestContext> context = Form->Station()->Context(9);
    TTestContext& ctx = *context;
    // Filled with ones so that a cancelled call that wrote to the array would show in the last
    // check.
    std::array<int, DacCount> ranges{1, 1, 1, 1};
    EXPECT_FALSE(ctx.Operator().AskDacRanges(ranges)); // no dialog made
    TRangeForm form;
    Form->SetRangeForm(&form);
    Form->show();
    Form->close();
    // Has to return without opening the dialog; a modal one would wait here for ever, as no answer
    // is armed.
    EXPECT_FALSE(ctx.Operator().AskDacRanges(ranges)); // nobody is left to answer
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(ranges, (std::array<int, DacCount>{1, 1, 1, 1}));
}

// Puts the window in the connected state by hand and records the first count of each DAC output.
// OnStep lets a test act at a chosen step from inside the driver call.
class DacRampInItsPanel : public PanelContextTest {
protected:
    void SetUp() override
    {
        // The base makes Form, which ConnectFakeBoard uses, so it has to come first.
        PanelContextTest::SetUp();
        ConnectFakeBoard();
        Fake.On.DAC_OutputNCounts = [this](KorvexHandle, uint32_t, const uint16_t* counts) {
            Levels.push_back(counts[0]);
            // Calling an empty std::function throws, so a test may leave OnStep unset. The level
            // is already stored, which makes the first step number 1.
            if (OnStep)
                OnStep(Levels.size());
            return 0u;
        };
    }
    void ConnectFakeBoard()
    {
        Form->Station()->Board().DeviceHandle = TFakeKorvexDrv::Handle;
        Form->Station()->Board().BoardHasDacs = true;
    }
    std::vector<uint16_t> Levels;
    std::function<void(size_t)> OnStep;
};

TEST_F(DacRampInItsPanel, StepsWhileTheOperatorLooksAndPassesOnYes)
{
    // The operator answers in the box while the ramp keeps stepping.
    OnStep = [this](size_t steps) {
        // The click is posted, not made inside the driver call, so it arrives only if the ramp
        // processes events between its steps.
        if (steps == 3)
            QTimer::singleShot(0, [this] {
                if (QMessageBox* box = OpenAskBox())
                    box->button(QMessageBox::Yes)->click();
            });
    };
    ASSERT_TRUE(Form->RunTest(10));
    // A lower bound, because the ramp may take further steps before the posted click is handled.
    EXPECT_GE(Levels.size(), 3u);
    EXPECT_EQ(Levels.front(), 5461);
    EXPECT_TRUE(Form->Station()->Run().Lines(10).isEmpty());
    EXPECT_EQ(Form->Station()->Run().State(10), tsPass);
    EXPECT_EQ(OpenAskBox(), nullptr);
}

TEST_F(DacRampInItsPanel, ClosingTheStationMidRampEndsItWithoutAnAnswer)
{
    bool watchdogFired = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Keeps a failure from hanging the run: after 30 seconds it answers No so that the ramp can
    // end, and leaves the event loop with code 1.
    QObject::connect(&watchdog, &QTimer::timeout, [this, &watchdogFired] {
        watchdogFired = true;
        if (QMessageBox* box = OpenAskBox())
            box->button(QMessageBox::No)->click();
        QCoreApplication::exit(1);
    });
    watchdog.start(30000);
    OnStep = [this](size_t steps) {
        // Closed directly inside the third output call, not posted, which is why exactly three
        // levels are expected below.
        if (steps == 3)
            Form->close(); // as the operator closes the main window; the box stays unanswered
    };
    bool ran = false;
    // Started from within the event loop, so the window closes under a running application, as it
    // would in use. The reference to ran stays valid because exec returns before this function
    // does.
    QTimer::singleShot(0, [this, &ran] {
        Form->show();
        ran = Form->RunTest(10);
    });
    // Zero means the loop ended by an ordinary quit; the watchdog's exit would give 1.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(watchdogFired) << "the ramp or its question outlived the window";
    EXPECT_EQ(Levels.size(), 3u);
    EXPECT_EQ(Form->Station()->Run().Lines(10),
              QStringList{QStringLiteral("Fail: The station closed before the tester answered.")});
    EXPECT_EQ(OpenAskBox(), nullptr);
}

} // namespace
