/*
 * Plays the operator by matching visible top-level windows against a table of answers keyed by
 * object name. The constructor fills the table and starts a 5 ms timer; each tick runs Poll, which
 * samples how many panels are testing, checks the deadline, then answers at most one window.
 * Answers work on the real widgets through clicks and typed keys. The windows are held by
 * reference, so they must outlive the operator.
 */
#include "StationOperator.h"

#include "app/BarcodeUnit.h"
#include "app/MainUnit.h"
#include "app/RangeUnit.h"
#include "app/Station.h"
#include "testsupport/GuiTestHelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

TStationOperator::TStationOperator(TStationWindows& windows, TBench bench, std::chrono::milliseconds deadline)
    : FWindows(windows), FBench(std::move(bench)), FDeadline(deadline)
{
    auto clickBox = [](QMessageBox::StandardButton button) {
        return [button](QWidget* window) {
            if (QAbstractButton* b = static_cast<QMessageBox*>(window)->button(button))
                b->click();
        };
    };
    FAnswers = {
        {"InformBox", clickBox(QMessageBox::Ok)},
        {"AskBox",
         [this, clickBox](QWidget* window) {
             switch (FBench.ScopeAnswer) {
             case TPendingQuestion::IdYes:
                 clickBox(QMessageBox::Yes)(window);
                 break;
             case TPendingQuestion::IdNo:
                 clickBox(QMessageBox::No)(window);
                 break;
             default:
                 // Closed by the program, not the operator: no button, the answer 0.
                 static_cast<QMessageBox*>(window)->done(0);
                 break;
             }
         }},
        // The scanner types into whatever has the focus, as a keyboard does.
        {"BarcodeForm",
         [this](QWidget* window) {
             QWidget* focus = window->focusWidget() ? window->focusWidget() : FWindows.BarcodeForm->Memo1;
             TypeKeys(focus, FBench.Barcode);
         }},
        {"RangeForm",
         [this](QWidget*) {
             TRangeForm* form = FWindows.RangeForm.get();
             // button() gives null for an id the group lacks, so such a DAC keeps the choice the
             // form already shows.
             for (size_t dac = 0; dac < FBench.DacRanges.size(); ++dac)
                 if (QAbstractButton* row = form->RangeButtons[dac]->button(FBench.DacRanges[dac]))
                     row->click();
             form->OKButton->click();
         }},
    };
    FElapsed.start();
    connect(&FTimer, &QTimer::timeout, this, &TStationOperator::Poll);
    FTimer.start(5);
}

void TStationOperator::Poll()
{
    TMainForm* form = FWindows.MainForm.get();
    MostTestsAtOnce = std::max(MostTestsAtOnce, form->Station()->Run().TestingCount());

    if (FElapsed.elapsed() > FDeadline.count()) {
        if (!TimedOut && !form->Closing()) {
            // Set before the close, so a tick that arrives while the window closes does not close
            // it again.
            TimedOut = true;
            // Whatever dialog is open ends as the closing station ends it.
            CloseAsTheOperatorDoes(form);
        }
        return;
    }

    // A window gone from the screen is forgotten, so a form shown again later gets a new answer.
    // The null test comes first because a deleted window leaves a null pointer.
    std::erase_if(FAnswered, [](const QPointer<QWidget>& w) { return w.isNull() || !w->isVisible(); });
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || std::find(FAnswered.begin(), FAnswered.end(), window) != FAnswered.end())
            continue;
        for (const TPromptAnswer& row : FAnswers) {
            if (window->objectName() != QLatin1String(row.ObjectName))
                continue;
            // Noted before the answer runs: a click may open a dialog with its own event loop,
            // where the timer polls again while this window is still visible.
            FAnswered.emplace_back(window);
            Prompts << QStringLiteral("%1: %2: %3")
                           .arg(form->Station()->Run().TestingPanel())
                           .arg(window->objectName(), window->windowTitle());
            row.Answer(window);
            // One answer a poll: the answer may have opened or closed windows.
            return;
        }
    }
}
