// The station's run without a window: its plan run on the simulated board library with a scripted
// operator, as the window's clicks run it, and what the panels, the attempts and the record say.
#include "app/PanelTable.h"
#include "station/StationRun.h"
#include "testsupport/QStringPrinter.h"
#include "testsupport/ScriptedOperator.h"
#include "testsupport/SimBoardFixture.h"
#include "testsupport/SimProfiles.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

// One letter a panel, in panel order. States: P pass, F fail, T testing, - untested.
std::string States(const TRunModel& run)
{
    std::string letters;
    for (size_t i = 0; i < run.PanelCount(); ++i)
        letters += "-TPF"[run.State(i)];
    return letters;
}

// Each test's outcome in the session: P pass, F fail, N not applicable, I interrupted, - not run.
std::string Outcomes(const TBoardSession& session)
{
    std::string letters;
    for (size_t i = 0; i < session.Attempts.size(); ++i) {
        switch (session.Outcome(i)) {
        case TOutcome::Pass:
            letters += 'P';
            break;
        case TOutcome::Fail:
            letters += 'F';
            break;
        case TOutcome::NotApplicable:
            letters += 'N';
            break;
        case TOutcome::Interrupted:
            letters += 'I';
            break;
        default:
            letters += '-';
            break;
        }
    }
    return letters;
}

// Runs its own slot once the event loop next turns: inside the running test's ProcessMessages.
void Soon(TStationRun& station, std::function<void()> step)
{
    QTimer::singleShot(0, &station, std::move(step));
}

struct TRunScript {
    const char* Name;
    const char* Host;
    // What the operator does; the station is connected to Host first.
    std::function<void(TStationRun&, TScriptedOperator&)> Play;
    // The panels as the operator sees them when the script ends.
    const char* States;
    // A panel's log when the script ends, when one is named.
    int Panel;
    QStringList Lines;
    // The session's tests, once the board has left.
    const char* Outcomes;
    // The last Test All run's verdict (NotRun when the script ran none).
    TOutcome TestAll;
    // The record's verdict of the session.
    const char* Verdict;
};

TEST(StationRun, ScriptsRunWithoutAWindow)
{
    const TRunScript scripts[] = {
        {"connect and pass",
         "sim-64",
         [](TStationRun& station, TScriptedOperator&) { station.TestAll(); },
         "PPPPPPPPPPPP",
         -1,
         {},
         "PPPPPPPPPPPP",
         TOutcome::Pass,
         "PASS"},
        {"not applicable",
         "sim-128",
         [](TStationRun& station, TScriptedOperator&) { EXPECT_TRUE(station.RunTest(DARanges)); },
         "---------P--",
         DARanges,
         {"This test does not apply."},
         "---------N--",
         TOutcome::NotRun,
         "INCOMPLETE"},
        {"Disconnect during test 3",
         "sim-64",
         [](TStationRun& station, TScriptedOperator&) {
             QObject::connect(&station.Run(), &TRunModel::AttemptStarted, &station, [&station](int panel) {
                 if (panel == DioLoopback)
                     Soon(station, [&station] { station.Disconnect(); });
             });
             station.TestAll();
             EXPECT_FALSE(station.Connected());
         },
         "--F---------",
         DioLoopback,
         {QString::fromLatin1(TStationRun::BoardGoneLine)},
         "PPI---------",
         TOutcome::Interrupted,
         "INCOMPLETE"},
        {"close during D/A Ramp",
         "sim-64",
         [](TStationRun& station, TScriptedOperator& op) {
             op.LeaveQuestionsOpen = true;
             op.OnAsked = [&station] { Soon(station, [&station] { station.Close(); }); };
             EXPECT_TRUE(station.RunTest(DARamp));
             EXPECT_TRUE(station.Closing());
         },
         "----------F-",
         DARamp,
         {"Fail: The station closed before the tester answered."},
         "----------I-",
         TOutcome::NotRun,
         "INCOMPLETE"},
        {"a test clicked while one runs",
         "sim-64",
         [](TStationRun& station, TScriptedOperator&) {
             bool refused = false;
             QObject::connect(&station.Run(), &TRunModel::AttemptStarted, &station, [&station, &refused](int panel) {
                 if (panel == DioPullup)
                     Soon(station, [&station, &refused] { refused = !station.RunTest(Barcode); });
             });
             EXPECT_TRUE(station.RunTest(DioPullup));
             EXPECT_TRUE(refused);
             EXPECT_FALSE(station.TestRunning());
         },
         "-P----------",
         -1,
         {},
         "-P----------",
         TOutcome::NotRun,
         "INCOMPLETE"},
        {"Test All with a failing test",
         "sim-64/dio-stuck1:11",
         [](TStationRun& station, TScriptedOperator&) { station.TestAll(); },
         "PPFPPPPPPPPP",
         -1,
         {},
         "PPFPPPPPPPPP",
         TOutcome::Fail,
         "FAIL"},
    };
    for (const TRunScript& script : scripts) {
        SCOPED_TRACE(script.Name);
        const TSimProfile* profile = SimProfileOf(QString::fromLatin1(script.Host));
        ASSERT_NE(profile, nullptr);
        TScriptedOperator op;
        op.Model = profile->Model;
        TStationRun station(TSimBoardFixture::Drv(), PanelPlan());
        station.SetOperator(&op);
        int mostAtOnce = 0;
        QObject::connect(&station.Run(), &TRunModel::StateChanged, &station,
                         [&] { mostAtOnce = std::max(mostAtOnce, station.Run().TestingCount()); });
        ASSERT_TRUE(station.Connect(script.Host));
        script.Play(station, op);

        EXPECT_EQ(States(station.Run()), script.States);
        if (script.Panel >= 0) {
            EXPECT_EQ(station.Run().Lines(static_cast<size_t>(script.Panel)), script.Lines);
        }
        EXPECT_LE(mostAtOnce, 1) << "a test ran inside another";
        if (station.Connected())
            station.Disconnect();
        const TBoardSession& session = station.Run().Session();
        EXPECT_EQ(Outcomes(session), script.Outcomes);
        EXPECT_EQ(session.TestAllRuns.empty() ? TOutcome::NotRun : session.TestAllRuns.back().Overall, script.TestAll);
        EXPECT_EQ(session.Verdict(), QString::fromLatin1(script.Verdict));
    }
}

} // namespace
