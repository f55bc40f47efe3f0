// The DIO panels in the window: their prompts, the Halvecor box, and a loopback run of 512 steps
// that keeps the window live without letting a click start a second test inside it.
#include "MainUnit.h"

#include "Memo.h"
#include "testsupport/FakeKorvexDrv.h"
#include "testsupport/GuiTestHelpers.h"
#include "testsupport/ScriptedDioBoard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the window's digital I/O tests by clicking their panel buttons against a scripted board,
// then checks the log lines, states and driver calls they leave. SetUp connects the window to the
// fake driver. AnswerMessageBoxes has to be armed before a test button is clicked, because the
// click returns only when the run and its prompts are over. WhenWritten places an operator's
// action inside a running loopback by counting the values written so far.
constexpr size_t PullupEntry = 1;
constexpr size_t LoopbackEntry = 2;
// One index selects a test both in the window's panels and in the run's lines and states.
constexpr size_t VoltagesEntry = 3;

class DioPanels : public testing::Test {
protected:
    void SetUp() override
    {
        // The window connects through its own button, with the host text filled in first, so the
        // tests start from the state an operator's click leaves.
        Form = std::make_unique<TMainForm>(Fake.Drv());
        Form->findChild<QComboBox*>(QStringLiteral("HostCombo"))->setEditText(QStringLiteral("sim-64"));
        Controls(*Form).ConnectButton->click();
    }

    // Every message box that opens is answered with OK and recorded, until `count` have been.
    void AnswerMessageBoxes(int count)
    {
        // Held in a member so that the answer can arm itself again from inside its own call.
        FAnswer = [this, count](QMessageBox* box) {
            Boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
            box->accept();
            // The comparison uses the whole of Boxes, including boxes left from an earlier arming.
            // With a count of 1, the first box makes the size 1, 1 < 1 is false, and nothing more
            // is armed.
            if (static_cast<int>(Boxes.size()) < count)
                AnswerNextMessageBox(FAnswer);
        };
        AnswerNextMessageBox(FAnswer);
    }
    // Runs `action` from the event loop once the loopback has written `writes` values, as a click
    // that arrives while the test runs.
    void WhenWritten(size_t writes, std::function<void()> action)
    {
        // The handler in place is kept and called from the new one, so the scripted board goes on
        // recording the writes.
        const auto write = Fake.On.DIO_WriteAll;
        Fake.On.DIO_WriteAll = [this, write, writes, action](KorvexHandle h, int32_t* size, uint32_t* data) {
            // The size is read before this call's value is recorded: with 100, the action is
            // queued during the 101st call. Equality queues it once as the count grows, and the
            // queued connection keeps it out of the driver call.
            if (Dio.Writes.size() == writes)
                QMetaObject::invokeMethod(Form.get(), action, Qt::QueuedConnection);
            return write(h, size, data);
        };
    }

    // Copied while the box is open, as the box need not outlive its answer.
    struct TBox {
        QString Caption;
        QString Text;
        QMessageBox::Icon Icon;
        QMessageBox::StandardButtons Buttons;
    };
    // Declared before Form, so the window is destroyed while the fake driver and the board still
    // exist.
    TFakeKorvexDrv Fake;
    TScriptedDioBoard Dio{Fake};
    std::unique_ptr<TMainForm> Form;
    std::vector<TBox> Boxes;

private:
    std::function<void(QMessageBox*)> FAnswer;
};

