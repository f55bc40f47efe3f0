// The window of notes on the production test, shown beside the main window on Connect.
#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>

class QPlainTextEdit;

// The notes, lines separated by CR LF, exactly as the production test documents them (UTF-8).
extern const char* const BlurbText;

class TBlurbForm : public QWidget {
    Q_OBJECT
public:
    explicit TBlurbForm(QWidget* parent = nullptr);
    QPlainTextEdit* MainMemo = nullptr;
    // Fills the memo and places the window against the right edge, centred vertically.
    void FormCreate();
};

// Top-left corner of a window of the given outer size against the right edge of the screen,
// centred vertically (the division truncates).
QPoint BlurbWindowPosition(const QSize& screen, const QSize& window);
