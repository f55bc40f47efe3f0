/*
 * Drives a real main window against a scripted driver library and compares what the operator sees
 * with what the run keeps. The fixture builds the window from the fake's driver table, and a test
 * then scripts statuses, readings or test procedures before it clicks the window's own buttons.
 * Clicks that must land in the middle of a test are made from inside a library hook or a replaced
 * procedure, so they nest in the running test's call stack. Results are read from up to three
 * places: the widgets, the run model's states and lines, and the board session with its attempts,
 * which can differ on purpose after a Disconnect. Whatever a click will consume, such as a failure
 * status, a hook or a message box answer, has to be in place before that click.
 */
#include "MainUnit.h"

#include "AnchorPanel.h"
#include "BlurbUnit.h"
#include "CyclicMonitor.h"
#include "Memo.h"
#include "PanelTable.h"
#include "Tags.h"
#include "TheseUtils.h"
#include "discovery/DetectUnit.h"
#include "station/CallStatus.h"
#include "station/NumberFormats.h"
#include "station/StationCaption.h"
#include "testsupport/FakeKorvexDrv.h"
#include "testsupport/GuiTestHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Gives each test a new window, fake library and notes window. Some tests replace Form in a loop
// to start from a clean run; those replacements get no notes window, so a Connect on them shows
// none.
class MainWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // Expected log lines hold figures such as 0.010V, so the separator is pinned instead of
        // being left to the machine's locale.
        DecimalSeparator = QLatin1Char('.');
        // The names are listed in descending order on purpose: a host box that starts with sim-a
        // shows that the window sorted them.
        Fake.SetScanList("sim-b\r\nsim-a");
        Form = std::make_unique<TMainForm>(Fake.Drv());
        // ConnectButtonClick skips the notes window when it has none, so without this line the
        // visibility checks after a Connect would have nothing to watch.
        Form->SetBlurbForm(&Blurb);
    }
    // A successful Connect shows the notes window as a window of its own, and it would otherwise
    // stay on screen until the fixture is destroyed.
    void TearDown() override { Blurb.hide(); }

    // Looked up by object name on each call, so it keeps working after a test has replaced Form.
    QComboBox* HostCombo() const { return Form->findChild<QComboBox*>(QStringLiteral("HostCombo")); }
    void ConnectTo(const QString& host)
    {
        // The text is typed, not picked from the list, so a host no scan has found can be used
        // too.
        HostCombo()->setEditText(host);
        // click() acts on a hidden button as long as it is enabled, so nothing here prevents a
        // second Connect while one stands; a test that wants a new board disconnects first.
        Controls(*Form).ConnectButton->click();
    }
    // Every entry's test is played by the script: it records its turn and shows the scripted
    // result; withReal runs the entry's real procedure first, where there is one.
    void PlayTests(const std::vector<TTestState>& results, bool withReal = false)
    {
        // Shared because the procedures outlive this call: each one holds the list, and so does
        // Played. A second PlayTests starts a new list, so turns from an earlier script are not
        // counted with the later ones.
        auto order = std::make_shared<std::vector<int>>();
        for (size_t i = 0; i < Form->Station()->TestCount(); ++i) {
            // The real procedure is copied out before the slot is overwritten. Holding a reference
            // to the slot would make the script call itself.
            TTestProcedure real = withReal ? Form->Station()->Procedure(i) : TTestProcedure();
            // Each procedure carries its own copy of results and indexes it unchecked, so the
            // caller must pass at least one state for each entry, twelve in this window.
            Form->Station()->Procedure(i) = [i, results, order, real](TTestContext& ctx, const TBoard& board) {
                if (real)
                    real(ctx, board);
                // The turn is noted after the real procedure has returned, so the list gives the
                // order in which the tests finished.
                order->push_back(static_cast<int>(i));
                switch (results[i]) {
                case tsPass:
                    ctx.End(TOutcome::Pass);
                    break;
                case tsFail:
                    ctx.End(TOutcome::Fail);
                    break;
                default: // stopped: it returns without an ending
                    // Leaving the outcome at Running is what makes the attempt count as cut short:
                    // a test scripted as untested is recorded as INTERRUPTED and keeps Test All
                    // from showing PASS.
                    ctx.Outcome = TOutcome::Running;
                    ctx.ShowState(results[i]);
                    break;
                }
            };
        }
        Played = order;
    }

    // The library calls made after the last Disconnect (the scan thread's aside).
    std::vector<std::string> CallsAfterDisconnect() const
    {
        const std::vector<std::string> calls = Fake.Calls();
        std::vector<std::string> after;
        for (const std::string& call : calls) {
            // rfind with position 0 is a prefix test. Every Disconnect empties the list, so the
            // calls ConnectA, ADC_Reset, Disconnect, ScanForDevicesA give an empty result, while
            // an ADC_Reset after the Disconnect would be returned. With no Disconnect at all,
            // everything but the scans comes back.
            if (call.rfind("Disconnect", 0) == 0)
                after.clear();
            else if (call.rfind("ScanForDevicesA", 0) != 0)
                after.push_back(call);
        }
        return after;
    }

    // Members are destroyed in reverse order, so Form goes first, while the library it was built
    // on and the notes window it points to still exist. Keep Form declared below both.
    TFakeKorvexDrv Fake;
    TBlurbForm Blurb;
    std::unique_ptr<TMainForm> Form;
    std::shared_ptr<std::vector<int>> Played;
};

TEST_F(MainWindow, CreationBuildsTwelveCollapsedUntestedEntries)
{
    // The expected entry: its object name, the prefix its controls share, its title, and the
    // height it opens to.
    struct TEntry {
        const char* Panel;
        const char* Prefix;
        const char* Title;
        int FullHeight;
    };
    const TEntry entries[] = {
        {"TagTest0Panel", "Barcode", "Barcode", 193},
        {"TagTest1Panel", "DIOPullup", "DIO Pullup", 193},
        {"TagTest2Panel", "DIOLoopback", "DIO Loopback", 193},
        {"TagTest3Panel", "CalibrationVoltages", "Calibration Voltages", 193},
        {"TagTest4Panel", "ADSEGround", "A/D SE Ground (Bipolar)", 307},
        {"TagTest5Panel", "ADSEUnipolar", "A/D SE Unipolar", 307},
        {"TagTest6Panel", "ADSEBipolar", "A/D SE Bipolar", 288},
        {"TagTest7Panel", "ADDifferential", "A/D Differential (Bipolar)", 193},
        {"TagTest8Panel", "ADCalibrate", "A/D Calibrate", 193},
        {"TagTest9Panel", "DARanges", "D/A Ranges", 193},
        {"TagTestAPanel", "DARamp", "D/A Ramp", 193},
        {"TagTestBPanel", "DACalibrate", "D/A Calibrate", 193},
    };
    // Fatal, because the loop below indexes the panels by this table's size.
    ASSERT_EQ(Form->Station()->TestCount(), std::size(entries));
    ASSERT_EQ(Form->Station()->Run().PanelCount(), std::size(entries));
    // Twelve panels and one and a half strips of 41 pixels make 13.5 * 41 = 553.5, which nearbyint
    // rounds to the even 554.
    EXPECT_EQ(Form->height(), 554);
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Korvex-O* Test"));
    for (size_t i = 0; i < std::size(entries); ++i) {
        SCOPED_TRACE(entries[i].Panel);
        const TTestData& e = Form->Panel(i);
        const QString prefix = QString::fromLatin1(entries[i].Prefix);
        EXPECT_EQ(e.TestPanel->objectName(), QString::fromLatin1(entries[i].Panel));
        EXPECT_EQ(e.TestPanel->height(), 41);
        // FormCreate stores the laid-out height in the panel's Tag before it collapses the panel.
        // Were the order reversed, the Tag would hold 41 and Details could never open the panel.
        EXPECT_EQ(Tag(e.TestPanel), entries[i].FullHeight);
        EXPECT_EQ(e.TitleLabel->objectName(), prefix + "TitleLabel");
        EXPECT_EQ(e.TitleLabel->text(), QString::fromLatin1(entries[i].Title));
        EXPECT_EQ(e.TestButton->objectName(), prefix + "GoButton");
        // Disabled for want of a board handle, unlike Test All further down, which asks only that
        // nothing is running.
        EXPECT_FALSE(e.TestButton->isEnabled());
        // The button is held by a QPointer that may be null, and the next lines dereference it.
        ASSERT_NE(e.DetailButton, nullptr);
        EXPECT_EQ(Tag(e.DetailButton), static_cast<int>(i));
        EXPECT_FALSE(e.DetailButton->isChecked());
        EXPECT_EQ(e.ResultLabel->text(), QStringLiteral("untested"));
        EXPECT_EQ(e.ResultMemo->objectName(), prefix + "ResultMemo");
        EXPECT_TRUE(e.ResultMemo->isReadOnly());
        EXPECT_EQ(Form->Station()->Run().State(i), tsUntested);
        EXPECT_EQ(Form->Station()->Run().Titles().value(static_cast<int>(i)), QString::fromLatin1(entries[i].Title));
    }
    EXPECT_EQ(Controls(*Form).CyclicPanel->height(), 41);
    EXPECT_EQ(Tag(Controls(*Form).CyclicPanel), 265);
    EXPECT_EQ(Controls(*Form).MasterResultLabel->text(), QStringLiteral("untested"));
    EXPECT_TRUE(Controls(*Form).TestAllButton->isEnabled());
    EXPECT_TRUE(Controls(*Form).CyclicGoButton->isEnabled());
    EXPECT_FALSE(Controls(*Form).CyclicStopButton->isEnabled());
    // isHidden is asked because the window has not been shown: isVisible would be false for every
    // control and prove nothing.
    EXPECT_TRUE(Controls(*Form).DisconnectButton->isHidden());
    EXPECT_TRUE(Controls(*Form).Button1->isHidden());
    EXPECT_FALSE(Controls(*Form).HalvecorCheck->isChecked());
}

