// Small helpers of the window code: the system message font and child lookups.
#pragma once

#include <QFont>
#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <optional>

// The point size UseSystemFont derives from a system message font height (negative = pixels).
int SystemFontSize(int messageFontHeight);
// Gives the font the system's message font face and size.
void UseSystemFont(QFont& font);

// The system's message font as the platform reports it: face and height (negative = pixels).
struct TMessageFont {
    QString Face;
    int Height = 0;
};
// Empty when the platform gives no usable message font.
std::optional<TMessageFont> SystemMessageFont();
// UseSystemFont's work on a given message font; without one the face becomes "Tahoma" and
// the size stays what the font had.
void ApplyMessageFont(QFont& font, const std::optional<TMessageFont>& messageFont);

// First direct child whose objectName ends with suffix (letter case ignored), or null.
QWidget* FindChildByNameSuffix(const QWidget* parent, const QString& suffix);
// First direct child whose class is exactly cls (not derived from it), or null.
QWidget* FindChildOfClass(const QWidget* parent, const QMetaObject& cls);

// Gives a control the focus as the operator expects it: its window becomes the active one too.
// (setFocus alone on a control of an inactive window only records it for later.)
void GiveFocus(QWidget* control);