TEST_F(DioPanels, PullupAsksForTheJigToBeRemovedAndExpectsWhatTheHalvecorBoxSays)
{
    struct TCase {
        bool Halvecor;
        QStringList Lines;
        const char* State;
    };
    // The same board serves both cases: zeros on undriven lines pass with the box ticked and fail
    // without it. Comparing whole line lists also shows that the second run keeps nothing of the
    // first.
    const TCase cases[] = {
        {true, {"", "\tDIO Pullup: Passed"}, "PASS"},
        {false,
         {"\tExpected FFFF, got 0000", "\tExpected 83, got 00", "This would be correct if pulldowns installed instead.",
          "", "\tDIO Pullup: Failed"},
         "FAIL"},
    };
    Dio.Undriven = 0x0000; // a board with pull-downs
    Dio.UserUndriven = 0x00;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Halvecor);
        // Without this the second case would find two boxes and fail the size check.
        Boxes.clear();
        Controls(*Form).HalvecorCheck->setChecked(c.Halvecor);
        AnswerMessageBoxes(1);
        Form->Panel(PullupEntry).TestButton->click();
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Caption, QStringLiteral("No Test Jig"));
        EXPECT_EQ(Boxes[0].Text, QStringLiteral("Make sure the test jig is NOT connected."));
        EXPECT_EQ(Boxes[0].Icon, QMessageBox::Information);
        EXPECT_EQ(Boxes[0].Buttons, QMessageBox::Ok);
        EXPECT_EQ(Form->Station()->Run().Lines(PullupEntry), c.Lines);
        EXPECT_EQ(Form->Panel(PullupEntry).ResultLabel->text(), QString::fromLatin1(c.State));
    }
}

TEST_F(DioPanels, ClicksWhileTheLoopbackRunsStartNothing)
{
    size_t writesAtClicks = 0;
    WhenWritten(100, [this, &writesAtClicks] {
        writesAtClicks = Dio.Writes.size();
        Form->Panel(PullupEntry).TestButton->click();
        Form->Panel(LoopbackEntry).TestButton->click();
        Form->Panel(VoltagesEntry).TestButton->click();
        Controls(*Form).TestAllButton->click();
    });
    AnswerMessageBoxes(3); // only the jig prompt may open; a second test would open more
    Form->Panel(LoopbackEntry).TestButton->click();

    // The clicks came through the pass's own event processing, and started nothing.
    EXPECT_GT(writesAtClicks, 100u);
    // Had the clicks waited until the loopback was over, the count would be 512 and the checks
    // below would prove nothing.
    EXPECT_LT(writesAtClicks, 512u);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Caption, QStringLiteral("Test Jig Needed"));
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("Connect the test jig."));
    // Exact totals, since a second loopback would add to both of them.
    EXPECT_EQ(Dio.Writes.size(), 512u);
    EXPECT_EQ(Dio.Configures.size(), 4u);
    EXPECT_TRUE(Fake.CallsOf("ADC_Reset").empty());
    EXPECT_EQ(Form->Station()->Run().Lines(LoopbackEntry),
              (QStringList{"\tA to B: Passed", "", "\tB to A: Passed", "", "\tUser DIO: Passed", "",
                           "\tDIO Loopback: Passed"}));
    EXPECT_EQ(Form->Panel(LoopbackEntry).ResultLabel->text(), QStringLiteral("PASS"));
    for (const size_t other : {PullupEntry, VoltagesEntry}) {
        EXPECT_TRUE(Form->Station()->Run().Lines(other).isEmpty()) << "entry " << other;
        EXPECT_EQ(Form->Station()->Run().State(other), tsUntested) << "entry " << other;
    }
    EXPECT_EQ(Controls(*Form).MasterResultLabel->text(), QStringLiteral("testing...")) << "Test All never ran";
    EXPECT_FALSE(Form->TestRunning());
}

TEST_F(DioPanels, ClosingTheWindowStopsTheLoopbackAtTheNextValue)
{
    Form->show();
    WhenWritten(100, [this] { CloseAsTheOperatorDoes(Form.get()); });
    AnswerMessageBoxes(1);
    Form->Panel(LoopbackEntry).TestButton->click();

    EXPECT_TRUE(Form->Closing());
    EXPECT_FALSE(Form->TestRunning());
    // The close is queued during the 101st write, so 101 values are out before it can be seen; the
    // limit leaves room for one more.
    EXPECT_LE(Dio.Writes.size(), 102u);
    EXPECT_TRUE(Dio.DebugRequests.empty());
    // Stops the test here if the list is empty, because back() on an empty vector is undefined.
    ASSERT_FALSE(Dio.Configures.empty());
    EXPECT_EQ(Dio.Configures.back(), (TScriptedDioBoard::TConfigure{4, 0, 0x7FFFF})) << "lines left undriven";
    EXPECT_EQ(Form->Station()->Run().Lines(LoopbackEntry).last(), QStringLiteral("\tDIO Loopback: Failed"));
}

} // namespace