TEST_F(MainWindow, MasterPanelControlsSitWhereDesigned)
{
    // One control and what it is expected to be called, to say and to cover.
    struct TPlace {
        QWidget* Control;
        const char* Name;
        const char* Caption;
        QRect Geometry;
    };
    const TMainControls ui = Controls(*Form);
    // The first three entries share one rectangle because they take turns in it: a Connect that
    // succeeds leaves Disconnect where Connect was, so the two must never be shown together.
    const TPlace places[] = {
        {ui.ConnectButton, "ConnectButton", "Connect", {8, 8, 73, 25}},
        {ui.DisconnectButton, "DisconnectButton", "Disconnect", {8, 8, 73, 25}},
        {ui.Label9, "Label9", "Connecting…", {8, 8, 73, 25}},
        {ui.HalvecorCheck, "HalvecorCheck", "Halvecor", {88, 8, 72, 25}},
        {ui.TestAllButton, "TestAllButton", "Test All", {168, 8, 72, 25}},
        {ui.Label2, "Label2", "Overall Results:", {256, 8, 105, 25}},
    };
    for (const TPlace& p : places) {
        SCOPED_TRACE(p.Name);
        EXPECT_EQ(p.Control->objectName(), QString::fromLatin1(p.Name));
        // Buttons and labels have no common class with a text() method, but both have a text
        // property. The caption is read as UTF-8 because of the ellipsis in one of them.
        EXPECT_EQ(p.Control->property("text").toString(), QString::fromUtf8(p.Caption));
        EXPECT_EQ(p.Control->geometry(), p.Geometry);
    }
}

// However narrow the operator makes the window, no control covers another.
TEST_F(MainWindow, NoControlCoversAnotherAtAnyWidth)
{
    Form->show();
    // Read after show(), because the first show adjusts the width and makes the result the
    // window's minimum.
    const int designed = Form->width();
    // Widths below that minimum are clamped by the resize, so those passes should meet the
    // designed layout again. If the minimum were lost, they would squeeze the strips and the
    // checks below would catch it.
    for (const int width : {designed, 430, 300, 100}) {
        SCOPED_TRACE(width);
        Form->resize(width, Form->height());
        // Layout requests are posted, not carried out at once; without delivering them the
        // geometry read below could still be that of the previous width.
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        const auto right = [](QWidget* w) { return w->geometry().right(); };
        const TMainControls ui = Controls(*Form);
        // Label2's text is right-aligned: its words, not its box, must clear Test All.
        const int label2Text = right(ui.Label2) - ui.Label2->fontMetrics().horizontalAdvance(ui.Label2->text());
        // As designed, Test All ends at pixel 168 + 72 - 1 = 239 and the label's box begins at
        // 256.
        EXPECT_LT(right(ui.TestAllButton), label2Text);
        EXPECT_LT(right(ui.Label2), ui.MasterResultLabel->x());
        for (const TTestData& e : Form->Panels()) {
            EXPECT_LT(right(e.TestButton), e.ResultLabel->x());
            EXPECT_LT(right(e.DetailButton), e.ResultLabel->x());
        }
    }
}

TEST_F(MainWindow, DetailsTogglesBetweenFullAndCollapsedHeight)
{
    const TTestData& e = Form->Panel(4);
    // Written while the panel is collapsed, to show that folding only changes the height and
    // leaves the log alone.
    Form->Station()->Run().Add(4, QStringLiteral("kept"));
    e.DetailButton->click();
    // The height comes from the panel's Tag: checked gives the stored 307, unchecked gives 41.
    EXPECT_EQ(e.TestPanel->height(), 307);
    e.DetailButton->click();
    EXPECT_EQ(e.TestPanel->height(), 41);
    EXPECT_EQ(e.ResultMemo->Lines(), QStringList{QStringLiteral("kept")});
    // A neighbour is checked too, since the click finds its panel through the number in the
    // sender's Tag.
    EXPECT_EQ(Form->Panel(5).TestPanel->height(), 41);
    Controls(*Form).CyclicDetailButton->click();
    EXPECT_EQ(Controls(*Form).CyclicPanel->height(), 265);
}

TEST_F(MainWindow, DetailsClickOnAnEntryWithoutItsButtonWarnsAndChangesNothing)
{
    // The panel's Test button carries the same number.
    QObject* sender = Form->Panel(2).TestButton;
    // Deleting the widget turns the entry's QPointer to null, which is the state DetailButtonClick
    // tests for. A plain pointer would be left dangling here.
    delete Form->Panel(2).DetailButton;
    QString caption, text;
    // Armed before the call because the warning box blocks in its own event loop; nothing after
    // DetailButtonClick would run until somebody answers it.
    AnswerNextMessageBox([&](QMessageBox* box) {
        caption = box->windowTitle();
        text = box->text();
        box->accept();
    });
    // Called directly, since the button that would send the click no longer exists.
    Form->DetailButtonClick(sender);
    EXPECT_EQ(caption, QStringLiteral("Null DetailButton"));
    EXPECT_EQ(text, QStringLiteral("Failed to find detail button 2. Contact Software for details."));
    EXPECT_EQ(Form->Panel(2).TestPanel->height(), 41);
}

TEST_F(MainWindow, ConnectReadsProfileEnablesTestsAndShowsNotes)
{
    // The profile is read during Connect, so the feature byte has to be set first.
    Fake.Features = MakeFeatureByte(FeatureChannels128Mux32, false);
    // A leftover line and a FAIL give the clearing at Connect something to remove; without them
    // the checks at the end would pass on panels that were empty anyway.
    Form->Station()->Run().Add(3, QStringLiteral("from an earlier run"));
    Form->Station()->Run().SetState(3, tsFail);
    ConnectTo(QStringLiteral("sim-128"));

    EXPECT_EQ(Fake.CallsOf("ConnectA"), std::vector<std::string>{"ConnectA(\"sim-128\", 0)"});
    EXPECT_EQ(Form->Station()->Board().DeviceHandle, TFakeKorvexDrv::Handle);
    // Both profile values come from the one feature byte set above.
    EXPECT_EQ(Form->Station()->Board().ChannelCount, 128);
    EXPECT_TRUE(Form->Station()->Board().Mux32Board);
    EXPECT_TRUE(Controls(*Form).ConnectButton->isHidden());
    EXPECT_FALSE(Controls(*Form).DisconnectButton->isHidden());
    for (const TTestData& e : Form->Panels())
        EXPECT_TRUE(e.TestButton->isEnabled());
    EXPECT_TRUE(Blurb.isVisible());
    // States go back to untested; the logs, written before this board's session, go too.
    EXPECT_EQ(Form->Panel(3).ResultLabel->text(), QStringLiteral("untested"));
    EXPECT_EQ(Form->Panel(3).ResultMemo->Lines(), QStringList());
    EXPECT_EQ(Form->Station()->Run().Lines(3), QStringList());
    EXPECT_EQ(Form->Station()->Run().State(3), tsUntested);
    EXPECT_EQ(Controls(*Form).MasterResultLabel->text(), QStringLiteral("untested"));
}

