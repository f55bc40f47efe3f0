/*
 * Asks the operator for the range of each DAC in a modal dialog that is built once and reused.
 * Each DAC has a row of exclusive radio buttons whose ids are range indexes, and the buttons above
 * the rows set one range for all DACs. AskModal resets every row to the preset, centres the dialog
 * and waits; RangeIndexes then reads the checked ids, which count as an answer only if AskModal
 * returned true. Layout is done by hand in two steps: LayoutStrips stacks the strips, then
 * FormResize divides their width.
 */
#include "RangeUnit.h"

#include "Tags.h"
#include "TheseUtils.h"
#include "procedures/dac/DacRanges.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr int StripHeight = 40; // the label, the all-DACs box and each DAC row
constexpr int BevelHeight = 8;
constexpr int OKHeight = 24;
constexpr int OKWidth = 80;

// The area of a group box that its children use: inside its frame, below its caption, as the
// style draws them.
QRect GroupClientRect(const QGroupBox* box)
{
    return box->contentsRect();
}

// A row's radio buttons side by side in four columns.
void ArrangeRadios(QGroupBox* row, const QButtonGroup* buttons)
{
    const QRect client = GroupClientRect(row);
    // Whole pixels only, so up to DacCount - 1 pixels stay unused at the right. The columns hold a
    // row's ranges, which fit as long as there are no more of them than DacCount.
    const int columnWidth = client.width() / DacCount;
    for (QAbstractButton* button : buttons->buttons()) {
        // The button's id, not its place in the list, picks the column, so range 0 is leftmost
        // whatever order the group returns.
        const int column = buttons->id(button);
        button->setGeometry(client.left() + column * columnWidth, client.top(), columnWidth, client.height());
    }
}

} // namespace

// The dialog has no Qt parent, so the main window doesn't delete it. FMainForm serves only for
// centring and must stay valid as long as the dialog can be shown.
TRangeForm::TRangeForm(QWidget* mainForm) : QDialog(nullptr), FMainForm(mainForm)
{
    setObjectName(QStringLiteral("RangeForm"));
    setWindowTitle(QStringLiteral("DAC Range(s)"));
    // A fixed single border: no resizing, no help button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    // Created once and kept hidden between runs: closing it must never end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(ClientWidth + 2 * BorderWidth, ClientHeight + 2 * BorderWidth);

    BlurbLabel = new QLabel(QStringLiteral("What range are the DACs?"), this);
    BlurbLabel->setObjectName(QStringLiteral("BlurbLabel"));
    BlurbLabel->setAlignment(Qt::AlignCenter);
    BlurbLabel->setWordWrap(true);

    AllDACsGroup = new QGroupBox(QStringLiteral("All DACs"), this);
    AllDACsGroup->setObjectName(QStringLiteral("AllDACsGroup"));
    AllDACsPanel = new QWidget(AllDACsGroup);
    AllDACsPanel->setObjectName(QStringLiteral("AllDACsPanel"));
    // Here i is a range index, not a DAC number: it gives the caption and the tag that
    // AllDACsButtonClick reads back.
    for (int i = 0; i < DacCount; ++i) {
        auto* button = new QPushButton(DacRangeText(i), AllDACsPanel);
        button->setObjectName(QStringLiteral("AllDACsButton%1").arg(i));
        button->setAutoDefault(false); // Enter stays with OK
        SetTag(button, i);
        // Provisional: FormResize sets the final position and size at the end of the constructor.
        button->setGeometry(i * 59, 0, 59, 23);
        connect(button, &QPushButton::clicked, this, [this, button] { AllDACsButtonClick(button); });
        AllDACsButton[static_cast<size_t>(i)] = button;
    }

    for (int dac = 0; dac < DacCount; ++dac) {
        auto* row = new QGroupBox(QStringLiteral("DAC %1").arg(dac), this);
        row->setObjectName(QStringLiteral("RangeRadios%1").arg(dac));
        auto* buttons = new QButtonGroup(row);
        for (int range = 0; range < static_cast<int>(DacRanges.size()); ++range) {
            auto* radio = new QRadioButton(DacRangeText(range), row);
            // The id is the range index, so checkedId() later gives the answer directly. The group
            // is exclusive: checking one radio unchecks the row's other one.
            buttons->addButton(radio, range);
        }
        RangeRadios[static_cast<size_t>(dac)] = row;
        RangeButtons[static_cast<size_t>(dac)] = buttons;
    }

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::NoFrame);

    OKPanel = new QWidget(this);
    OKPanel->setObjectName(QStringLiteral("OKPanel"));
    OKButton = new QPushButton(QStringLiteral("OK"), OKPanel);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // The order matters. The font comes first because the room inside a group box depends on its
    // caption's height; FormResize comes last because it reads the panel sizes that LayoutStrips
    // sets.
    FormCreate();
    LayoutStrips();
    FormResize();
}

