// Helpers for tests that drive real widgets offscreen.
#pragma once

#include "testsupport/PumpUntil.h"
#include "testsupport/QStringPrinter.h"

#include <QString>
#include <QStyledItemDelegate>

#include <chrono>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QMessageBox;
class QObject;
class QPushButton;
class QToolButton;
class QWidget;

// Ends the program saying which control was looked for: a test or a run that looks for a control
// that is not there would check nothing.
[[noreturn]] void NoControlNamed(const QString& name);

// The child of root named name (its objectName), of type T.
template <typename T> T* Named(const QObject* root, const QString& name)
{
    T* child = root->template findChild<T*>(name);
    if (!child)
        NoControlNamed(name);
    return child;
}

// The main window's controls outside its test panels, looked up by the names the window gives
// them (a panel's controls come from the window's Panel()).
struct TMainControls {
    explicit TMainControls(const QWidget& form);
    QComboBox* HostCombo;
    QPushButton* RedetectButton;
    QFrame* MasterPanel;
    QLabel* Label9;
    QPushButton* ConnectButton;
    QPushButton* DisconnectButton;
    QCheckBox* HalvecorCheck;
    QPushButton* TestAllButton;
    QLabel* Label2;
    QLabel* MasterResultLabel;
    QFrame* CyclicPanel;
    QPushButton* CyclicGoButton;
    QPushButton* CyclicStopButton;
    QToolButton* CyclicDetailButton;
    QListWidget* CyclicList;
    QPushButton* Button1;
};
inline TMainControls Controls(const QWidget& form)
{
    return TMainControls(form);
}

// The next modal message box that opens is handed to answer(), which must close it (e.g. by
// clicking a button); if none opens within the deadline nothing happens. An answer still waiting
// when its test ends is dropped (GuiTestMain), so it cannot answer a later test's box with a
// fixture that is gone.
void AnswerNextMessageBox(std::function<void(QMessageBox*)> answer,
                          std::chrono::milliseconds deadline = std::chrono::seconds(10));
// Parent of the answers still waiting.
QObject& PendingAnswers();

// Keys as a barcode scanner sends them, to target: \t is Tab, \n Enter, \x1b Escape, the rest
// typed characters (Latin-1).
void TypeKeys(QWidget* target, const QString& keys);

// Closes a window the way the title-bar close button or the window manager does: a close from
// outside the program, which a window may refuse.
void CloseAsTheOperatorDoes(QWidget* window);

// An item view's delegate that counts the items it draws: a view repainted while its items are
// not laid out draws none, and the screen shows it blank.
class TDrawnItems : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    mutable int Drawn = 0;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++Drawn;
        QStyledItemDelegate::paint(painter, option, index);
    }
};
