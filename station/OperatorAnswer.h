// An answer of the operator that decides a test's result (the Scope Check's Yes or No, the DAC
// range dialog's ranges): the results record keeps it with the attempt, beside the log line it led to.
#pragma once

#include <QString>
#include <QStringList>

struct TOperatorAnswer {
    QString Question; // the prompt's caption, e.g. «Scope Check»
    // "Yes", "No" or "OK": the button that closed it; "Closed" when it was closed without one;
    // "None" when no prompt could be shown.
    QString Answer;
    QStringList Choices; // what the dialog's answer holds, in its order (DACs 0-3's ranges); else empty
};