void TRangeForm::FormCreate()
{
    QFont systemFont = font();
    UseSystemFont(systemFont);
    setFont(systemFont);
}

void TRangeForm::LayoutStrips()
{
    const int left = BorderWidth;
    const int width = this->width() - 2 * BorderWidth;
    // Each strip starts where the last one ended. Counted from BorderWidth, the label is at 0, the
    // all-DACs box at 40 and DAC n at 80 + 40n; with four DACs the bevel is at 240 and the OK
    // panel at 248, ending at 272.
    int top = BorderWidth;
    const auto strip = [&](QWidget* control, int height) {
        control->setGeometry(left, top, width, height);
        top += height;
    };
    strip(BlurbLabel, StripHeight);
    strip(AllDACsGroup, StripHeight);
    // Must follow the strip call for its group box, whose inner area is known only once the box
    // has its new size.
    AllDACsPanel->setGeometry(GroupClientRect(AllDACsGroup));
    for (int dac = 0; dac < DacCount; ++dac) {
        strip(RangeRadios[static_cast<size_t>(dac)], StripHeight);
        ArrangeRadios(RangeRadios[static_cast<size_t>(dac)], RangeButtons[static_cast<size_t>(dac)]);
    }
    strip(Bevel1, BevelHeight);
    strip(OKPanel, OKHeight);
    // Anchored to the bottom of its panel.
    OKButton->setGeometry(OKButton->x(), OKPanel->height() - OKHeight, OKWidth, OKHeight);
}

// Spreads the buttons over the width LayoutStrips has just given their panels, so it must run
// after it. A panel 238 pixels wide gives four buttons of 59 and leaves 2 pixels over.
void TRangeForm::FormResize()
{
    const QRect r = AllDACsPanel->contentsRect();
    const int w = r.width() / DacCount;
    for (int i = 0; i < DacCount; ++i)
        AllDACsButton[static_cast<size_t>(i)]->setGeometry(r.left() + i * w, r.top(), w, r.height());
    // Only x changes here; LayoutStrips sets y and keeps x, so the two don't undo each other's
    // work.
    OKButton->move((OKPanel->width() - OKButton->width()) / 2, OKButton->y());
}

void TRangeForm::AllDACsButtonClick(QObject* sender)
{
    const int range = Tag(sender);
    for (QButtonGroup* buttons : RangeButtons) {
        // button() returns null for an id the group doesn't have, and that row then keeps its
        // choice.
        if (QAbstractButton* radio = buttons->button(range))
            radio->setChecked(true);
    }
}

// Blocks until the operator presses OK or closes the dialog, and returns true only for OK. Choices
// from an earlier run aren't kept.
bool TRangeForm::AskModal()
{
    // The client height ends with OK, whatever it was before.
    setFixedHeight(OKPanel->y() + OKButton->height() + BorderWidth);
    // A real click, so the preset takes the same path as the operator's and checks that range in
    // every row.
    AllDACsButton[DacRangePreset]->click();
    CentreOverMainForm();
    return exec() == QDialog::Accepted;
}

void TRangeForm::CentreOverMainForm()
{
    if (FMainForm == nullptr)
        return;
    // Works on the outer frame, not the client area, because move() places a top-level window by
    // its frame's corner.
    QRect frame = frameGeometry();
    frame.moveCenter(FMainForm->frameGeometry().center());
    move(frame.topLeft());
}

std::array<int, DacCount> TRangeForm::RangeIndexes() const
{
    std::array<int, DacCount> indexes{};
    // checkedId() is -1 for a row with nothing checked, as all rows are before the first AskModal;
    // the preset made there puts a valid index in each.
    for (size_t dac = 0; dac < DacCount; ++dac)
        indexes[dac] = RangeButtons[dac]->checkedId();
    return indexes;
}

void TRangeForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Same order as in the constructor. Both steps only place child widgets, so they don't resize
    // the dialog and call this handler again.
    LayoutStrips();
    FormResize();
}

void TRangeForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The frame's size is known once the platform shows the window: centre again with it.
    CentreOverMainForm();
}

void TRangeForm::keyPressEvent(QKeyEvent* event)
{
    // No Cancel button: Escape does not close the dialog (only OK or the close box do).
    if (event->matches(QKeySequence::Cancel)) {
        // Accepted and not passed on, since QDialog's own handler would reject the dialog on
        // Escape. Other keys do reach it, which lets Enter press the default OK button.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
