// The main window's controls: names, captions, positions and sizes as designed.
#include "AnchorPanel.h"
#include "MainUnit.h"
#include "Memo.h"
#include "PanelTable.h"
#include "TheseUtils.h"
#include "discovery/DetectUnit.h"
#include "station/StationCaption.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds the main window's widget tree in code: a scroll area holding a vertical stack of
// fixed-height panels, with controls at fixed coordinates inside the panels built here.
// BuildLayout creates the stack from top to bottom and connects the buttons as it goes; Qt parents
// own the widgets. Place makes one named control and leaves its text alone when the caption is
// null, as for the result labels. The test panels come from the PanelDesigns table, and their
// widgets are gathered in TestTable under the same index.
template <typename T> T* Place(QWidget* parent, const QString& name, const QString& caption, int x, int y, int w, int h)
{
    T* control = new T(parent);
    control->setObjectName(name);
    control->setGeometry(x, y, w, h);
    if (!caption.isNull())
        control->setText(caption);
    return control;
}

// The TypeWriter hint makes Qt prefer another fixed-pitch font where Consolas is absent, which
// keeps columns in the logs aligned. The size is in pixels, like the coordinates around it.
QFont ListFont()
{
    QFont font(QStringLiteral("Consolas"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(11);
    return font;
}

// The controls inside are placed by coordinates, not by a layout, so the height has to be given.
// Being fixed, it also keeps the stack from stretching or squeezing the panel.
TAnchorPanel* NewPanel(QWidget* parent, const QString& name, int height)
{
    auto* panel = new TAnchorPanel(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::NoFrame);
    panel->setFixedHeight(height);
    return panel;
}

} // namespace

// Meant to run once per window, since Qt refuses a second layout on the same widget. Board() and
// Run() are used on the way, and Run() is dereferenced for the memos, so both must be ready before
// the call.
void TMainForm::BuildLayout()
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromLatin1(StationCaption));
    // FormCreate gives the window the system font; given before the children exist, they are laid
    // out once, in it, and the start loads one font fewer.
    QFont font = this->font();
    UseSystemFont(font);
    setFont(font);

    FScroll = new QScrollArea(this);
    FScroll->setFrameShape(QFrame::NoFrame);
    // The client area follows the width of the viewport, so the panels widen with the window. As
    // the horizontal bar is off, content that cannot shrink to the viewport is cut off at the
    // right.
    FScroll->setWidgetResizable(true);
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FScroll->verticalScrollBar()->setTracking(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(FScroll);

    // A child of the window from the start: its controls take the window's font as they are made.
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    auto* stack = new QVBoxLayout(ClientArea);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    DetectFrame = new TDetectFrame(Board().Drv, ClientArea);
    DetectFrame->setObjectName(QStringLiteral("DetectFrame"));
    DetectFrame->setFixedHeight(56);
    stack->addWidget(DetectFrame);

    MasterPanel = NewPanel(ClientArea, QStringLiteral("MasterPanel"), 41);
    // Label9, Connect and Disconnect share one rectangle. Label9 stays visible but is made first,
    // so Connect lies above and covers it; Disconnect would cover both and is therefore hidden.
    // Changing the order of creation changes what shows.
    Label9 = Place<QLabel>(MasterPanel, QStringLiteral("Label9"), QStringLiteral("Connecting…"), 8, 8, 73, 25);
    Label9->setAlignment(Qt::AlignCenter);
    ConnectButton
        = Place<QPushButton>(MasterPanel, QStringLiteral("ConnectButton"), QStringLiteral("Connect"), 8, 8, 73, 25);
    DisconnectButton = Place<QPushButton>(MasterPanel, QStringLiteral("DisconnectButton"), QStringLiteral("Disconnect"),
                                          8, 8, 73, 25);
    DisconnectButton->hide();
    HalvecorCheck
        = Place<QCheckBox>(MasterPanel, QStringLiteral("HalvecorCheck"), QStringLiteral("Halvecor"), 88, 8, 72, 25);
    TestAllButton
        = Place<QPushButton>(MasterPanel, QStringLiteral("TestAllButton"), QStringLiteral("Test All"), 168, 8, 72, 25);
    Label2 = Place<QLabel>(MasterPanel, QStringLiteral("Label2"), QStringLiteral("Overall Results:"), 256, 8, 105, 25);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MasterResultLabel = Place<QLabel>(MasterPanel, QStringLiteral("MasterResultLabel"), QString(), 368, 8, 65, 25);
    MasterResultLabel->setAlignment(Qt::AlignCenter);
    MasterPanel->AnchorRight(Label2);
    MasterPanel->AnchorRight(MasterResultLabel);
    stack->addWidget(MasterPanel);
    connect(ConnectButton, &QPushButton::clicked, this, &TMainForm::ConnectButtonClick);
    connect(DisconnectButton, &QPushButton::clicked, this, &TMainForm::DisconnectButtonClick);
    connect(TestAllButton, &QPushButton::clicked, this, &TMainForm::TestAllButtonClick);

    // Cleared first so that positions in the table start at 0 and match those in PanelDesigns.
    TestTable.clear();
    // The index n names the panel, picks the run entry its memo shows and gives the place in
    // TestTable. These must stay in step, or a log would appear on another test's panel.
    for (size_t n = 0; n < PanelDesigns.size(); ++n) {
        const TPanelDesign& design = PanelDesigns[n];
        const QString prefix = QString::fromLatin1(design.Prefix);
        TAnchorPanel* panel = NewPanel(ClientArea, PanelName(static_cast<int>(n)), design.FullHeight);
        // The title is decoded as UTF-8, so it may hold characters beyond Latin-1, unlike the
        // prefix used for object names.
        auto* title = Place<QLabel>(panel, prefix + QStringLiteral("TitleLabel"), QString::fromUtf8(design.Title), 8, 8,
                                    153, 25);
        title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        auto* go
            = Place<QPushButton>(panel, prefix + QStringLiteral("GoButton"), QStringLiteral("Test"), 168, 8, 73, 25);
        auto* details = Place<QToolButton>(panel, prefix + QStringLiteral("DetailButton"), QStringLiteral("Details"),
                                           248, 8, 73, 25);
        // Checkable, so the button itself remembers whether it is down; Qt flips that state before
        // it emits clicked.
        details->setCheckable(true);
        auto* result = Place<QLabel>(panel, prefix + QStringLiteral("ResultLabel"), QString(), 368, 8, 65, 25);
        result->setAlignment(Qt::AlignCenter);
        auto* memo = new TMemo(panel);
        memo->setObjectName(prefix + QStringLiteral("ResultMemo"));
        // The memo starts at y = 40, so FullHeight must be at least 40 + MemoHeight or the panel
        // clips it. Its right edge, 8 + 425 = 433, meets that of the result label, 368 + 65.
        memo->setGeometry(8, 40, 425, design.MemoHeight);
        // Set before the tab stops, which are measured from the memo's own font; in the other
        // order they would fit the width of a different font.
        memo->setFont(ListFont());
        // Tab stops every eight characters, as the logs' tabbed lines are laid out for.
        memo->setTabStopDistance(8 * QFontMetricsF(memo->font()).horizontalAdvance(QLatin1Char(' ')));
        // A bar that is always there keeps the text width from changing when a log grows past the
        // box.
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->Show(*Run(), n);
        panel->AnchorRight(result);
        panel->StretchWidth(memo);
        // The button pointer is captured by value because the local variable ends with this pass
        // of the loop. With the window as context, the connection goes when the window does.
        connect(go, &QPushButton::clicked, this, [this, go] { GoButtonClick(go); });
        connect(details, &QToolButton::clicked, this, [this, details] { DetailButtonClick(details); });
        stack->addWidget(panel);
        // The entry only borrows these widgets; the panel owns its controls, and the client area
        // owns the panel.
        TTestData entry;
        entry.TestPanel = panel;
        entry.TitleLabel = title;
        entry.TestButton = go;
        entry.DetailButton = details;
        entry.ResultLabel = result;
        entry.ResultMemo = memo;
        TestTable.push_back(entry);
    }

    CyclicPanel = NewPanel(ClientArea, QStringLiteral("CyclicPanel"), 265);
    Label11 = Place<QLabel>(CyclicPanel, QStringLiteral("Label11"), QStringLiteral("A/D Cyclic"), 8, 8, 105, 25);
    CyclicGoButton
        = Place<QPushButton>(CyclicPanel, QStringLiteral("CyclicGoButton"), QStringLiteral("Go"), 120, 8, 73, 25);
    CyclicStopButton
        = Place<QPushButton>(CyclicPanel, QStringLiteral("CyclicStopButton"), QStringLiteral("Stop"), 200, 8, 73, 25);
    // Nothing is running yet when the window is built, so there is nothing to stop.
    CyclicStopButton->setEnabled(false);
    CyclicDetailButton = Place<QToolButton>(CyclicPanel, QStringLiteral("CyclicDetailButton"),
                                            QStringLiteral("Details"), 280, 8, 73, 25);
    CyclicDetailButton->setCheckable(true);
    CyclicList = new QListWidget(CyclicPanel);
    CyclicList->setObjectName(QStringLiteral("CyclicList"));
    // Ends at y = 40 + 217 = 257, which leaves 8 pixels below it in the panel of 265.
    CyclicList->setGeometry(8, 40, 425, 217);
    CyclicList->setFont(ListFont());
    CyclicPanel->StretchWidth(CyclicList);
    stack->addWidget(CyclicPanel);
    connect(CyclicGoButton, &QPushButton::clicked, this, &TMainForm::CyclicGoButtonClick);
    connect(CyclicStopButton, &QPushButton::clicked, this, &TMainForm::CyclicStopButtonClick);
    connect(CyclicDetailButton, &QToolButton::clicked, this, &TMainForm::CyclicDetailButtonClick);
    // Takes up the spare height when the window is taller than the panels; without it the
    // fixed-height panels would be spread apart.
    stack->addStretch(1);

    // Not added to the stack, so it keeps its own coordinates over the panels.
    Button1 = Place<QPushButton>(ClientArea, QStringLiteral("Button1"), QStringLiteral("Button1"), 256, 25, 75, 25);
    Button1->hide();
    connect(Button1, &QPushButton::clicked, this, &TMainForm::Button1Click);

    // Done after the client area has its layout, as Qt requires for the widget to show properly.
    // The scroll area becomes its parent and owner from here.
    FScroll->setWidget(ClientArea);
    // Only the starting size; the operator can change it, and panels that do not fit are reached
    // by scrolling.
    resize(TAnchorPanel::DesignedWidth, 620);
}
