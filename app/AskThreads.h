// A yes/no question that stays open while the caller keeps working and polls for the answer.
//
// Widgets live on the GUI thread only, so the question is not asked on a thread of its own:
// Start shows a non-modal box and returns, the caller keeps processing events, and the box
// records its answer when the operator gives it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class QMessageBox;

class TAskThread : public QObject {
    Q_OBJECT
public:
    enum : int32_t {
        IdOk = 1,
        IdCancel = 2,
        IdAbort = 3,
        IdRetry = 4,
        IdIgnore = 5,
        IdYes = 6,
        IdNo = 7,
        IdTryAgain = 10,
        IdContinue = 11
    };
    // OtherFlags bit: the box stays above every other window until answered.
    static constexpr uint32_t Topmost = 0x40000;

    TAskThread(); // not started; ButtonFlags = 4 (yes/no), OtherFlags = 32 (question icon)
    // Waits for the answer when the box is still open, unless the application is quitting.
    ~TAskThread() override;

    QString Prompt;
    QString Title;
    int32_t AskResult = 0;
    uint32_t ButtonFlags = 4;
    uint32_t OtherFlags = 32;

    // Shows the box (objectName "AskBox", no parent, not modal) and returns at once. The flags
    // mean what they mean to a Windows message box: button set in the low four bits (0 OK,
    // 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel,
    // 6 Cancel/Try Again/Continue), icon in 0xF0 (0x10 error, 0x20 question, 0x30 warning,
    // 0x40 information), default button in 0xF00. An unknown button set shows nothing and
    // answers 0 at once, as a box that cannot be shown. A second call does nothing.
    void Start();
    // Returns at once: true once the box has been answered (AskResult holds the answer).
    bool TryWait();
    // Closes an unanswered box at once: nobody is left to act on the answer. AskResult stays 0
    // and TryWait true; the destructor then waits for nothing.
    void Close();

private:
    void BoxFinished();

    QPointer<QMessageBox> FBox;
    // Each button of the box (a QMessageBox::StandardButton) with the code it answers.
    std::vector<std::pair<int, int32_t>> FCodes;
    // The answer when the box is closed without a button (Escape, close button or window
    // manager); boxes without a Cancel cannot be closed that way.
    int32_t FCloseCode = 0;
    bool FStarted = false;
    bool FAnswered = false;
    // Set once the application's event loop has ended: nobody is left to answer.
    bool FAppQuitting = false;
};
