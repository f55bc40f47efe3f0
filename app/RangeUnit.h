// The DAC range dialog: the operator says which range each of the four DACs runs in.
#pragma once

#include "devicelib/KorvexCodes.h"

#include <QDialog>
#include <QPointer>

#include <array>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QResizeEvent;
class QShowEvent;
class QWidget;

class TRangeForm : public QDialog {
    Q_OBJECT
public:
    // The client area as designed; the border of 8 pixels lies around it.
    static constexpr int ClientWidth = 240;
    static constexpr int ClientHeight = 272;
    static constexpr int BorderWidth = 8;

    // mainForm: the window the dialog opens centred over (not its parent: both live until the end).
    explicit TRangeForm(QWidget* mainForm = nullptr);

    QLabel* BlurbLabel = nullptr;
    QGroupBox* AllDACsGroup = nullptr;
    QWidget* AllDACsPanel = nullptr;
    QFrame* Bevel1 = nullptr;
    QWidget* OKPanel = nullptr;
    QPushButton* OKButton = nullptr;
    // Element i is the row of DAC i (RangeRadios0 ...); its buttons' ids are the range indexes.
    std::array<QGroupBox*, DacCount> RangeRadios{};
    std::array<QButtonGroup*, DacCount> RangeButtons{};
    // Element i is AllDACsButtonI; its Tag is the range index it sets.
    std::array<QPushButton*, DacCount> AllDACsButton{};

    // Gives the font the system message font.
    void FormCreate();
    // Sets every row to the sending button's range.
    void AllDACsButtonClick(QObject* sender);
    // Equal-width all-DACs buttons across their panel (the remainder stays empty at the right)
    // and OK centred on its panel.
    void FormResize();
    // Shows the dialog modally with every row at ±10 V; true when the operator pressed OK.
    bool AskModal();
    // The range index chosen in each row (-1 for a row with nothing chosen).
    std::array<int, DacCount> RangeIndexes() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Stacks the strips from the top, each the client width wide, as designed.
    void LayoutStrips();
    // Places the whole window, frame included, centred over the main window.
    void CentreOverMainForm();

    QPointer<QWidget> FMainForm;
};
