// How a result label shows a test's state.
#pragma once

#include "station/TestState.h"

#include <QColor>
#include <QString>

class QLabel;

struct TStateStyle {
    QString Text;
    QColor Background; // invalid = the system's button face
    QColor Foreground; // invalid = the system's button text
};

// Indexed by TTestState.
extern const TStateStyle StateStyles[4];

void PaintStateLabel(QLabel* label, TTestState state);
