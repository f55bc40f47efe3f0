// A test panel without a window, for unit tests of test procedures: the log is a list of lines,
// states and prompts are recorded, and the operator's answers are scripted. It is its own
// operator: Operator() is this object, whose script and records are public.
#pragma once

#include "station/PanelLog.h"
#include "station/TestContext.h"
#include "testsupport/QStringPrinter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class TScriptedContext : public TTestContext, public TOperator {
public:
    // The panel's log, by the rules the station's panels follow; a test may fill it beforehand
    // (the lines of an earlier run).
    TPanelLog Log;
    const QStringList& Lines() const { return Log.Lines(); }
    std::vector<TTestState> States; // every state shown, in order
    struct TPrompt {
        QString Text;
        QString Caption;
    };
    std::vector<TPrompt> Prompts; // every information box, in order
    int MessagePumps = 0;
    bool IsClosing = false;
    bool Halvecor = false;
    // Runs when the operator would see an information box (after it is recorded).
    std::function<void(const TPrompt&)> OnInform;

    // Yes/no questions asked, in order (Text = prompt, Caption = title). Each is answered with
    // QuestionAnswer once the test has polled it PollsBeforeAnswer times without an answer.
    std::vector<TPrompt> Questions;
    int32_t QuestionAnswer = TPendingQuestion::IdYes;
    int PollsBeforeAnswer = 0;
    // Questions the test withdrew unanswered.
    int WithdrawnQuestions = 0;

    // The DAC range dialog: how often it opened, and the operator's choice (none = closed
    // without OK). The preset the dialog shows is every row at index 3.
    int RangeDialogs = 0;
    std::optional<std::array<int, DacCount>> DacRangeAnswer = std::array<int, DacCount>{3, 3, 3, 3};

    // The barcode dialog: how often it opened, and what the scan gives. The barcode the operator
    // scans is written as the dialog writes it, through the binding the test gave (so a board
    // that has left refuses it); OnScanBarcode, when set, gives the dialog's result instead. With
    // neither the operator closes the dialog, nothing written.
    int BarcodeDialogs = 0;
    struct TScannedBarcode {
        QByteArray Model;
        QByteArray Serial;
    };
    std::optional<TScannedBarcode> ScannedBarcode;
    std::function<TBarcodeScan(KorvexHandle)> OnScanBarcode;

    QString Caption;

    // Every figure, bit check and decisive answer the test reported, in order, and whether (and
    // why) it said it does not apply.
    std::vector<TMeasurement> Measurements;
    std::vector<TBitCheck> BitChecks;
    std::vector<TOperatorAnswer> Answers;
    bool NotApplicable = false;
    QString NotApplicableReason;

    // A fake millisecond clock: it moves only when the test sleeps (by the time slept) or when
    // the test script moves it (a slow library call). Start it just below 2^32 to wrap it.
    uint32_t Tick = 0;
    std::vector<uint32_t> Sleeps; // every sleep, in milliseconds, in order

    TTestState State() const { return States.empty() ? tsUntested : States.back(); }

    void Add(const QString& line) override { Log.Add(line); }
    void ReplaceLast(const QString& line) override { Log.ReplaceLast(line); }
    void DeleteLast() override { Log.DeleteLast(); }
    void Clear() override { Log.Clear(); }
    void ShowState(TTestState state) override { States.push_back(state); }
    void ProcessMessages() override { ++MessagePumps; }
    bool Closing() const override { return IsClosing; }
    bool HalvecorChecked() const override { return Halvecor; }
    void Inform(const QString& text, const QString& caption) override;
    std::unique_ptr<TPendingQuestion> AskYesNoLater(const QString& prompt, const QString& title) override;
    bool AskDacRanges(std::array<int, DacCount>& rangeIndexes) override;
    TBarcodeScan ScanBarcode(KorvexHandle handle, const TKorvexDrv& drv) override;
    void SetCaption(const QString& caption) override { Caption = caption; }
    void Measure(const TMeasurement& measurement) override { Measurements.push_back(measurement); }
    void CheckBits(const TBitCheck& check) override { BitChecks.push_back(check); }
    void Answered(const TOperatorAnswer& answer) override { Answers.push_back(answer); }
    void MarkNotApplicable(const QString& reason) override
    {
        NotApplicable = true;
        NotApplicableReason = reason;
    }
    uint32_t TickCount() override { return Tick; }
    void Sleep(uint32_t ms) override;
    TOperator& Operator() override { return *this; }
};
