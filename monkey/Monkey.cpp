/*
 * Plays a random operator on the station's windows until it closes the main one. On a timer tick
 * it collects the actions possible at that moment, draws one by weight and posts it to run a
 * millisecond later; an active modal window replaces the main window's choices with its own.
 * FPending keeps at most one action waiting, and FClosed ends the play. PlanFor derives the
 * boards, the tick and the moment of closing from the seed, while FRandom draws the actions, whose
 * choice also depends on what the station shows at each tick.
 */
#include "Monkey.h"

#include "app/BarcodeUnit.h"
#include "app/BlurbUnit.h"
#include "app/CyclicMonitor.h"
#include "app/MainUnit.h"
#include "app/RangeUnit.h"
#include "app/Station.h"
#include "discovery/DetectUnit.h"
#include "testsupport/GuiTestHelpers.h"
#include "testsupport/SimProfiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

#include <cstdio>

namespace {

// Boards the scan lists besides the good ones, so that tests fail, boards stop answering and
// the monitor's acquisition breaks while the monkey plays.
const char* const FaultyHosts[] = {
    "sim-64/dead-after:300",
    "sim-16/dead-after:60",
    "sim-64/fail:ADC_Reset=7",
    "sim-128/gnd:0.02",
    "sim-16/dio-stuck1:11",
    "sim-64/fail:BRD_SetModel=3",
    "sim-64/fail:ADC_AcquireGetDataV=9",
    "sim-64nd/fail:ADC_AcquireBegin=8",
    "sim-16/fail:DAC_RecordRange=9",
    "sim-64/latency-ms:1",
    "sim-64/udio-stuck1:7",
    "sim-64/fail:Disconnect=4",
};

// Hosts typed into the Device box: good, faulty, malformed and unknown.
const char* const TypedHosts[] = {
    "sim-64", "sim-16/pulldown/dac-range:0-5", "sim-64/dead-after:20", "sim-128/bogus", "sim-64/", "nosuchhost", "",
};

// An upper bound on a run's play, whatever the plan: then the monkey closes the station anyway.
constexpr qint64 MaxPlayMs = 60000;
// When the plan waits for a busy station to close it, it waits at most this many more actions.
constexpr int MaxBusyWait = 400;

// Flushes after each line, so that what was said is already out if the process crashes or hangs
// later.
void Say(const QString& line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Accepts null, so a control that does not exist counts as one that cannot be used. Qt also
// reports a widget as not visible when its parent is hidden.
bool Usable(const QWidget* w)
{
    return w && w->isVisible() && w->isEnabled();
}

// Falls back to the class name, so a modal window without an object name can still be told apart
// in the close line.
QString ModalName(const QWidget* modal)
{
    if (!modal)
        return QStringLiteral("none");
    return modal->objectName().isEmpty() ? QString::fromLatin1(modal->metaObject()->className()) : modal->objectName();
}

} // namespace

// All values come from one generator in a fixed order. Adding, removing or moving a draw changes
// the plan of existing seeds, and a run noted by its seed would no longer get the same plan.
TMonkeyPlan PlanFor(uint64_t seed)
{
    // The constant gives the plan a different seed from the plain one handed to FRandom, so the
    // two do not start from the same value.
    std::mt19937_64 random(seed ^ 0x6d6f6e6b6579ull);
    TMonkeyPlan plan;
    // The remainder of 51 gives a delay from 0 to 50.
    plan.ScanDelayMs = static_cast<uint32_t>(random() % 51);
    // One draw per host whether or not it is taken, so the later draws stay at the same place in
    // the sequence. With twelve hosts and a chance of one in three, about four are added on
    // average.
    for (const char* host : FaultyHosts)
        if (random() % 3 == 0)
            plan.ExtraHosts << QString::fromLatin1(host);
    // From 2 to 8 milliseconds.
    plan.TickMs = 2 + static_cast<int>(random() % 7);
    // Now and then a close before the station has settled, mostly after a good while of play.
    plan.CloseAfter = random() % 10 == 0 ? static_cast<int>(random() % 10) : 10 + static_cast<int>(random() % 300);
    // True for about 65 seeds in a hundred; Tick then holds the close back until a test or the
    // monitor is running, within MaxBusyWait.
    plan.CloseWhileBusy = random() % 100 < 65;
    return plan;
}

// Being a child of the main form, the monkey is deleted with it if it still exists then, and its
// timer and posted actions end with it.
TMonkey::TMonkey(TStationWindows& windows, uint64_t seed, const TMonkeyPlan& plan)
    : QObject(windows.MainForm.get()), FWindows(windows), FPlan(plan), FRandom(seed)
{
    FElapsed.start();
    connect(&FTimer, &QTimer::timeout, this, &TMonkey::Tick);
    FTimer.start(FPlan.TickMs);
}

// Gives 0 to below - 1. For 0 or 1 it returns 0 without a draw, so a result of 0 does not prove
// that a list has an entry: callers that use it as an index must make sure the list is not empty.
int TMonkey::Random(int below)
{
    return below <= 1 ? 0 : static_cast<int>(FRandom() % static_cast<uint64_t>(below));
}

// Also runs inside the event loop of an open dialog, so it has to cope with being called while an
// earlier action has not yet returned.
void TMonkey::Tick()
{
    // Comes before the returns below, so it keeps watching while an action is waiting and after
    // the close was asked for.
    CheckOneTestAtATime();
    if (FClosed || FPending)
        return;
    TMainForm* form = FWindows.MainForm.get();
    if (!form->isVisible())
        return;
    const bool busy = form->TestRunning() || form->Monitor()->Running();
    // With CloseAfter 50 and CloseWhileBusy set, the close comes at the first busy tick from 50
    // actions on, or at 450 actions even if the station is idle. The elapsed time ends the play
    // regardless of both.
    if ((FActions >= FPlan.CloseAfter && (!FPlan.CloseWhileBusy || busy || FActions >= FPlan.CloseAfter + MaxBusyWait))
        || FElapsed.elapsed() > MaxPlayMs) {
        Close();
        return;
    }
    const std::vector<TAction> choices = Choices(QApplication::activeModalWidget());
    int total = 0;
    for (const TAction& action : choices)
        total += action.Weight;
    // Nothing can be done at this moment; a later tick looks again.
    if (total == 0)
        return;
    // With weights 3, 1 and 6 the total is 10. A pick of 5 is not below 3 and becomes 2, is not
    // below 1 and becomes 1, and is below 6, so the third action is taken.
    int pick = Random(total);
    for (const TAction& action : choices) {
        if (pick < action.Weight) {
            Post(action);
            return;
        }
        pick -= action.Weight;
    }
}

// Reports, but does not stop the run. A line is printed when more tests are in the testing state
// than at any earlier tick: once two have been reported, later ticks with two stay silent and
// three are reported again.
void TMonkey::CheckOneTestAtATime()
{
    const std::vector<TTestData>& table = FWindows.MainForm->Panels();
    const TRunModel& run = FWindows.MainForm->Station()->Run();
    QStringList testing;
    for (size_t i = 0; i < table.size(); ++i)
        if (run.State(i) == tsTesting)
            testing << QStringLiteral("%1 '%2'").arg(i).arg(table[i].TitleLabel ? table[i].TitleLabel->text()
                                                                                : QString());
    if (testing.size() > FMostTesting) {
        FMostTesting = static_cast<int>(testing.size());
        Say(QStringLiteral("nested t=%1ms actions=%2 testing: %3")
                .arg(FElapsed.elapsed())
                .arg(FActions)
                .arg(testing.join(QStringLiteral(", "))));
    }
}

// The action runs from a single-shot timer and not inside Tick. A click may open a dialog that
// keeps its own event loop running within the call, and Qt does not fire a timer again while its
// slot is still active, so the monkey could not answer that dialog.
void TMonkey::Post(const TAction& action)
{
    FPending = true;
    // A test that runs in the meantime may open a dialog: then the person could not do it.
    QPointer<QWidget> modal = QApplication::activeModalWidget();
    // The pointer is null both when there was no modal window and when the window has been
    // destroyed since. This flag tells the two apart, so an action meant for a vanished dialog is
    // dropped and does not reach the main window.
    const bool hadModal = modal != nullptr;
    // Copied, as is the function below, because the action belongs to a list that is gone when
    // Tick returns.
    const std::string name = action.Name;
    QTimer::singleShot(1, this, [this, modal, hadModal, name, run = action.Do] {
        // Cleared before the action runs: if it opens a dialog, run() returns only after that
        // dialog has closed, and the ticks in between must be able to post the answer.
        FPending = false;
        if (FClosed || QApplication::activeModalWidget() != modal.data() || (hadModal && modal.isNull()))
            return;
        // Counted before the call for the same reason, so ticks during a dialog see the right
        // number. Actions dropped above are not counted.
        ++FActions;
        ++FCounts[name];
        run();
    });
}

// Sets FClosed first, which makes later ticks return early and discards an action that is still
// waiting. The state is gathered and printed before the window is asked to close, since closing
// may change it.
void TMonkey::Close()
{
    FClosed = true;
    TMainForm* form = FWindows.MainForm.get();
    QString testing = QStringLiteral("none");
    // If several tests are in the testing state, the last one with a title is named.
    for (size_t i = 0; i < form->Station()->TestCount(); ++i)
        if (form->Station()->Run().State(i) == tsTesting && form->Panel(i).TitleLabel)
            testing = form->Panel(i).TitleLabel->text();
    bool askOpen = false;
    for (QWidget* window : QApplication::topLevelWidgets())
        askOpen = askOpen || (window->objectName() == u"AskBox" && window->isVisible());
    QStringList counts;
    for (const auto& [name, count] : FCounts)
        counts << QStringLiteral("%1=%2").arg(QString::fromStdString(name)).arg(count);
    Say(QStringLiteral("tally %1").arg(counts.join(u' ')));
    Say(QStringLiteral("close t=%1ms actions=%2 running=%3 testing='%4' monitor=%5 modal=%6 ask=%7")
            .arg(FElapsed.elapsed())
            .arg(FActions)
            .arg(form->TestRunning() ? 1 : 0)
            .arg(testing)
            .arg(form->Monitor()->Running() ? 1 : 0)
            .arg(ModalName(QApplication::activeModalWidget()))
            .arg(askOpen ? 1 : 0));
    CloseAsTheOperatorDoes(form);
}

// While a modal window is active its choices are the sole ones, because Qt blocks input to the
// other windows, as it would for a person.
std::vector<TMonkey::TAction> TMonkey::Choices(QWidget* modal)
{
    std::vector<TAction> choices;
    if (modal)
        AddModalChoices(choices, modal);
    else
        AddMainWindowChoices(choices);
    return choices;
}

// Builds the list from what is usable now. The station can change before an action runs, so the
// button actions test Usable a second time.
void TMonkey::AddMainWindowChoices(std::vector<TAction>& choices)
{
    TMainForm* form = FWindows.MainForm.get();
    const TMainControls ui = Controls(*form);
    QComboBox* hosts = ui.HostCombo;
    if (Usable(hosts) && hosts->count() > 0)
        choices.push_back({"host", 3, [this, hosts] { hosts->setCurrentIndex(Random(hosts->count())); }});
    // A line edit exists only if the box is editable. Selecting everything first lets the typed
    // host replace the old text.
    if (Usable(hosts) && hosts->lineEdit())
        choices.push_back({"type-host", 1, [this, hosts] {
                               hosts->lineEdit()->selectAll();
                               const char* host = TypedHosts[Random(static_cast<int>(std::size(TypedHosts)))];
                               TypeKeys(hosts->lineEdit(), QString::fromLatin1(host));
                           }});
    // Refers to the choices by reference but is used only within this function; the stored action
    // keeps just the button pointer.
    auto click = [&choices](const char* name, int weight, QAbstractButton* button) {
        if (Usable(button))
            choices.push_back({name, weight, [button] {
                                   // click() alone would also press a hidden button.
                                   if (Usable(button))
                                       button->click();
                               }});
    };
    click("halvecor", 2, ui.HalvecorCheck);
    click("connect", 6, ui.ConnectButton);
    click("disconnect", 2, ui.DisconnectButton);
    click("redetect", 2, ui.RedetectButton);
    click("test-all", 4, ui.TestAllButton);
    click("go", 4, ui.CyclicGoButton);
    click("stop", 3, ui.CyclicStopButton);

    std::vector<QAbstractButton*> tests;
    // Starts with the monitor's button, and the others are added without a Usable test, so the
    // list is never empty and the index drawn from it is valid. A draw that hits an unusable
    // button does nothing, yet counts as an action.
    std::vector<QAbstractButton*> details{ui.CyclicDetailButton};
    for (const TTestData& entry : form->Panels()) {
        if (Usable(entry.TestButton))
            tests.push_back(entry.TestButton);
        if (entry.DetailButton)
            details.push_back(entry.DetailButton);
    }
    // The list is copied into the action, since this one ends with the function. It must not be
    // empty: Random(0) gives 0, which would then read past its end.
    if (!tests.empty())
        choices.push_back({"test", 8, [this, tests] {
                               QAbstractButton* button = tests[Random(static_cast<int>(tests.size()))];
                               if (Usable(button))
                                   button->click();
                           }});
    choices.push_back({"details", 2, [this, details] {
                           QAbstractButton* button = details[Random(static_cast<int>(details.size()))];
                           if (Usable(button))
                               button->click();
                       }});
    if (FWindows.BlurbForm && FWindows.BlurbForm->isVisible()) {
        TBlurbForm* notes = FWindows.BlurbForm.get();
        choices.push_back({"notes-close", 1, [notes] { CloseAsTheOperatorDoes(notes); }});
    }

    // The scope question stays open beside the window while the ramp runs.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == u"AskBox" && window->isVisible())
            if (auto* box = qobject_cast<QMessageBox*>(window))
                AddMessageBoxChoices(choices, box, "ask");
}

// The box may close before the action runs, so the box and its buttons are held by QPointer and
// tested again. The prefix and the label form the name in the tally, as in "ask-yes" or
// "inform-ok"; buttons other than Ok, Yes and No share "button".
void TMonkey::AddMessageBoxChoices(std::vector<TAction>& choices, QMessageBox* box, const char* prefix)
{
    QPointer<QMessageBox> target = box;
    const std::string name = prefix;
    for (QAbstractButton* button : box->buttons()) {
        const QMessageBox::StandardButton which = box->standardButton(button);
        const char* label = which == QMessageBox::Ok ? "ok"
            : which == QMessageBox::Yes              ? "yes"
            : which == QMessageBox::No               ? "no"
                                                     : "button";
        QPointer<QAbstractButton> b = button;
        // Each button weighs 4, Escape and closing 1 each. For a modal box with Yes and No the
        // total is 10, so each answer is drawn four times in ten.
        choices.push_back({name + "-" + label, 4, [b] {
                               if (b)
                                   b->click();
                           }});
    }
    choices.push_back({name + "-esc", 1, [target] {
                           if (target)
                               QTest::keyClick(target.data(), Qt::Key_Escape);
                       }});
    choices.push_back({name + "-close", 1, [target] {
                           if (target)
                               CloseAsTheOperatorDoes(target.data());
                       }});
}

// Tries the range and barcode forms by pointer, then message boxes, then treats the rest as
// unknown. The form actions keep plain pointers, which relies on Post running them only while the
// same modal window is still the active one.
void TMonkey::AddModalChoices(std::vector<TAction>& choices, QWidget* modal)
{
    QPointer<QWidget> target = modal;
    if (modal == FWindows.RangeForm.get()) {
        TRangeForm* form = FWindows.RangeForm.get();
        // Draws a row first and then a button within it, so every row is equally likely however
        // many buttons it has.
        choices.push_back({"range-pick", 3, [this, form] {
                               QButtonGroup* row
                                   = form->RangeButtons[Random(static_cast<int>(form->RangeButtons.size()))];
                               const QList<QAbstractButton*> buttons = row->buttons();
                               if (!buttons.isEmpty())
                                   buttons[Random(static_cast<int>(buttons.size()))]->click();
                           }});
        choices.push_back({"range-all", 2, [this, form] {
                               form->AllDACsButton[Random(static_cast<int>(form->AllDACsButton.size()))]->click();
                           }});
        choices.push_back({"range-ok", 4, [form] { form->OKButton->click(); }});
        choices.push_back({"range-cancel", 1, [form] { CloseAsTheOperatorDoes(form); }});
        choices.push_back({"range-esc", 1, [form] { QTest::keyClick(form, Qt::Key_Escape); }});
        return;
    }
    if (modal == FWindows.BarcodeForm.get()) {
        TBarcodeForm* form = FWindows.BarcodeForm.get();
        // Copied into the three typing actions, because this local is gone when they run. The
        // focus is looked up at that time, with Memo1 as the fallback when no widget has it.
        auto typeInto = [form](const QString& keys) {
            // The scanner types into whatever has the focus, as a keyboard does.
            QWidget* focus = form->focusWidget() ? form->focusWidget() : form->Memo1;
            TypeKeys(focus, keys);
        };
        choices.push_back({"barcode-valid", 5, [this, typeInto] { typeInto(BarcodeText()); }});
        choices.push_back({"barcode-garbage", 2, [this, typeInto] { typeInto(RandomText(40)); }});
        choices.push_back({"barcode-esc", 1, [typeInto] { typeInto(QStringLiteral("\x1b")); }});
        // Offered only while the button can be used, unlike the typing, Escape and close actions.
        if (Usable(form->OKButton))
            choices.push_back({"barcode-ok", 1, [form] { form->OKButton->click(); }});
        choices.push_back({"barcode-cancel", 1, [form] { CloseAsTheOperatorDoes(form); }});
        return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        AddMessageBoxChoices(choices, box, modal->objectName() == u"InformBox" ? "inform" : "box");
        return;
    }
    // A modal window the monkey does not know: a person would close it.
    choices.push_back({"other-close", 1, [target] {
                           if (target)
                               CloseAsTheOperatorDoes(target.data());
                       }});
}

QString TMonkey::BarcodeText()
{
    // Mostly the barcode of the board the Device box names; now and then another model's.
    const QString host = Controls(*FWindows.MainForm).HostCombo->currentText().section(u'/', 0, 0);
    // Drawn in any case and kept if the box names no known profile, as with "nosuchhost". The part
    // of the host before the first slash is what counts, so "sim-64/dead-after:300" is looked up
    // as "sim-64".
    QString model = QString::fromLatin1(SimProfiles[Random(static_cast<int>(std::size(SimProfiles)))].Model);
    if (Chance(80))
        if (const TSimProfile* p = SimProfileOf(host))
            model = QString::fromLatin1(p->Model);
    // The number is padded to five digits: 42 gives MK00042. Tabs separate the fields and the
    // newline ends the text.
    return QStringLiteral("4711\tMK%1\t%2\n").arg(Random(100000), 5, 10, QLatin1Char('0')).arg(model);
}

// The length runs from 0 to maxLength inclusive, so the result can be empty. Tabs and newlines are
// mixed in, which can break the text at places where a real barcode would not.
QString TMonkey::RandomText(int maxLength)
{
    // The array also holds the terminating NUL, which sizeof counts; taking 1 off below keeps that
    // NUL from being typed.
    static const char printable[] = "abcXYZ0123456789-_/:=. +*#\\";
    QString text;
    const int length = Random(maxLength + 1);
    for (int i = 0; i < length; ++i) {
        if (Chance(10))
            text += Chance(60) ? u'\t' : u'\n';
        else
            text += QLatin1Char(printable[Random(static_cast<int>(sizeof(printable)) - 1)]);
    }
    return text;
}
