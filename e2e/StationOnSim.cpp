/*
 * Drives the station's windows on the simulated board library through clicks and keystrokes, then
 * checks that the widgets and the run's session agree. A test connects first, runs one test or all
 * of them, and compares the results while the board is still connected. ExpectQuietAndDisconnects
 * belongs last, because disconnecting empties the logs and states that the other checks read.
 */
#include "StationOnSim.h"

#include "app/BlurbUnit.h"
#include "app/MainUnit.h"
#include "app/Memo.h"
#include "app/PanelTable.h"
#include "discovery/DetectUnit.h"
#include "station/NumberFormats.h"
#include "testsupport/GuiTestHelpers.h"
#include "testsupport/SimBoardFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace std::chrono_literals;

const TProfile& ProfileOf(const QString& host)
{
    if (const TSimProfile* p = SimProfileOf(host))
        return *p;
    ADD_FAILURE() << "no profile for " << host.toStdString();
    // ADD_FAILURE does not leave the function, so a reference must still be returned; the test has
    // already failed by then.
    return Profiles[0];
}

TOutcome OutcomeShown(const QString& state, const QStringList& lines)
{
    // Any text other than PASS or FAIL, an empty one included, counts as still testing.
    const TTestState shown = state == u"PASS" ? tsPass : state == u"FAIL" ? tsFail : tsTesting;
    return OutcomeShown(shown, lines);
}

TStationOperator::TBench BenchFor(const QString& host, const std::array<int, DacCount>& ranges)
{
    return {ItemCode + u'\t' + Serial + u'\t' + QLatin1String(ProfileOf(host).Model) + u'\n', ranges};
}

StationOnSim::StationOnSim() : Windows(CreateStationWindows(TSimBoardFixture::Drv()))
{
    Form = Windows.MainForm.get();
    Form->show();
}

StationOnSim::~StationOnSim()
{
    // The destructor's body runs before the Windows member is destroyed, so the form can still be
    // reached here; it may be null.
    if (Windows.BlurbForm)
        Windows.BlurbForm->hide();
}

testing::AssertionResult StationOnSim::Connect(const QString& host, bool halvecor)
{
    const TMainControls ui = Controls(*Form);
    QComboBox* const hosts = ui.HostCombo;
    if (!PumpUntil([hosts] { return hosts->count() >= 4; }, 20s))
        return testing::AssertionFailure() << "the scan listed " << hosts->count() << " hosts";
    // findText gives -1 for a host the scan did not list, such as one with a fault suffix, and
    // that host is typed instead.
    const int listed = hosts->findText(host);
    if (listed >= 0) {
        hosts->setCurrentIndex(listed);
    } else {
        hosts->lineEdit()->selectAll();
        TypeKeys(hosts->lineEdit(), host);
    }
    if (hosts->currentText() != host)
        return testing::AssertionFailure() << "the Device box reads " << hosts->currentText().toStdString();
    // A click toggles the box, so it is clicked only when its state differs from the one wanted.
    if (ui.HalvecorCheck->isChecked() != halvecor)
        ui.HalvecorCheck->click();
    ui.ConnectButton->click();
    // Checked straight after the click with no waiting: connecting has to finish inside the
    // click's handler.
    if (!ui.DisconnectButton->isVisible() || Form->Station()->Board().DeviceHandle == nullptr)
        return testing::AssertionFailure() << "not connected to " << host.toStdString();
    return testing::AssertionSuccess();
}

std::unique_ptr<TStationOperator> StationOnSim::TestAll(const TStationOperator::TBench& bench)
{
    // The operator must exist before the click, which returns only when the run is over; prompts
    // raised meanwhile need it.
    auto op = std::make_unique<TStationOperator>(Windows, bench, RunDeadline);
    Controls(*Form).TestAllButton->click();
    return op;
}

std::unique_ptr<TStationOperator> StationOnSim::TestOne(size_t entry, const TStationOperator::TBench& bench)
{
    auto op = std::make_unique<TStationOperator>(Windows, bench, RunDeadline);
    Form->Panel(entry).TestButton->click();
    return op;
}

QStringList StationOnSim::Log(size_t entry) const
{
    return Form->Station()->Run().Lines(entry);
}

QString StationOnSim::State(size_t entry) const
{
    return Form->Panel(entry).ResultLabel->text();
}

void StationOnSim::ExpectRecordedAsShown(const QString& host) const
{
    ExpectTestAllRecorded(Form->Station()->Run(), host);
    const TBoardSession& session = Form->Station()->Run().Session();
    ASSERT_EQ(session.Attempts.size(), size_t(EntryCount));
    for (size_t i = 0; i < EntryCount; ++i) {
        SCOPED_TRACE(Form->Panel(i).TitleLabel->text().toStdString());
        ASSERT_FALSE(session.Attempts[i].empty());
        // Takes the first attempt, so the panels match only if nothing ran in this session before
        // the Test All.
        const TAttempt& attempt = session.Attempts[i].front();
        EXPECT_EQ(Form->Panel(i).ResultMemo->toPlainText(), attempt.Lines.join(u'\n'))
            << "the memo paints what the attempt holds";
        // The label alone is not enough: a test that does not apply shows as passed but is
        // recorded as not applicable, so the log lines help decide.
        EXPECT_EQ(OutcomeName(attempt.Outcome), OutcomeName(OutcomeShown(State(i), Log(i))))
            << "shown " << State(i).toStdString();
    }
    ASSERT_FALSE(session.TestAllRuns.empty());
    EXPECT_EQ(OutcomeName(session.TestAllRuns.front().Overall), Controls(*Form).MasterResultLabel->text());
}

void StationOnSim::ExpectQuietAndDisconnects()
{
    // The list also holds hidden windows, hence the visibility check.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const QString name = window->objectName();
        if (name == u"InformBox" || name == u"AskBox" || name == u"RangeForm" || name == u"BarcodeForm") {
            EXPECT_FALSE(window->isVisible()) << name.toStdString() << " left open";
        }
    }
    EXPECT_FALSE(Form->TestRunning());
    const TMainControls ui = Controls(*Form);
    ui.DisconnectButton->click();
    EXPECT_TRUE(ui.ConnectButton->isVisible());
    EXPECT_EQ(Form->Station()->Board().DeviceHandle, nullptr);
    for (size_t i = 0; i < EntryCount; ++i) {
        EXPECT_TRUE(Log(i).isEmpty()) << "entry " << i;
        EXPECT_EQ(Form->Station()->Run().State(i), tsUntested) << "entry " << i;
    }
}

void TestAllOnSim::SetUpTestSuite()
{
    // A scan as quick as the library allows.
    qputenv("KORVEXSIM_SCAN_DELAY_MS", "0");
    DecimalSeparator = QLatin1Char('.');
}
