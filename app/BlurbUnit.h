// The window of notes on the production test, shown beside the main window on Connect.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

class QPlainTextEdit;
class QShowEvent;

// The notes, lines separated by CR LF, exactly as the production test documents them (UTF-8).
extern const char* const BlurbText;

class TBlurbForm : public QWidget {
    Q_OBJECT
public:
    // The window's outer size, frame included.
    static constexpr QSize OuterSize{393, 540};

    explicit TBlurbForm(QWidget* parent = nullptr);
    QPlainTextEdit* MainMemo = nullptr;
    // Fills the memo and places the window against the right edge, centred vertically.
    void FormCreate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Sizes and places the frame; the frame's width is known only once the platform shows it.
    void PlaceFrame();
    bool FFramePlaced = false;
};

// Top-left corner of a window of the given outer size against the right edge of the screen,
// centred vertically (the division truncates).
QPoint BlurbWindowPosition(const QSize& screen, const QSize& window);
// The inside geometry of a window whose frame has the given margins (frame size less inside
// size) when its outer OuterSize is placed by BlurbWindowPosition on a screen area.
QRect BlurbClientGeometry(const QRect& screenArea, const QSize& frameMargins, const QPoint& clientOffset);
