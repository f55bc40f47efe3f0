#include "InstantOperator.h"

#include "app/BarcodeUnit.h"
#include "app/RangeUnit.h"
#include "app/Station.h"
#include "testsupport/GuiTestHelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace {

constexpr int DacRangePm10 = 3; // the range dialog's row index of ±10 V

void ClickBox(QWidget* window, QMessageBox::StandardButton which)
{
    if (QAbstractButton* button = static_cast<QMessageBox*>(window)->button(which))
        button->click();
}

} // namespace

TInstantOperator::TInstantOperator(TStationWindows& windows, QString barcode)
    : FWindows(windows), FBarcode(std::move(barcode))
{
    qApp->installEventFilter(this);
}

TInstantOperator::~TInstantOperator()
{
    qApp->removeEventFilter(this);
}

bool TInstantOperator::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow()) {
            // A modal dialog shows itself before its event loop runs; an answer given inside
            // show() would come before the loop that waits for it. The next event round is at once.
            QPointer<QWidget> window(widget);
            QMetaObject::invokeMethod(
                this,
                [this, window] {
                    if (window && window->isVisible())
                        Answer(window);
                },
                Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void TInstantOperator::Answer(QWidget* window)
{
    const QString name = window->objectName();
    if (name == u"InformBox") {
        ClickBox(window, QMessageBox::Ok);
    } else if (name == u"AskBox") {
        ClickBox(window, QMessageBox::Yes);
    } else if (name == u"BarcodeForm") {
        // The scanner types into whatever has the focus, as a keyboard does.
        QWidget* focus = window->focusWidget() ? window->focusWidget() : FWindows.BarcodeForm->Memo1;
        TypeKeys(focus, FBarcode);
    } else if (name == u"RangeForm") {
        TRangeForm* form = FWindows.RangeForm.get();
        for (QButtonGroup* rows : form->RangeButtons)
            if (QAbstractButton* row = rows->button(DacRangePm10))
                row->click();
        form->OKButton->click();
    } else {
        return; // the main window, the notes window: nothing to answer
    }
    ++Answered;
}
