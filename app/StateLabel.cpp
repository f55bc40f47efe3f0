/*
 * Turns a test's state into the look of its label: the state indexes a table of text and colours,
 * and painting writes that entry into the label's palette and text.
 */
#include "StateLabel.h"

#include <QLabel>
#include <QPalette>
#include <QStyle>

const TStateStyle StateStyles[4] = {
    {QStringLiteral("untested"), QColor(), QColor()},
    {QStringLiteral("testing..."), QColor(0, 0, 255), QColor(Qt::white)},
    {QStringLiteral("PASS"), QColor(0, 255, 0), QColor(Qt::black)},
    {QStringLiteral("FAIL"), QColor(255, 0, 0), QColor(Qt::white)},
};

void PaintStateLabel(QLabel* label, TTestState state)
{
    // The bound keeps the index inside the table, whose last entry is FAIL.
    if (!label || state > tsFail)
        return;
    const TStateStyle& style = StateStyles[state];
    // Taken from the style, as the label's own palette may still hold the red of an earlier FAIL.
    const QPalette system = label->style()->standardPalette();
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, style.Background.isValid() ? style.Background : system.color(QPalette::Button));
    palette.setColor(QPalette::WindowText,
                     style.Foreground.isValid() ? style.Foreground : system.color(QPalette::ButtonText));
    label->setAutoFillBackground(true);
    label->setPalette(palette);
    label->setText(style.Text);
}
