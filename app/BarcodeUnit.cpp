#include "BarcodeUnit.h"

#include "TheseUtils.h"
#include "identity/BarcodeConfig.h"
#include "identity/IdentityProgramming.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <initializer_list>
#include <iterator>

namespace {

// The dialog as it opens: its shown controls one above the other (the prompt, the memo and the
// button panel); the module boxes are hidden and take no room.
constexpr int DesignWidth = 774;
constexpr int PromptHeight = 41;
constexpr int MemoHeight = 89;
constexpr int ButtonPanelHeight = 40;
constexpr int DesignHeight = PromptHeight + MemoHeight + ButtonPanelHeight;

template <typename T> T* Named(T* control, const char* name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// A radio group of three columns, filled column by column, first item selected.
QGroupBox* NewGainGroup(QWidget* parent, const char* name, const char* caption)
{
    auto* group = Named(new QGroupBox(QString::fromLatin1(caption), parent), name);
    auto* grid = new QGridLayout(group);
    auto* buttons = new QButtonGroup(group);
    static const char* const Items[] = {"1", "2", "4", "8", "1", "10", "100", "1000", "1", "2", "5", "10"};
    constexpr int Rows = 4;
    for (int i = 0; i < static_cast<int>(std::size(Items)); ++i) {
        auto* item = new QRadioButton(QString::fromLatin1(Items[i]), group);
        buttons->addButton(item, i);
        grid->addWidget(item, i % Rows, i / Rows);
    }
    buttons->button(0)->setChecked(true);
    return group;
}

} // namespace

TBarcodeForm::TBarcodeForm(const TKorvexDrv& drv, QWidget* parent) : QDialog(parent), FDrv(&drv)
{
    BuildLayout();
    FormCreate();
}

void TBarcodeForm::BuildLayout()
{
    setObjectName(QStringLiteral("BarcodeForm"));
    setWindowTitle(QStringLiteral("Device Barcode"));
    setModal(true);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    PromptLabel = Named(new QLabel(QStringLiteral("Scan the barcode on the device."), this), "PromptLabel");
    PromptLabel->setAlignment(Qt::AlignCenter);
    PromptLabel->setFixedHeight(PromptHeight);
    stack->addWidget(PromptLabel);

    Memo1 = Named(new QPlainTextEdit(this), "Memo1");
    Memo1->setFixedHeight(MemoHeight);
    Memo1->setTabChangesFocus(false);
    stack->addWidget(Memo1);

    QUORB64M = Named(new QGroupBox(QStringLiteral("QUORB64M"), this), "QUORB64M");
    QUORB64M->setFixedHeight(88);
    auto* cjc = new QVBoxLayout(QUORB64M);
    CH15_CJC = Named(new QCheckBox(QStringLiteral("CH 15 is CJC"), QUORB64M), "CH15_CJC");
    CH31_CJC = Named(new QCheckBox(QStringLiteral("CH 31 is CJC"), QUORB64M), "CH31_CJC");
    cjc->addWidget(CH15_CJC);
    cjc->addWidget(CH31_CJC);
    QUORB64M->hide();
    stack->addWidget(QUORB64M);

    QUORB32_0 = Named(new QGroupBox(QStringLiteral("QUORB32 #0"), this), "QUORB32_0");
    QUORB32_0->setFixedHeight(816);
    auto* module = new QVBoxLayout(QUORB32_0);
    Gain0_7 = NewGainGroup(QUORB32_0, "Gain0_7", "Gain 0..7");
    Gain8_15 = NewGainGroup(QUORB32_0, "Gain8_15", "Gain 8..15");
    Gain16_23 = NewGainGroup(QUORB32_0, "Gain16_23", "Gain 16..23");
    Gain24_31 = NewGainGroup(QUORB32_0, "Gain24_31", "Gain 24..31");
    for (QGroupBox* gain : {Gain0_7, Gain8_15, Gain16_23, Gain24_31})
        module->addWidget(gain);
    SigCond0 = Named(new QGroupBox(QStringLiteral("Sig Cond CH 0"), QUORB32_0), "SigCond0");
    auto* sigCond = new QGridLayout(SigCond0);
    InputType0 = Named(new QComboBox(SigCond0), "InputType0");
    InputType0->addItems({QStringLiteral("Voltage - divider"), QStringLiteral("Current 4-20"),
                          QStringLiteral("Current 10-50"), QStringLiteral("RTD - 100"), QStringLiteral("RTD - 500"),
                          QStringLiteral("RTD - 1000"), QStringLiteral("T-Couple"),
                          QStringLiteral("T-Couple w/break detect"), QStringLiteral("Bridge Completion")});
    InputType0->setCurrentIndex(0);
    Excitation0 = Named(new QCheckBox(QStringLiteral("+10 V Excitation "), SigCond0), "Excitation0");
    const auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    NumeratorLabel = Named(new QLabel(QStringLiteral("Numerator"), SigCond0), "NumeratorLabel");
    Numerator = Named(new QLineEdit(QStringLiteral("1"), SigCond0), "Numerator");
    Numerator->setValidator(digits);
    DenominatorLabel = Named(new QLabel(QStringLiteral("Denominator"), SigCond0), "DenominatorLabel");
    Denominator = Named(new QLineEdit(QStringLiteral("1"), SigCond0), "Denominator");
    Denominator->setValidator(digits);
    sigCond->addWidget(InputType0, 0, 0, 1, 2);
    sigCond->addWidget(Excitation0, 1, 0, 1, 2);
    sigCond->addWidget(NumeratorLabel, 2, 0);
    sigCond->addWidget(Numerator, 2, 1);
    sigCond->addWidget(DenominatorLabel, 3, 0);
    sigCond->addWidget(Denominator, 3, 1);
    module->addWidget(SigCond0);
    QUORB32_0->hide();
    stack->addWidget(QUORB32_0);
    connect(InputType0, &QComboBox::currentIndexChanged, this, [this] { InputTypeChange(InputType0); });

    pcQUORB32 = Named(new QTabWidget(this), "pcQUORB32");
    pcQUORB32->setFixedHeight(193);
    pcQUORB32->hide();
    stack->addWidget(pcQUORB32);

    stack->addStretch(1);

    Panel1 = Named(new QFrame(this), "Panel1");
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setFixedHeight(ButtonPanelHeight);
    auto* buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(8, 8, 8, 8);
    TabButton = Named(new QPushButton(Panel1), "TabButton");
    OKButton = Named(new QPushButton(QStringLiteral("OK"), Panel1), "OKButton");
    // Enter belongs to the scanner protocol, never to a default button. Neither button takes the
    // focus: a click on one would otherwise leave the scanner typing into a button, where every
    // character vanishes while Tab and Enter still act.
    for (QPushButton* button : {TabButton, OKButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
    }
    buttons->addWidget(TabButton);
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    stack->addWidget(Panel1);
    // OK is Enter with the mouse: it never passes a scan that wrote nothing.
    connect(OKButton, &QPushButton::clicked, this, &TBarcodeForm::EnterKey);

    resize(DesignWidth, DesignHeight);

    // The dialog sees every key-down before the control that has the focus.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void TBarcodeForm::FormCreate()
{
    QFont font = this->font();
    UseSystemFont(font);
    setFont(font);
}

void TBarcodeForm::showEvent(QShowEvent* event)
{
    // A window shown again by the window system (restored from an icon) is the same scan.
    if (!event->spontaneous()) {
        BeginScan();
        FitToScreen();
    }
    QDialog::showEvent(event); // places the dialog over its parent, inside the screen's available area
    Memo1->setFocus(Qt::OtherFocusReason);
}

void TBarcodeForm::BeginScan()
{
    ItemCodeStr.clear();
    SerialNumberStr.clear();
    ModelStr.clear();
    ErrorStr.clear();
    Written = false;
    Memo1->clear();
}

void TBarcodeForm::FitToScreen()
{
    const QWidget* host = parentWidget() ? parentWidget()->window() : this;
    const QScreen* screen = host->screen();
    if (screen == nullptr)
        return;
    // The frame is known once a window has been shown: this one's, else its parent's.
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull() && host != this && host->windowHandle())
        frame = host->windowHandle()->frameMargins();
    resize(FittedDialogSize(QSize(DesignWidth, DesignHeight), minimumSizeHint(), screen->availableGeometry().size(),
                            frame));
}

QSize FittedDialogSize(QSize design, QSize minimum, QSize available, QMargins frame)
{
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    return design.boundedTo(room).expandedTo(minimum);
}

bool TBarcodeForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool TBarcodeForm::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: // Shift+Tab is the same key to a scanner
        TabKey();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EnterKey();
        return true;
    case Qt::Key_Escape:
        // Restarts a half-finished scan. Consumed so that the dialog does not take it for
        // Cancel; the memo would have done nothing with it.
        Memo1->clear();
        return true;
    default:
        return false;
    }
}

