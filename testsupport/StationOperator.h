// A scripted operator for the real station windows: while a run goes on it polls the screen,
// answers each prompt the way its table says, and notes what it saw.
#pragma once

#include "devicelib/KorvexCodes.h"
#include "station/TestContext.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

struct TStationWindows;
class QWidget;

class TStationOperator : public QObject {
    Q_OBJECT
public:
    // What the operator knows of the board on the bench: the barcode on it and the ranges its
    // DACs run in (range indexes, as the range dialog's rows number them).
    struct TBench {
        QString Barcode; // item code, Tab, serial, Tab, model, Enter
        std::array<int, DacCount> DacRanges{3, 3, 3, 3};
        // What the test hears from the scope question: Yes, No, or 0 when the box goes without
        // an answer, as a box that cannot be shown answers.
        int32_t ScopeAnswer = TPendingQuestion::IdYes;
    };

    // Starts polling at once. After `deadline` the operator gives up and closes the main window,
    // so that a run that hangs ends (and fails its test) instead of hanging the suite.
    TStationOperator(TStationWindows& windows, TBench bench, std::chrono::milliseconds deadline);

    // Every prompt answered, in order, as "panel entry: window name: caption".
    QStringList Prompts;
    // The most panels seen showing "testing..." at one moment: more than one is a nested run.
    int MostTestsAtOnce = 0;
    bool TimedOut = false;

private:
    struct TPromptAnswer {
        const char* ObjectName;
        std::function<void(QWidget*)> Answer;
    };

    void Poll();

    TStationWindows& FWindows;
    TBench FBench;
    std::chrono::milliseconds FDeadline;
    std::vector<TPromptAnswer> FAnswers;
    // Windows answered while still on screen (a box closes when its answer has been handled).
    std::vector<QPointer<QWidget>> FAnswered;
    QElapsedTimer FElapsed;
    QTimer FTimer;
};
