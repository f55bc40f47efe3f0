#include "BlurbUnit.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

TBlurbForm::TBlurbForm(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("BlurbForm"));
    setWindowTitle(QStringLiteral("BlurbForm"));
    // Hidden and shown again, never re-created: closing must not end the program either.
    setAttribute(Qt::WA_QuitOnClose, false);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    resize(393, 540);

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

    winId(); // the window exists with its final size before it is placed
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->geometry();
    move(area.topLeft() + BlurbWindowPosition(area.size(), frameGeometry().size()));
}

QPoint BlurbWindowPosition(const QSize& screen, const QSize& window)
{
    return {screen.width() - window.width(), (screen.height() - window.height()) / 2};
}
