// A test's state and how a result label shows it.
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

class QLabel;

enum TTestState : uint8_t { tsUntested = 0, tsTesting = 1, tsPass = 2, tsFail = 3 };

struct TStateStyle {
    QString Text;
    QColor Background; // invalid = the system's button face
    QColor Foreground; // invalid = the system's button text
};

// Indexed by TTestState.
extern const TStateStyle StateStyles[4];

void PaintStateLabel(QLabel* label, TTestState state);