TEST_F(MainWindow, ConnectWithEmptyHostPassesNullAndFailureReturnsSilently)
{
    // Status 1 makes the fake refuse, which lets one test cover both the null host and the way
    // back from a refusal.
    Fake.FailWith("ConnectA", 1);
    ConnectTo(QString());
    EXPECT_EQ(Fake.CallsOf("ConnectA"), std::vector<std::string>{"ConnectA(null, 0)"});
    EXPECT_EQ(Form->Station()->Board().DeviceHandle, nullptr);
    // ConnectButtonClick hides the button before it tries and has to show it again on failure, or
    // the operator would have no way to retry.
    EXPECT_FALSE(Controls(*Form).ConnectButton->isHidden());
    EXPECT_TRUE(Controls(*Form).DisconnectButton->isHidden());
    EXPECT_FALSE(Form->Panel(0).TestButton->isEnabled());
    EXPECT_FALSE(Blurb.isVisible());
    // A refused Connect gives no handle, so the profile must not be asked for.
    EXPECT_TRUE(Fake.CallsOf("GetDeviceFeatures").empty());
}

TEST_F(MainWindow, DisconnectClearsEveryMemoAndState)
{
    ConnectTo(QStringLiteral("sim-64"));
    // Every entry gets a line and a PASS, so a panel the Disconnect forgot would stand out.
    for (size_t i = 0; i < Form->Station()->TestCount(); ++i) {
        Form->Station()->Run().Add(i, QStringLiteral("line"));
        Form->Station()->Run().SetState(i, tsPass);
    }
    // The library's failure must not keep the window connected: the handle is dropped and the
    // panels are cleared whatever status comes back.
    Fake.FailWith("Disconnect", 9); // ignored
    Controls(*Form).DisconnectButton->click();

    EXPECT_EQ(Fake.CallsOf("Disconnect"), std::vector<std::string>{"Disconnect(h)"});
    EXPECT_EQ(Form->Station()->Board().DeviceHandle, nullptr);
    for (size_t i = 0; i < Form->Station()->TestCount(); ++i) {
        const TTestData& e = Form->Panel(i);
        EXPECT_TRUE(Form->Station()->Run().Lines(i).isEmpty());
        EXPECT_EQ(Form->Station()->Run().State(i), tsUntested);
        EXPECT_TRUE(e.ResultMemo->Lines().isEmpty());
        EXPECT_EQ(e.ResultLabel->text(), QStringLiteral("untested"));
        EXPECT_FALSE(e.TestButton->isEnabled());
    }
    EXPECT_EQ(Controls(*Form).MasterResultLabel->text(), QStringLiteral("untested"));
    EXPECT_FALSE(Controls(*Form).ConnectButton->isHidden());
    EXPECT_TRUE(Controls(*Form).DisconnectButton->isHidden());
    EXPECT_EQ(Form->Station()->Board().ChannelCount, 64); // the profile of the last connection stays
}

TEST_F(MainWindow, OverallLabelShowsTestingAfterAnySingleTest)
{
    // PASS and FAIL are in the list because ShowTestState paints the overall label "testing..." as
    // soon as one entry is not untested, whatever its result. A verdict reaches that label only
    // through the OverallShown signal.
    const TTestState states[] = {tsPass, tsFail, tsTesting};
    for (TTestState state : states) {
        Form->Station()->Run().SetState(5, state);
        EXPECT_EQ(Form->Panel(5).ResultLabel->text(), StateStyles[state].Text);
        EXPECT_EQ(Controls(*Form).MasterResultLabel->text(), QStringLiteral("testing..."));
    }
    // The overall state is worked out anew from all entries, so taking back the only one that had
    // run returns it to untested.
    Form->Station()->Run().SetState(5, tsUntested);
    EXPECT_EQ(Controls(*Form).MasterResultLabel->text(), QStringLiteral("untested"));
}

