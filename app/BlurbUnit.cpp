#include "BlurbUnit.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TBlurbForm::TBlurbForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("BlurbForm"));
    setWindowTitle(QStringLiteral("BlurbForm"));
    // Hidden and shown again, never re-created: closing must not end the program either.
    setAttribute(Qt::WA_QuitOnClose, false);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    resize(OuterSize); // until the platform tells the frame's width

    MainMemo = new QPlainTextEdit(this);
    MainMemo->setObjectName(QStringLiteral("MainMemo"));
    MainMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MainMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MainMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MainMemo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The notes line up their indents on tab stops every eight characters.
    MainMemo->setTabStopDistance(8 * QFontMetrics(font).averageCharWidth());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MainMemo);
}

void TBlurbForm::FormCreate()
{
    // Each CR LF becomes one line break of the memo.
    MainMemo->setPlainText(QString::fromUtf8(BlurbText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    PlaceFrame();
}

void TBlurbForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (FFramePlaced)
        return; // shown again: the operator may have moved it
    FFramePlaced = true;
    PlaceFrame();
    // Some window managers add the frame a moment after the window appears.
    QTimer::singleShot(0, this, &TBlurbForm::PlaceFrame);
}

void TBlurbForm::PlaceFrame()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect frame = frameGeometry();
    const QRect inside = geometry();
    const QRect client
        = BlurbClientGeometry(screen->geometry(), frame.size() - inside.size(), inside.topLeft() - frame.topLeft());
    resize(client.size());
    move(client.topLeft() - (inside.topLeft() - frame.topLeft()));
}

QPoint BlurbWindowPosition(const QSize& screen, const QSize& window)
{
    return {screen.width() - window.width(), (screen.height() - window.height()) / 2};
}

QRect BlurbClientGeometry(const QRect& screenArea, const QSize& frameMargins, const QPoint& clientOffset)
{
    const QPoint frameTopLeft = screenArea.topLeft() + BlurbWindowPosition(screenArea.size(), TBlurbForm::OuterSize);
    return {frameTopLeft + clientOffset, TBlurbForm::OuterSize - frameMargins};
}
