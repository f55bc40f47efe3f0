#include "AskThreads.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace {

struct TButtonInfo {
    QMessageBox::StandardButton Button;
    int32_t Code;
    const char* Caption; // null: the button's own caption
};

// The buttons of a Windows button set in their order there (the default-button flags count
// in this order), and the one that answers Escape or a closed box. Sets without a Cancel and
// with more than one button (Yes/No, Abort/Retry/Ignore) have none: their only way out is a
// button, so a stray Escape never counts as the operator's answer.
struct TButtonSet {
    std::vector<TButtonInfo> Buttons;
    QMessageBox::StandardButton CloseButton;
};

// Keeps a box open against Escape and the operator's close (QMessageBox would take them for No).
// Only a close that comes from outside the program is refused: the program's own closing of all
// windows when it quits must go through, or the open box would keep the program alive.
class TButtonsOnly : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && event->spontaneous()) {
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel))
            return true;
        return QObject::eventFilter(watched, event);
    }
};

bool ButtonSetOf(uint32_t flags, TButtonSet& set)
{
    using B = QMessageBox;
    switch (flags & 0xF) {
    case 0:
        set = {{{B::Ok, TAskThread::IdOk, nullptr}}, B::Ok};
        return true;
    case 1:
        set = {{{B::Ok, TAskThread::IdOk, nullptr}, {B::Cancel, TAskThread::IdCancel, nullptr}}, B::Cancel};
        return true;
    case 2:
        set = {{{B::Abort, TAskThread::IdAbort, nullptr},
                {B::Retry, TAskThread::IdRetry, nullptr},
                {B::Ignore, TAskThread::IdIgnore, nullptr}},
               B::NoButton};
        return true;
    case 3:
        set = {{{B::Yes, TAskThread::IdYes, nullptr},
                {B::No, TAskThread::IdNo, nullptr},
                {B::Cancel, TAskThread::IdCancel, nullptr}},
               B::Cancel};
        return true;
    case 4:
        set = {{{B::Yes, TAskThread::IdYes, nullptr}, {B::No, TAskThread::IdNo, nullptr}}, B::NoButton};
        return true;
    case 5:
        set = {{{B::Retry, TAskThread::IdRetry, nullptr}, {B::Cancel, TAskThread::IdCancel, nullptr}}, B::Cancel};
        return true;
    case 6:
        set = {{{B::Cancel, TAskThread::IdCancel, nullptr},
                {B::Retry, TAskThread::IdTryAgain, "Try Again"},
                {B::Ignore, TAskThread::IdContinue, "Continue"}},
               B::Cancel};
        return true;
    default:
        return false;
    }
}

QMessageBox::Icon IconOf(uint32_t flags)
{
    switch (flags & 0xF0) {
    case 0x10:
        return QMessageBox::Critical;
    case 0x20:
        return QMessageBox::Question;
    case 0x30:
        return QMessageBox::Warning;
    case 0x40:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

TAskThread::TAskThread()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { FAppQuitting = true; });
}

TAskThread::~TAskThread()
{
    // Wait for the operator, in a local event loop so that the box stays live. The loop also
    // ends when the application leaves its event loops (it is quitting, e.g. the main window
    // was closed): then no one will answer, and waiting would hang the program's exit.
    // QEventLoop::exec returns at once when the application has already been told to quit.
    if (FBox != nullptr && !FAnswered && FBox->isVisible() && !FAppQuitting && QCoreApplication::instance() != nullptr
        && !QCoreApplication::closingDown()) {
        QEventLoop loop;
        connect(FBox.data(), &QDialog::finished, &loop, &QEventLoop::quit);
        connect(FBox.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    delete FBox.data();
}

void TAskThread::Start()
{
    if (FStarted)
        return;
    FStarted = true;

    const uint32_t flags = ButtonFlags | OtherFlags;
    TButtonSet set;
    if (!ButtonSetOf(flags, set)) {
        // A box that cannot be shown answers 0, neither Yes nor No.
        AskResult = 0;
        FAnswered = true;
        return;
    }

    auto* box = new QMessageBox(IconOf(flags), Title, Prompt, QMessageBox::NoButton);
    box->setObjectName(QStringLiteral("AskBox"));
    box->setWindowModality(Qt::NonModal);
    // The box must not keep the program alive once the main window has closed.
    box->setAttribute(Qt::WA_QuitOnClose, false);
    if ((flags & Topmost) != 0)
        box->setWindowFlag(Qt::WindowStaysOnTopHint);

    std::vector<QPushButton*> buttons;
    for (const TButtonInfo& info : set.Buttons) {
        QPushButton* button = box->addButton(info.Button);
        if (info.Caption != nullptr)
            button->setText(QString::fromLatin1(info.Caption));
        buttons.push_back(button);
        FCodes.emplace_back(info.Button, info.Code);
        if (info.Button == set.CloseButton)
            FCloseCode = info.Code;
    }
    const size_t defaultIndex = (flags & 0xF00) >> 8;
    box->setDefaultButton(buttons[defaultIndex < buttons.size() ? defaultIndex : 0]);
    if (set.CloseButton != QMessageBox::NoButton) {
        box->setEscapeButton(box->button(set.CloseButton)); // Escape and the close button alike
    } else {
        box->setWindowFlags((box->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
                            & ~Qt::WindowCloseButtonHint);
        box->installEventFilter(new TButtonsOnly(box));
    }

    connect(box, &QDialog::finished, this, &TAskThread::BoxFinished);
    FBox = box;
    box->show();
}

bool TAskThread::TryWait()
{
    return FAnswered;
}

void TAskThread::Close()
{
    if (FAnswered)
        return;
    AskResult = 0;
    FAnswered = true;
    delete FBox.data();
}

void TAskThread::BoxFinished()
{
    if (FAnswered || FBox == nullptr)
        return;
    // A box closed without a button reports no clicked button while it finishes.
    int32_t code = FCloseCode;
    if (QAbstractButton* clicked = FBox->clickedButton()) {
        const int standard = FBox->standardButton(clicked);
        for (const auto& [button, buttonCode] : FCodes) {
            if (button == standard)
                code = buttonCode;
        }
    }
    AskResult = code;
    FAnswered = true;
}