TEST_F(MainWindow, TestAllPaintsPassOnlyWhenEveryTestPassed)
{
    // One script for Test All, with the overall label and the session's record that should follow
    // from it. The two texts differ for a run that did not finish: the label stays at "testing..."
    // and the record says INTERRUPTED.
    struct TCase {
        const char* Name;
        int Failing;  // entry that fails, -1 for none
        int Untested; // entry left untested, -1 for none
        const char* Overall;
        const char* Recorded; // the session's record of the run
    };
    // In the last case entry 0 fails and entry 7 never ends. A failure settles the run, so the
    // overall result is FAIL even though a result is missing.
    const TCase cases[] = {
        {"all pass", -1, -1, "PASS", "PASS"},
        {"last fails", 11, -1, "FAIL", "FAIL"},
        {"one untested", -1, 7, "testing...", "INTERRUPTED"},
        {"fail beats untested", 0, 7, "FAIL", "FAIL"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case needs a session with no runs in it. The new window is built before the old one
        // is destroyed, so two exist for a moment.
        Form = std::make_unique<TMainForm>(Fake.Drv());
        ConnectTo(QStringLiteral("sim-64"));
        std::vector<TTestState> results(12, tsPass);
        if (c.Failing >= 0)
            results[c.Failing] = tsFail;
        if (c.Untested >= 0)
            results[c.Untested] = tsUntested;
        PlayTests(results);
        Controls(*Form).TestAllButton->click();
        // All twelve run in each case: neither a failure nor a test without an ending stops Test
        // All.
        EXPECT_EQ(*Played, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
        EXPECT_EQ(Controls(*Form).MasterResultLabel->text(), QString::fromLatin1(c.Overall));

        // The session holds the run with the overall result shown, and one attempt of each test.
        const TBoardSession& session = Form->Station()->Run().Session();
        // Fatal, because front() on an empty vector is undefined.
        ASSERT_EQ(session.TestAllRuns.size(), 1u);
        EXPECT_EQ(OutcomeName(session.TestAllRuns.front().Overall), QString::fromLatin1(c.Recorded));
        EXPECT_TRUE(session.TestAllRuns.front().End.isValid());
        for (size_t i = 0; i < 12; ++i) {
            ASSERT_EQ(session.Attempts[i].size(), 1u) << "entry " << i;
            EXPECT_EQ(session.Attempts[i].front().StartedBy, TStartedBy::TestAll);
            // The expected outcome of entry i: FAIL if it is the failing one, INTERRUPTED if it is
            // the one left untested, otherwise PASS. The comparison with -1 never matches, which
            // is how "none" works.
            const char* outcome = static_cast<int>(i) == c.Failing ? "FAIL"
                : static_cast<int>(i) == c.Untested                ? "INTERRUPTED"
                                                                   : "PASS";
            EXPECT_EQ(OutcomeName(session.Attempts[i].front().Outcome), QString::fromLatin1(outcome)) << "entry " << i;
        }
    }
}

TEST_F(MainWindow, TestAllRunsEveryTestWithoutABoard)
{
    // The real procedures run first and the script then ends each entry as PASS, so this is about
    // what reaches the library, not about the verdicts.
    PlayTests(std::vector<TTestState>(12, tsPass), true);
    // The DIO tests' jig prompts are answered as they open.
    QStringList prompts;
    // A std::function, because the handler has to name itself to arm the next answer. It does so
    // only after the first of the two prompts; arming a third time would leave an answer waiting
    // for a box that is not expected.
    std::function<void(QMessageBox*)> answer = [&](QMessageBox* box) {
        prompts << box->windowTitle();
        box->accept();
        if (prompts.size() < 2)
            AnswerNextMessageBox(answer);
    };
    AnswerNextMessageBox(answer);
    Controls(*Form).TestAllButton->click();
    EXPECT_EQ(Played->size(), 12u);
    EXPECT_EQ(prompts, (QStringList{"No Test Jig", "Test Jig Needed"}));
    // The real procedures ran against no board: the library saw only the null handle.
    const std::vector<std::string> resets = Fake.CallsOf("ADC_Reset");
    // Without this the loop below would pass on an empty list.
    EXPECT_FALSE(resets.empty());
    for (const std::string& call : resets)
        EXPECT_EQ(call, "ADC_Reset(null)");
}

TEST_F(MainWindow, ClosingTheWindowDuringTestAllStopsAfterTheRunningTest)
{
    PlayTests(std::vector<TTestState>(12, tsPass));
    // Copied before the slot is replaced, so the wrapper can play the scripted turn and then close
    // the window while Test All is still on the stack.
    const TTestProcedure first = Form->Station()->Procedure(0);
    Form->Station()->Procedure(0) = [this, first](TTestContext& ctx, const TBoard& board) {
        first(ctx, board);
        Form->close();
    };
    Form->show();
    Controls(*Form).TestAllButton->click();
    EXPECT_TRUE(Form->Closing());
    // Entry 0 had already passed when the window closed, and still entry 1 does not start: Test
    // All has to look at the closing state between tests.
    EXPECT_EQ(*Played, std::vector<int>{0});
    EXPECT_TRUE(Fake.CallsOf("ADC_Reset").empty());
}

TEST_F(MainWindow, CalibrationVoltagesRunsInItsPanel)
{
    ConnectTo(QStringLiteral("sim-64"));
    // The status shows up again in the panel's first line, so the number there is the library's
    // and not one the test made up.
    Fake.FailWith("ADC_Reset", 7);
    Form->Panel(3).TestButton->click();
    EXPECT_EQ(Form->Panel(3).ResultMemo->Lines(),
              (QStringList{"Error 7 from ADC_Reset.", "", "Calibration Voltages: Failed"}));
    EXPECT_EQ(Form->Panel(3).ResultLabel->text(), QStringLiteral("FAIL"));
    // The failure shows in the panel's own label only; a single test gives no overall verdict.
    EXPECT_EQ(Controls(*Form).MasterResultLabel->text(), QStringLiteral("testing..."));
}

TEST_F(MainWindow, InputTestPromptsTheOperatorWithAnInformationBoxInItsPanel)
{
    ConnectTo(QStringLiteral("sim-64"));
    // Fills the 64 readings a sim-64 scan asks for. Only channel 9 is off, at 0.5 V against an
    // allowed 0.010 V, so exactly one line is expected and its channel number shows that readings
    // are matched to the right channels.
    Fake.On.ADC_ImmediateGetScanV = [](KorvexHandle, double* readings, void*, void*) {
        for (int ch = 0; ch < 64; ++ch)
            readings[ch] = ch == 9 ? 0.5 : 0.0;
        return 0u;
    };
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The box opens inside the test started below, so the answer has to be waiting beforehand. Its
    // details are copied out because the box is gone once the click returns.
    AnswerNextMessageBox([&](QMessageBox* box) {
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    Form->Panel(4).TestButton->click();
    EXPECT_EQ(caption, QStringLiteral("A/D Jig Needed"));
    EXPECT_EQ(text, QStringLiteral("Connect the test jig with ground across the analog input leads."));
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_EQ(Form->Panel(4).ResultMemo->Lines(),
              QStringList{QStringLiteral("Channel  9: expected 0V±  0.010V, got   0.500V")});
    EXPECT_EQ(Form->Panel(4).ResultLabel->text(), QStringLiteral("FAIL"));
}

TEST_F(MainWindow, ClicksDuringARunningTestDoNotBreakIt)
{
    // What an operator can do while a test processes window messages, done from inside the
    // test's own library calls: run the same test again, Test All, disconnect, close the window.
    ConnectTo(QStringLiteral("sim-64"));
    int depth = 0;
    // The hook runs inside the test's own call. The counter lets only the first call act; without
    // it every further range call would click and close again.
    Fake.On.ADC_SetRange = [&](KorvexHandle, int32_t, uint32_t) {
        if (++depth == 1) {
            Form->Panel(3).TestButton->click(); // the same test again
            Controls(*Form).TestAllButton->click();
            // After this click the handle is gone while the test that was using it is still on the
            // stack, which is the situation the rest of the test examines.
            Controls(*Form).DisconnectButton->click();
            Form->close();
        }
        return 0u;
    };
    Form->show();
    Form->Panel(3).TestButton->click();

    EXPECT_TRUE(Form->Closing());
    EXPECT_FALSE(Form->TestRunning());
    EXPECT_EQ(Form->Station()->Board().DeviceHandle, nullptr);
    // The closed window makes isVisible false for all its children. isVisibleTo asks whether the
    // button would show if the window did.
    EXPECT_TRUE(Controls(*Form).ConnectButton->isVisibleTo(Form.get()));
    // Neither the nested click nor Test All started a run: one reset, one run's lines, written
    // into the memo that Disconnect had cleared.
    EXPECT_EQ(Fake.CallsOf("ADC_Reset").size(), 1u);
    // The board went before the test's next call: nothing more reached the library, and the
    // memo that Disconnect cleared got none of the lines about the missing board.
    EXPECT_EQ(CallsAfterDisconnect(), std::vector<std::string>{});
    EXPECT_EQ(Form->Panel(3).ResultMemo->Lines(), QStringList{});
    EXPECT_NE(Form->Station()->Run().State(3), tsTesting);
}

// A test that calls the board twice: a Disconnect during the first call cuts the second.
void ResetTwice(TTestContext& ctx, const TBoard& board)
{
    BeginTest(ctx);
    // This line tells the two logs apart: Disconnect clears it from the panel, but the session
    // keeps it in the attempt.
    ctx.Add(QStringLiteral("Resetting"));
    board.Drv.ADC_Reset(board.DeviceHandle);
    CallOk(ctx, board.Drv.ADC_Reset(board.DeviceHandle), "ADC_Reset");
    EndTest(ctx);
}

TEST_F(MainWindow, DisconnectDuringATestStopsItAtItsNextCallWithOneLine)
{
    // Entry 1's test makes two calls; the operator disconnects during the first (as a click
    // handled while the test processes messages). Alone and inside Test All, which stops after it.
    for (const bool testAll : {false, true}) {
        SCOPED_TRACE(testAll ? "Test All" : "its Test button");
        // The same fake serves both passes, so its calls are cleared or the count of resets would
        // include the first pass.
        Fake.ClearCalls();
        ConnectTo(QStringLiteral("sim-64"));
        PlayTests(std::vector<TTestState>(12, tsPass));
        // Set after PlayTests, which fills every slot and would overwrite it.
        Form->Station()->Procedure(1) = ResetTwice;
        // The status is 0, so the test has no library error to stop on; only the missing board can
        // end it.
        Fake.On.ADC_Reset = [this](KorvexHandle) {
            Controls(*Form).DisconnectButton->click();
            return 0u;
        };
        if (testAll)
            Controls(*Form).TestAllButton->click();
        else
            Form->Panel(1).TestButton->click();
        // Removed so that a later reset cannot click Disconnect again.
        Fake.On.ADC_Reset = nullptr;

        EXPECT_EQ(Fake.CallsOf("ADC_Reset").size(), 1u);
        EXPECT_EQ(CallsAfterDisconnect(), std::vector<std::string>{});
        EXPECT_EQ(Form->Panel(1).ResultMemo->Lines(), QStringList{QString::fromLatin1(TMainForm::BoardGoneLine)});
        EXPECT_EQ(Form->Station()->Run().State(1), tsFail);
        EXPECT_EQ(Form->Panel(1).ResultLabel->text(), QStringLiteral("FAIL"));
        EXPECT_FALSE(Form->TestRunning());
        if (testAll) {
            // Entry 1 runs ResetTwice, which notes no turn, so the list would also be {0} right
            // after it. Any further entry would have added its number.
            EXPECT_EQ(*Played, std::vector<int>{0}); // nothing after the stopped test
            EXPECT_EQ(Controls(*Form).MasterResultLabel->text(), QStringLiteral("FAIL"));
        }
        // The session ended at the Disconnect with the test cut short, its log as it was then;
        // the stop line and FAIL are the screen's alone.
        const TBoardSession& session = Form->Station()->Run().Session();
        EXPECT_FALSE(session.Open);
        ASSERT_EQ(session.Attempts[1].size(), 1u);
        // The session and the screen disagree on purpose: the record ends at the Disconnect with
        // the test unfinished, while the panel goes on to FAIL with the stop line.
        EXPECT_EQ(OutcomeName(session.Attempts[1].front().Outcome), QStringLiteral("INTERRUPTED"));
        EXPECT_EQ(session.Attempts[1].front().Lines, QStringList{QStringLiteral("Resetting")});
        EXPECT_EQ(session.Verdict(), QStringLiteral("INCOMPLETE"));
        if (testAll) {
            EXPECT_EQ(OutcomeName(session.Outcome(0)), QStringLiteral("PASS"));
            ASSERT_EQ(session.TestAllRuns.size(), 1u);
            EXPECT_EQ(OutcomeName(session.TestAllRuns.front().Overall), QStringLiteral("INTERRUPTED"));
        }
        // Not connected: no test can be started, Test All can.
        EXPECT_FALSE(Form->Panel(1).TestButton->isEnabled());
        EXPECT_TRUE(Controls(*Form).TestAllButton->isEnabled());
        EXPECT_TRUE(Controls(*Form).ConnectButton->isVisibleTo(Form.get()));
    }
}

// The operator disconnects and connects the next board before the stopped test has ended: the
// new board's panel stays untested and empty, on screen and in its session.
TEST_F(MainWindow, ATestStoppedByDisconnectLeavesTheNextBoardsPanelAlone)
{
    ConnectTo(QStringLiteral("sim-64"));
    Form->Station()->Procedure(1) = ResetTwice;
    Fake.On.ADC_Reset = [this](KorvexHandle) {
        Controls(*Form).DisconnectButton->click();
        // The next board is connected before the old test makes its second call. A handle that is
        // not null therefore does not tell the test that its own board is still there.
        ConnectTo(QStringLiteral("sim-64"));
        return 0u;
    };
    Form->Panel(1).TestButton->click();
    Fake.On.ADC_Reset = nullptr;

    // Shows that the second Connect stood, without which an untested, empty panel would mean
    // nothing.
    ASSERT_NE(Form->Station()->Board().DeviceHandle, nullptr);
    EXPECT_TRUE(Form->Station()->Run().Session().Open);
    EXPECT_EQ(Form->Station()->Run().State(1), tsUntested);
    EXPECT_EQ(Form->Panel(1).ResultLabel->text(), QStringLiteral("untested"));
    EXPECT_EQ(Form->Panel(1).ResultMemo->Lines(), QStringList());
    EXPECT_TRUE(Form->Station()->Run().Session().Attempts[1].empty());
    EXPECT_FALSE(Form->TestRunning());
}

// A test cut by Disconnect says so in its panel; one that writes into the board says what it may
// have left half written there. The line is about that board: the next board's panels start clean.
TEST_F(MainWindow, AStopLineSaysWhatTheBoardMayHoldAndStaysWithItsBoard)
{
    const QString stopped = QString::fromLatin1(TMainForm::BoardGoneLine);
    // Each entry with the words that follow the common stop line. DioPullup has none and shows
    // that the warning is not added for every test.
    const std::pair<TEntry, const char*> cases[] = {
        {DioPullup, ""},
        {Barcode, " The board may hold a partly written identity."},
        {ADCalibrate, " The board may hold a partly written calibration."},
        {DARanges, " The board may hold partly recorded DAC ranges."},
        {DACalibrate, " The board may hold a partly written calibration."},
    };
    for (const auto& [entry, partly] : cases) {
        SCOPED_TRACE(Form->Station()->Run().Titles()[static_cast<int>(entry)].toStdString());
        ConnectTo(QStringLiteral("sim-64"));
        // All entries run the same two resets, so the differing endings depend on which entry was
        // running and not on what its procedure did.
        Form->Station()->Procedure(entry) = ResetTwice;
        Fake.On.ADC_Reset = [this](KorvexHandle) {
            Controls(*Form).DisconnectButton->click();
            return 0u;
        };
        Form->Panel(entry).TestButton->click();
        Fake.On.ADC_Reset = nullptr;
        EXPECT_EQ(Form->Panel(entry).ResultMemo->Lines(), QStringList{stopped + QString::fromLatin1(partly)});

        // Connecting again is what takes the stop line away. Until then it has to stay readable,
        // since it concerns the board just removed.
        ConnectTo(QStringLiteral("sim-64"));
        EXPECT_EQ(Form->Panel(entry).ResultMemo->Lines(), QStringList());
        EXPECT_EQ(Form->Panel(entry).ResultLabel->text(), QStringLiteral("untested"));
        Controls(*Form).DisconnectButton->click();
    }
    // Lines of a run with no board connected are no board's either.
    PlayTests(std::vector<TTestState>(12, tsFail));
    // Replaces the scripted Barcode entry with one that leaves a line in its log, because the
    // scripted failures write none.
    Form->Station()->Procedure(Barcode) = [](TTestContext& ctx, const TBoard&) {
        BeginTest(ctx);
        ctx.Fail(QStringLiteral("Error [1] sending serial number string [SN0099] to device"));
        EndTest(ctx);
    };
    Controls(*Form).TestAllButton->click();
    ASSERT_EQ(Form->Panel(Barcode).ResultMemo->Lines().size(), 1);
    ConnectTo(QStringLiteral("sim-64"));
    for (const TTestData& e : Form->Panels())
        EXPECT_EQ(e.ResultMemo->Lines(), QStringList());
}

// Disconnect during the D/A Ramp: its Scope Check question about the gone board closes and the
// test stops at once; nobody has to answer it before the window is usable again.
TEST_F(MainWindow, DisconnectDuringTheRampClosesItsQuestionAndStopsAtOnce)
{
    ConnectTo(QStringLiteral("sim-64"));
    int steps = 0;
    Fake.On.DAC_OutputNCounts = [&](KorvexHandle, uint32_t, const uint16_t*) {
        // Disconnects in the third output call, so the ramp is well under way. The count checked
        // afterwards must still be 3: a fourth would mean an output was sent with the board gone.
        if (++steps == 3)
            Controls(*Form).DisconnectButton->click();
        return 0u;
    };
    const auto openQuestions = [] {
        int open = 0;
        // Each match adds 1, since the bool converts to int. Hidden boxes are left out because a
        // closed one may still exist.
        for (QWidget* w : QApplication::topLevelWidgets())
            open += w->objectName() == QStringLiteral("AskBox") && w->isVisible();
        return open;
    };
    // Should the question stay open, the operator answers it after a while: the test then returns,
    // late, and says so.
    QObject guard;
    bool answeredLate = false;
    QTimer::singleShot(3000, &guard, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->objectName() == QStringLiteral("AskBox")) {
                answeredLate = true;
                box->button(QMessageBox::Yes)->click();
            }
    });
    // Does not return until the ramp has ended, so if the question stayed open only the timer
    // above could get past this line.
    Form->Panel(DARamp).TestButton->click();
    Fake.On.DAC_OutputNCounts = nullptr;
    EXPECT_FALSE(answeredLate);
    EXPECT_EQ(openQuestions(), 0);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(Form->Panel(DARamp).ResultMemo->Lines(), QStringList{QString::fromLatin1(TMainForm::BoardGoneLine)});
    EXPECT_EQ(Form->Station()->Run().State(DARamp), tsFail);
    EXPECT_FALSE(Form->TestRunning());
    EXPECT_TRUE(Controls(*Form).TestAllButton->isEnabled());
    EXPECT_TRUE(Controls(*Form).CyclicGoButton->isEnabled());
}

// A board whose features could not be read, or name no channel count, keeps the board before's
// count in its profile; nothing is judged by it. The caption says so while it is connected, the
// input tests fail at once with one line, the monitor shows that line, and the board's session
// cannot pass.
TEST_F(MainWindow, ABoardThatGaveNoChannelCountIsNotJudgedByTheOneBefore)
{
    const QString station = QString::fromLatin1(StationCaption);
    // Board A supplies a known count of 16, so a count of 16 on board B can be recognized as a
    // leftover.
    Fake.Features = MakeFeatureByte(FeatureChannels16, false);
    ConnectTo(QStringLiteral("board-a"));
    EXPECT_EQ(Form->windowTitle(), station);
    Controls(*Form).DisconnectButton->click();
    // The two ways a board gives no count: the feature read fails, or it succeeds with a byte that
    // names no known count.
    struct TCase {
        const char* Name;
        uint32_t Status;
        uint8_t Features;
        const char* Caption;
    };
    const TCase cases[] = {
        {"features unread", 5, 0x00, "features not read - "},
        {"no channel code", 0, MakeFeatureByte(FeatureChannelsUnknown, false), "no channel count from the board - "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A status of 0 makes the call succeed, which is what the second case needs.
        Fake.FailWith("GetDeviceFeatures", c.Status);
        Fake.Features = c.Features;
        ConnectTo(QStringLiteral("board-b"));
        EXPECT_EQ(Form->Station()->Board().ChannelCount, 16);
        EXPECT_EQ(Form->windowTitle(), QString::fromLatin1(c.Caption) + station);
        const QString line = ChannelCountUnreportedLine(Form->Station()->Board());
        // An empty line here would make the log comparisons below meaningless.
        ASSERT_FALSE(line.isEmpty());
        for (const TEntry entry : {SEGround, SEUnipolar, SEBipolar, Differential}) {
            // Were the test to go on, it would ask for the jig.
            AnswerNextMessageBox([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); },
                                 std::chrono::milliseconds(500));
            Form->Panel(entry).TestButton->click();
            EXPECT_EQ(Form->Panel(entry).ResultMemo->Lines(), QStringList{line}) << entry;
            EXPECT_EQ(Form->Station()->Run().State(entry), tsFail) << entry;
        }
        QObject guard; // should the monitor run, it is stopped
        QTimer::singleShot(1000, &guard, [this] { Controls(*Form).CyclicStopButton->click(); });
        Controls(*Form).CyclicGoButton->click();
        // Fatal because item(0) is dereferenced next. Go has to leave exactly the one line and no
        // readings.
        ASSERT_EQ(Controls(*Form).CyclicList->count(), 1);
        EXPECT_EQ(Controls(*Form).CyclicList->item(0)->text(), line);
        EXPECT_FALSE(Form->Monitor()->Running());
        EXPECT_EQ(Form->Station()->Run().Session().Outcome(SEGround), TOutcome::Fail);
        Controls(*Form).DisconnectButton->click();
        EXPECT_EQ(Form->windowTitle(), station);
        Fake.FailWith("GetDeviceFeatures", 0);
    }
}

TEST_F(MainWindow, ClosingDuringATestLeavesItsAttemptInterrupted)
{
    for (const bool testAll : {false, true}) {
        SCOPED_TRACE(testAll ? "Test All" : "its Test button");
        // A closed window stays closed for running tests, so the second pass cannot reuse the
        // first one's.
        Form = std::make_unique<TMainForm>(Fake.Drv());
        ConnectTo(QStringLiteral("sim-64"));
        PlayTests(std::vector<TTestState>(12, tsPass));
        Form->Station()->Procedure(2) = [this](TTestContext& ctx, const TBoard&) {
            BeginTest(ctx);
            ctx.Add(QStringLiteral("before the close"));
            Form->close(); // as a SIGTERM closes the station
            ctx.Add(QStringLiteral("winding down"));
            EndTest(ctx);
        };
        Form->show();
        if (testAll)
            Controls(*Form).TestAllButton->click();
        else
            Form->Panel(2).TestButton->click();

        EXPECT_TRUE(Form->Closing());
        const TBoardSession& session = Form->Station()->Run().Session();
        EXPECT_FALSE(session.Open);
        // Complete and INCOMPLETE do not contradict each other: the session has been brought to an
        // end, but the tests in it do not add up to a verdict.
        EXPECT_TRUE(session.Complete());
        ASSERT_EQ(session.Attempts[2].size(), 1u);
        EXPECT_EQ(OutcomeName(session.Attempts[2].front().Outcome), QStringLiteral("INTERRUPTED"));
        // The second line was added after the close, when the attempt had already been ended, so
        // it is missing from the record.
        EXPECT_EQ(session.Attempts[2].front().Lines, QStringList{QStringLiteral("before the close")});
        EXPECT_EQ(session.Verdict(), QStringLiteral("INCOMPLETE"));
        EXPECT_TRUE(session.Attempts[3].empty()) << "nothing ran after the close";
        if (testAll) {
            ASSERT_EQ(session.TestAllRuns.size(), 1u);
            EXPECT_EQ(OutcomeName(session.TestAllRuns.front().Overall), QStringLiteral("INTERRUPTED"));
        }
    }
}

TEST_F(MainWindow, ConnectOpensABoardSessionAndDisconnectEndsIt)
{
    Fake.Features = MakeFeatureByte(FeatureChannels128Mux32, true);
    Fake.FailWith("ConnectA", 1);
    ConnectTo(QStringLiteral("sim-128"));
    EXPECT_FALSE(Form->Station()->Run().Session().Open) << "a refused Connect opens none";
    // Numbers begin at 1 with the first board, so 0 means that no session has been opened yet.
    EXPECT_EQ(Form->Station()->Run().Session().Number, 0u);

    Fake.FailWith("ConnectA", 0);
    ConnectTo(QStringLiteral("sim-128"));
    // Kept as a reference on purpose: the same object is read again after the Disconnect to see
    // that it ended but kept its attempts.
    const TBoardSession& session = Form->Station()->Run().Session();
    EXPECT_TRUE(session.Open);
    EXPECT_EQ(session.Number, 1u);
    EXPECT_EQ(session.Host, QStringLiteral("sim-128"));
    EXPECT_EQ(session.Profile.ChannelCount, 128);
    EXPECT_TRUE(session.Profile.Mux32Board);
    EXPECT_FALSE(session.Profile.DifferentialApplies);
    EXPECT_TRUE(session.Profile.BoardHasDacs);
    EXPECT_FALSE(session.Profile.FeaturesUnread);
    PlayTests(std::vector<TTestState>(12, tsFail));
    Form->Panel(3).TestButton->click();
    ASSERT_EQ(session.Attempts[3].size(), 1u);
    EXPECT_EQ(session.Attempts[3].front().StartedBy, TStartedBy::Single);

    Controls(*Form).DisconnectButton->click();
    EXPECT_FALSE(session.Open);
    EXPECT_TRUE(session.Complete());
    EXPECT_EQ(session.Attempts[3].size(), 1u) << "the record keeps what the cleared panels showed";
    // One failed test is enough for FAIL, though the other eleven never ran. Missing results lead
    // to INCOMPLETE only when nothing has failed.
    EXPECT_EQ(session.Verdict(), QStringLiteral("FAIL"));

    // The next board's feature byte cannot be read: its session says the profile is left over.
    Fake.FailWith("GetDeviceFeatures", 5);
    ConnectTo(QStringLiteral("sim-128"));
    EXPECT_TRUE(Form->Station()->Run().Session().Open);
    EXPECT_EQ(Form->Station()->Run().Session().Number, 2u);
    EXPECT_TRUE(Form->Station()->Run().Session().Attempts[3].empty());
    const TBoardProfile& unread = Form->Station()->Run().Session().Profile;
    // An unread profile is a mixture: the channel count is still the last board's 128, while the
    // mux flag turns false and differential turns true, the reverse of what that board had.
    EXPECT_TRUE(unread.FeaturesUnread);
    EXPECT_EQ(unread.ChannelCount, 128);
    EXPECT_FALSE(unread.Mux32Board);
    EXPECT_TRUE(unread.DifferentialApplies);
    EXPECT_TRUE(unread.BoardHasDacs);
}

TEST_F(MainWindow, EachRunOfATestIsAnAttemptWithItsFiguresAndNotApplicable)
{
    ConnectTo(QStringLiteral("sim-64"));
    TMeasurement figure;
    figure.Name = QStringLiteral("channel 3");
    figure.Value = 1.5;
    // Takes the figure by reference, which holds because the click below runs the procedure while
    // the figure is in scope.
    Form->Station()->Procedure(7) = [&figure](TTestContext& ctx, const TBoard&) {
        BeginTest(ctx);
        ctx.Measure(figure);
        // The reason given here does not become a log line; the attempt's only line is the fixed
        // sentence checked below.
        NotApplicableExit(ctx, QStringLiteral("no reason to run"));
    };
    Form->Panel(7).TestButton->click();
    Form->Station()->Procedure(7) = [](TTestContext& ctx, const TBoard&) {
        BeginTest(ctx);
        ctx.Fail(QStringLiteral("bad"));
        EndTest(ctx);
    };
    Form->Panel(7).TestButton->click();

    const std::vector<TAttempt>& attempts = Form->Station()->Run().Session().Attempts[7];
    // A repeated test adds an attempt and does not replace the one before, so the earlier result
    // can still be read at index 0.
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(OutcomeName(attempts[0].Outcome), QStringLiteral("NOT_APPLICABLE"));
    EXPECT_EQ(attempts[0].Lines, QStringList{QStringLiteral("This test does not apply.")});
    ASSERT_EQ(attempts[0].Measurements.size(), 1u);
    EXPECT_EQ(attempts[0].Measurements.front().Name, figure.Name);
    EXPECT_EQ(OutcomeName(attempts[1].Outcome), QStringLiteral("FAIL"));
    EXPECT_EQ(attempts[1].Lines, QStringList{QStringLiteral("bad")});
    // The figure of the first run must not carry over: measurements belong to one attempt.
    EXPECT_TRUE(attempts[1].Measurements.empty());
    EXPECT_EQ(Form->Panel(7).ResultLabel->text(), QStringLiteral("FAIL"));

    // The identity read-back writes into the Barcode panel, outside any attempt.
    Form->Button1Click();
    EXPECT_FALSE(Form->Station()->Run().Lines(Barcode).isEmpty());
    EXPECT_EQ(Form->Panel(Barcode).ResultMemo->Lines(), Form->Station()->Run().Lines(Barcode));
    // Lines can reach a panel's log without an attempt, so a log that is not empty is no proof
    // that a test ran.
    EXPECT_TRUE(Form->Station()->Run().Session().Attempts[Barcode].empty());
    EXPECT_FALSE(Form->Station()->Run().AttemptRunning());
}

TEST_F(MainWindow, MemoShowsExactlyThePanelsLogInTheRun)
{
    // A series of edits to one panel's log. The expected text is not listed: the run's own lines
    // are the reference for the memo.
    struct TCase {
        const char* Name;
        std::function<void(TRunModel&, size_t)> Edits;
    };
    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("\tb");
    const TCase cases[] = {
        {"an empty line into an empty log", [](TRunModel& r, size_t p) { r.Add(p, QString()); }},
        {"replace on an empty log", [&](TRunModel& r, size_t p) { r.ReplaceLast(p, a); }},
        {"delete on an empty log", [](TRunModel& r, size_t p) { r.DeleteLast(p); }},
        {"lines, one deleted",
         [&](TRunModel& r, size_t p) {
             r.Add(p, a);
             r.Add(p, b);
             r.DeleteLast(p);
         }},
        {"deleted to empty, then an empty line",
         [&](TRunModel& r, size_t p) {
             r.Add(p, a);
             r.DeleteLast(p);
             r.Add(p, QString());
         }},
        {"empty lines around a replaced one",
         [&](TRunModel& r, size_t p) {
             r.Add(p, QString());
             r.Add(p, a);
             r.ReplaceLast(p, b);
             r.Add(p, QString());
         }},
        {"cleared, then written",
         [&](TRunModel& r, size_t p) {
             r.Add(p, a);
             r.Clear(p);
             r.Add(p, b);
         }},
        {"every panel cleared",
         [&](TRunModel& r, size_t p) {
             r.Add(p, a);
             r.ClearAll();
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case starts from an empty log, since several of them are about the first edit.
        Form = std::make_unique<TMainForm>(Fake.Drv());
        c.Edits(Form->Station()->Run(), 4);
        const QStringList lines = Form->Station()->Run().Lines(4);
        const TMemo* memo = Form->Panel(4).ResultMemo;
        EXPECT_EQ(memo->Lines(), lines);
        // An empty log and a log holding one empty line both give an empty text and one block, so
        // only the comparison of Lines() above can tell them apart.
        EXPECT_EQ(memo->toPlainText(), lines.join(u'\n'));
        // A text document has at least one block even when empty, hence the lower bound of 1 for a
        // log without lines.
        EXPECT_EQ(memo->document()->blockCount(), std::max<qsizetype>(lines.size(), 1));
        EXPECT_TRUE(Form->Panel(5).ResultMemo->Lines().isEmpty());
    }
}

TEST_F(MainWindow, WhileATestRunsOnlyConnectionAndDetailsAreOffered)
{
    ConnectTo(QStringLiteral("sim-64"));
    // Each field starts at the opposite of what is expected, so a procedure that never ran would
    // fail the checks instead of passing them.
    struct TSeen {
        bool AnyTestButton = true;
        bool TestAll = true;
        bool Go = true;
        bool Disconnect = false;
        bool Details = false;
    };
    TSeen seen;
    Form->Station()->Procedure(2) = [this, &seen](TTestContext& ctx, const TBoard&) {
        BeginTest(ctx);
        // Starts at false and is or-ed over all panels, so a single enabled button is enough to
        // turn it true.
        seen.AnyTestButton = false;
        for (const TTestData& entry : Form->Panels())
            seen.AnyTestButton = seen.AnyTestButton || entry.TestButton->isEnabled();
        seen.TestAll = Controls(*Form).TestAllButton->isEnabled();
        seen.Go = Controls(*Form).CyclicGoButton->isEnabled();
        seen.Disconnect = Controls(*Form).DisconnectButton->isEnabled();
        seen.Details = Form->Panel(5).DetailButton->isEnabled();
        EndTest(ctx);
    };
    for (const bool testAll : {false, true}) {
        SCOPED_TRACE(testAll ? "Test All" : "its Test button");
        if (testAll) {
            PlayTests(std::vector<TTestState>(12, tsPass));
            // Taken after PlayTests, so the wrapper reads the buttons first and then ends the
            // entry as scripted.
            const TTestProcedure played = Form->Station()->Procedure(2);
            Form->Station()->Procedure(2) = [this, &seen, played](TTestContext& ctx, const TBoard& board) {
                seen.TestAll = Controls(*Form).TestAllButton->isEnabled();
                seen.Go = Controls(*Form).CyclicGoButton->isEnabled();
                played(ctx, board);
            };
            Controls(*Form).TestAllButton->click();
        } else {
            Form->Panel(2).TestButton->click();
        }
        EXPECT_FALSE(seen.TestAll);
        EXPECT_FALSE(seen.Go);
        // The wrapper used under Test All does not read these three, so they are judged in the
        // single-test pass only.
        if (!testAll) {
            EXPECT_FALSE(seen.AnyTestButton);
            EXPECT_TRUE(seen.Disconnect);
            EXPECT_TRUE(seen.Details);
        }
        // Restored once it ends.
        for (const TTestData& entry : Form->Panels())
            EXPECT_TRUE(entry.TestButton->isEnabled());
        EXPECT_TRUE(Controls(*Form).TestAllButton->isEnabled());
        EXPECT_TRUE(Controls(*Form).CyclicGoButton->isEnabled());
    }
}

TEST_F(MainWindow, CaptionSaysWhatFailedUntilAConnectOrScanSucceeds)
{
    const QString station = QString::fromLatin1(StationCaption);
    Form->show();
    // Showing the window starts a scan on its own. It is waited for here, so its end cannot fall
    // among the steps below.
    ASSERT_TRUE(PumpUntil([this] { return HostCombo()->count() == 2; }));
    EXPECT_EQ(Form->windowTitle(), station);

    // A refused Connect: the button comes back, the caption says so first and names the host
    // last (a title bar that cuts the middle keeps both ends).
    Fake.FailWith("ConnectA", 1);
    ConnectTo(QStringLiteral("sim-64/pulldwn"));
    EXPECT_TRUE(Controls(*Form).ConnectButton->isVisibleTo(Form.get()));
    const QString refused = QStringLiteral("not connected - ") + station + QStringLiteral(" - host sim-64/pulldwn");
    EXPECT_EQ(Form->windowTitle(), refused);
    // A scan that ends (any change of the window's width starts one) does not take it back.
    Controls(*Form).RedetectButton->click();
    ASSERT_TRUE(PumpUntil([this] { return HostCombo()->count() == 2; }));
    EXPECT_EQ(Form->windowTitle(), refused);
    // The extra 40 pixels change the width, which starts a scan with no click on Redetect.
    Form->resize(Form->width() + 40, Form->height());
    ASSERT_TRUE(PumpUntil([this] { return HostCombo()->count() == 2 && Controls(*Form).RedetectButton->isEnabled(); }));
    EXPECT_EQ(Form->windowTitle(), refused);
    // Nor does a failed scan, which adds its own reason; a good scan takes back only that.
    Fake.FailWith("ScanForDevicesA", 5);
    Controls(*Form).RedetectButton->click();
    EXPECT_TRUE(PumpUntil([&] {
        // The scan's reason is added behind the host. The two problems are kept in separate
        // fields, so each can be taken back without the other.
        return Form->windowTitle() == refused + QStringLiteral(" - network scan failed (error 5)");
    })) << Form->windowTitle().toStdString();
    Fake.FailWith("ScanForDevicesA", 0);
    Controls(*Form).RedetectButton->click();
    EXPECT_TRUE(PumpUntil([&] { return Form->windowTitle() == refused; })) << Form->windowTitle().toStdString();
    // Refused with no host given.
    ConnectTo(QString());
    // The refusal for the earlier host is replaced, not added to: only the latest Connect is
    // named.
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("not connected - ") + station + QStringLiteral(" - no host given"));
    // The next Connect that succeeds takes it back, and so does a Disconnect.
    Fake.FailWith("ConnectA", 0);
    ConnectTo(QStringLiteral("sim-64"));
    EXPECT_EQ(Form->windowTitle(), station);
    Controls(*Form).DisconnectButton->click();
    // Refused again after the Disconnect, to see that the caption is built from the new host with
    // nothing left of the earlier refusals.
    Fake.FailWith("ConnectA", 1);
    ConnectTo(QStringLiteral("bogus"));
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("not connected - ") + station + QStringLiteral(" - host bogus"));
}

// The record's warning leads the caption, ahead of the board and of a failed Connect, and goes
// when a write succeeds.
TEST_F(MainWindow, CaptionBeginsWithRecordNotSavedUntilAWriteSucceeds)
{
    const QString station = QString::fromLatin1(StationCaption);
    Form->show();
    ASSERT_TRUE(PumpUntil([this] { return HostCombo()->count() == 2; }));
    Fake.FailWith("ConnectA", 1);
    ConnectTo(QStringLiteral("sim-64"));
    // Set while a refusal already stands. ShowCaption puts this warning in front last, so it comes
    // out first: record, then refusal, then the station, then the host.
    Form->SetRecordNotSaved(true);
    EXPECT_EQ(Form->windowTitle(),
              QStringLiteral("record not saved - not connected - ") + station + QStringLiteral(" - host sim-64"));
    Form->SetRecordNotSaved(false);
    // Only the record's own flag is taken back; the refusal keeps its place at both ends of the
    // caption.
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("not connected - ") + station + QStringLiteral(" - host sim-64"));
}

TEST_F(MainWindow, WhileConnectedTheDeviceBoxKeepsTheConnectedHost)
{
    Form->show();
    ASSERT_TRUE(PumpUntil([this] { return HostCombo()->count() == 2; }));
    // sim-b is not the host a rescan would pick (the sorted list starts with sim-a); sim-zz is
    // typed and not listed; an empty host reaches the library's default board.
    for (const QString& host : {QStringLiteral("sim-b"), QStringLiteral("sim-zz"), QString()}) {
        SCOPED_TRACE(host.toStdString());
        ConnectTo(host);
        // The rest of the pass is about a connected window, so a refused Connect ends the test
        // here.
        ASSERT_NE(Form->Station()->Board().DeviceHandle, nullptr);
        Controls(*Form).RedetectButton->click();
        EXPECT_EQ(HostCombo()->currentText(), host); // also while the scan runs
        ASSERT_TRUE(PumpUntil([this] { return HostCombo()->count() == 2; }));
        EXPECT_EQ(HostCombo()->currentText(), host);

        // Not connected: as before, an empty box takes the first host.
        Controls(*Form).DisconnectButton->click();
        // Emptied so that the next scan has to choose a host itself, which for the listed sim-b
        // and sim-a is the first after sorting, sim-a.
        HostCombo()->setEditText(QString());
        Controls(*Form).RedetectButton->click();
        ASSERT_TRUE(PumpUntil([this] { return HostCombo()->count() == 2; }));
        EXPECT_EQ(HostCombo()->currentText(), QStringLiteral("sim-a"));
    }
}

TEST_F(MainWindow, ExpandedPanelsAndTheRunningTestAreScrolledIntoView)
{
    auto* scroll = Form->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const auto inView = [scroll](QWidget* panel) {
        // The panel's rectangle in the viewport's coordinates. contains() asks for all of it, so a
        // panel cut at the edge does not count as in view.
        const QRect shown(panel->mapTo(scroll->viewport(), QPoint(0, 0)), panel->size());
        return scroll->viewport()->rect().contains(shown);
    };
    Form->show();
    ConnectTo(QStringLiteral("sim-64"));
    QApplication::processEvents();
    // The window is shorter than the stack once a panel is open.
    Form->Panel(0).DetailButton->click();
    // Waited for because the scrolling is put off to a zero timer, after the layout has taken the
    // new height.
    ASSERT_TRUE(PumpUntil([&] { return inView(Form->Panel(0).TestPanel); }));
    Form->Panel(11).DetailButton->click();
    EXPECT_TRUE(PumpUntil([&] { return inView(Form->Panel(11).TestPanel); }));

    // Back to the top, so that panel 10 is out of view and only the start of its test can bring it
    // back.
    scroll->verticalScrollBar()->setValue(0);
    bool shownWhileRunning = false;
    Form->Station()->Procedure(10) = [&](TTestContext& ctx, const TBoard&) {
        BeginTest(ctx);
        // Read inside the running test. The scroll hangs on a zero timer, so events must have been
        // processed between the start signal and this line; a scroll that came only after the test
        // would leave this false.
        shownWhileRunning = inView(Form->Panel(10).TestPanel);
        EndTest(ctx);
    };
    // If the panel were in view already, the check after the click would prove nothing.
    ASSERT_FALSE(inView(Form->Panel(10).TestPanel));
    Form->Panel(10).TestButton->click();
    EXPECT_TRUE(shownWhileRunning);
}

TEST_F(MainWindow, TestClicksDuringTestAllStartNothing)
{
    ConnectTo(QStringLiteral("sim-64"));
    PlayTests(std::vector<TTestState>(12, tsPass));
    const TTestProcedure third = Form->Station()->Procedure(2);
    Form->Station()->Procedure(2) = [this, third](TTestContext& ctx, const TBoard& board) {
        Form->Panel(7).TestButton->click();
        Controls(*Form).TestAllButton->click();
        // A click on a disabled button does nothing in any case, so the rule itself is tried here
        // by asking for a run directly.
        EXPECT_FALSE(Form->RunTest(9));
        third(ctx, board);
    };
    Controls(*Form).TestAllButton->click();
    // Entries 7 and 9 appear once each and in their turn, so neither the nested click nor the
    // direct call ran or queued anything.
    EXPECT_EQ(*Played, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(Controls(*Form).MasterResultLabel->text(), QStringLiteral("PASS"));
    // Once Test All has ended, a test runs again.
    EXPECT_TRUE(Form->RunTest(7));
    EXPECT_EQ(Played->back(), 7);
}

TEST_F(MainWindow, EachTestButtonRunsTheProcedureItsPanelNames)
{
    ConnectTo(QStringLiteral("sim-64"));
    // Every panel names its procedure.
    for (size_t i = 0; i < Form->Station()->TestCount(); ++i)
        EXPECT_TRUE(static_cast<bool>(Form->Station()->Procedure(i))) << "entry " << i;
    PlayTests(std::vector<TTestState>(12, tsFail));
    // Out of panel order, so a button wired to the next entry to run, instead of its own, would be
    // noticed.
    for (size_t i : {11u, 0u, 5u}) {
        Form->Panel(i).TestButton->click();
        EXPECT_EQ(Played->back(), static_cast<int>(i));
        EXPECT_EQ(Form->Panel(i).ResultLabel->text(), QStringLiteral("FAIL"));
    }
    // One turn for each click: no button starts more than its own test.
    EXPECT_EQ(Played->size(), 3u);
}

TEST_F(MainWindow, ShowingStartsAScanAndSelectsTheFirstHost)
{
    Form->show();
    ASSERT_TRUE(PumpUntil([&] { return HostCombo()->count() == 2; }));
    EXPECT_EQ(HostCombo()->itemText(0), QStringLiteral("sim-a"));
    EXPECT_EQ(HostCombo()->currentText(), QStringLiteral("sim-a"));
    // The overall label keeps its designed distance from the master panel's right edge.
    EXPECT_EQ(Controls(*Form).MasterResultLabel->geometry().right() + 1 + 16, Controls(*Form).MasterPanel->width());
}

} // namespace