void TBarcodeForm::TabKey()
{
    const QString text = Memo1->toPlainText();
    QStringView rest = TrimTrailingBlanks(text);
    if (rest.startsWith(QChar(27)))
        rest = rest.sliced(1);
    // An empty text has no pieces at all; empty pieces between Tabs count.
    const QList<QStringView> pieces = rest.isEmpty() ? QList<QStringView>{} : rest.split(u'\t');
    if (pieces.size() >= 1)
        ItemCodeStr = pieces[0].toString().toLocal8Bit();
    if (pieces.size() >= 2)
        SerialNumberStr = pieces[1].toString().toLocal8Bit();
    if (pieces.size() >= 3)
        ModelStr = pieces[2].toString().toLocal8Bit();
    // The memo keeps the Tab itself: the next field follows it, and the next Tab's split then
    // puts that field second. A consumed key in Qt would drop the character.
    Memo1->setPlainText(QStringLiteral("\t"));
    Memo1->moveCursor(QTextCursor::End);
}

void TBarcodeForm::EnterKey()
{
    const QString text = Memo1->toPlainText();
    const QStringView model = TrimBlanks(text);
    if (!model.isEmpty())
        ModelStr = model.toString().toLocal8Bit();
    const std::optional<QString> failure = ProgramIdentity(*FDrv, CR, ModelStr, SerialNumberStr);
    if (failure)
        ErrorStr = *failure;
    Written = !failure;
    Memo1->clear();
    done(failure ? QDialog::Rejected : QDialog::Accepted);
}

void TBarcodeForm::InputTypeChange(QComboBox* sender)
{
    const bool divider = sender->currentIndex() == 0;
    for (QWidget* ratio : std::initializer_list<QWidget*>{NumeratorLabel, Numerator, DenominatorLabel, Denominator})
        ratio->setVisible(divider);
}

TBarcodeScan TBarcodeForm::Scan(KorvexHandle handle, const TKorvexDrv& drv)
{
    if (isVisible())
        return {}; // one scan at a time
    CR = handle;
    const TKorvexDrv* const before = FDrv;
    FDrv = &drv;
    const int result = exec();
    FDrv = before;
    return {result == QDialog::Accepted, ModelStr, SerialNumberStr, ErrorStr, Written};
}
