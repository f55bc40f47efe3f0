// The monkey: a random person at the station's real windows. On a timer every few milliseconds it
// does one thing a person could do (the open modal window first, as a person must), checks that no
// two panels test at once, and at a random moment closes the main window as the operator does.
// Everything it does and sees goes to stdout, one line an event, for the run's parent to read.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

struct TStationWindows;
class QMessageBox;
class QWidget;

// What a run does, all drawn from its seed: the simulator's knobs and the monkey's pace.
struct TMonkeyPlan {
    uint32_t ScanDelayMs = 0;
    QStringList ExtraHosts; // faulty boards the scan lists besides the good ones
    int TickMs = 5;
    int CloseAfter = 0;         // actions before the close
    bool CloseWhileBusy = true; // then wait for a test or the monitor to be running
};

// The run's plan from its seed (the parent prints it, the child follows it).
TMonkeyPlan PlanFor(uint64_t seed);

class TMonkey : public QObject {
    Q_OBJECT
public:
    TMonkey(TStationWindows& windows, uint64_t seed, const TMonkeyPlan& plan);

private:
    struct TAction {
        std::string Name;
        int Weight;
        std::function<void()> Do;
    };

    void Tick();
    void CheckOneTestAtATime();
    // The actions a person could take now: on the modal window alone when one is open.
    std::vector<TAction> Choices(QWidget* modal);
    void AddMainWindowChoices(std::vector<TAction>& choices);
    void AddModalChoices(std::vector<TAction>& choices, QWidget* modal);
    void AddMessageBoxChoices(std::vector<TAction>& choices, QMessageBox* box, const char* prefix);
    // Runs the action from its own timer, so that a test it starts (which processes events)
    // leaves the tick's timer free to keep checking and acting.
    void Post(const TAction& action);
    void Close();
    QString BarcodeText();
    // Scanner garbage: printable characters with Tabs and Enters among them.
    QString RandomText(int maxLength);
    int Random(int below); // 0 .. below - 1
    bool Chance(int percent) { return Random(100) < percent; }

    TStationWindows& FWindows;
    TMonkeyPlan FPlan;
    std::mt19937_64 FRandom;
    QTimer FTimer;
    QElapsedTimer FElapsed;
    std::map<std::string, int> FCounts;
    int FActions = 0;
    bool FPending = false; // an action is posted and has not started yet
    bool FClosed = false;
    int FMostTesting = 1; // the most panels testing at once reported so far
};
