// The barcode dialog driven as a scanner drives it: real key events, offscreen.
#include "BarcodeUnit.h"

#include "MainUnit.h"
#include "Memo.h"
#include "discovery/DetectUnit.h"
#include "station/NumberFormats.h"
#include "testsupport/FakeKorvexDrv.h"
#include "testsupport/GuiTestHelpers.h"
#include "testsupport/SimBoardFixture.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs action once the dialog is up (it may open after some events are processed).
void WhenOpen(QDialog* dialog, std::function<void()> action)
{
    // The timer is a child of the dialog, so it goes away with it if the dialog never opens. It
    // has to be started before the click that opens the dialog, because that click returns only
    // after the dialog has closed.
    auto* timer = new QTimer(dialog);
    QObject::connect(timer, &QTimer::timeout, dialog, [dialog, timer, action = std::move(action)] {
        // Not up yet: the timer keeps running and asks again 5 ms later.
        if (!dialog->isVisible())
            return;
        // Stopped before the action runs. The action can process events itself, by typing keys or
        // closing windows, and a timer still running would then start it a second time. The timer
        // is the sender of the signal being handled, so it is deleted later and not here.
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start(5);
}

// The dialog on its own over a fake driver table, without a main window. Tests send keys or clicks
// and then compare the dialog's fields, its result and the calls the fake recorded.
class BarcodeDialog : public testing::Test {
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Form.hide(); }

    // The dialog as the Barcode test opens it, not blocking: keys are sent by the test.
    void Open()
    {
        // Showing a dialog that is already visible sends no show event, and it is opening that
        // empties the fields. Hiding first makes each call a real new scan.
        Form.hide();
        // Set by hand, because the dialog's own Scan would block in its event loop until the
        // dialog closes.
        Form.CR = TFakeKorvexDrv::Handle;
        Form.show();
        // Cleared last, so that a test counts just the calls made by its own keys, also when it
        // opens the dialog several times.
        Fake.ClearCalls();
    }
    // Keys into whatever has the focus in the dialog.
    void Scan(const QString& keys) { TypeKeys(Form.focusWidget(), keys); }

    // Declared before Form, whose constructor takes the fake's table. Members are destroyed in
    // reverse order, so the table also outlives the dialog.
    TFakeKorvexDrv Fake;
    TBarcodeForm Form{Fake.Drv()};
};

// Compares a table of the dialog's public control pointers with the live widgets, then checks the
// geometry of those in view. The hidden module settings are held to their names and captions as
// well, though the operator cannot see them.
TEST_F(BarcodeDialog, LayoutHasEveryControlNamedAndCaptionedHiddenOnesToo)
{
    struct TControl {
        QWidget* Control;
        const char* Name;
        const char* Kind;
        const char* Caption; // text, title or label; null when the control has none
        bool Shown;          // in a shown dialog
    };
    const TControl controls[] = {
        {Form.PromptLabel, "PromptLabel", "QLabel", "Scan the barcode on the device.", true},
        {Form.Memo1, "Memo1", "QPlainTextEdit", nullptr, true},
        {Form.QUORB64M, "QUORB64M", "QGroupBox", "QUORB64M", false},
        {Form.CH15_CJC, "CH15_CJC", "QCheckBox", "CH 15 is CJC", false},
        {Form.CH31_CJC, "CH31_CJC", "QCheckBox", "CH 31 is CJC", false},
        {Form.QUORB32_0, "QUORB32_0", "QGroupBox", "QUORB32 #0", false},
        {Form.Gain0_7, "Gain0_7", "QGroupBox", "Gain 0..7", false},
        {Form.Gain8_15, "Gain8_15", "QGroupBox", "Gain 8..15", false},
        {Form.Gain16_23, "Gain16_23", "QGroupBox", "Gain 16..23", false},
        {Form.Gain24_31, "Gain24_31", "QGroupBox", "Gain 24..31", false},
        {Form.SigCond0, "SigCond0", "QGroupBox", "Sig Cond CH 0", false},
        {Form.InputType0, "InputType0", "QComboBox", nullptr, false},
        {Form.Excitation0, "Excitation0", "QCheckBox", "+10 V Excitation ", false},
        {Form.NumeratorLabel, "NumeratorLabel", "QLabel", "Numerator", false},
        {Form.Numerator, "Numerator", "QLineEdit", "1", false},
        {Form.DenominatorLabel, "DenominatorLabel", "QLabel", "Denominator", false},
        {Form.Denominator, "Denominator", "QLineEdit", "1", false},
        {Form.pcQUORB32, "pcQUORB32", "QTabWidget", nullptr, false},
        {Form.Panel1, "Panel1", "QFrame", nullptr, true},
        {Form.TabButton, "TabButton", "QPushButton", "", true},
        {Form.OKButton, "OKButton", "QPushButton", "OK", true},
    };
    EXPECT_EQ(Form.objectName(), QStringLiteral("BarcodeForm"));
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("Device Barcode"));
    // The design's width; as high as the controls it shows (the module boxes are hidden).
    EXPECT_EQ(Form.size(), QSize(774, 170));
    for (const TControl& c : controls) {
        SCOPED_TRACE(c.Name);
        // Stops the whole test, since the checks below dereference the pointer.
        ASSERT_NE(c.Control, nullptr);
        EXPECT_EQ(c.Control->objectName(), QString::fromLatin1(c.Name));
        // The meta-object gives the exact class of the widget, so replacing a control by a
        // subclass with its own Q_OBJECT fails here.
        EXPECT_STREQ(c.Control->metaObject()->className(), c.Kind);
        // A widget counts as visible only when its parents are shown too. The controls inside a
        // hidden group box are therefore expected as hidden without being hidden one by one.
        EXPECT_EQ(c.Control->isVisible(), c.Shown);
        if (c.Caption) {
            // Labels, buttons, check boxes and line edits have a "text" property. A group box has
            // none and gives an invalid variant, so its "title" is read instead. An empty caption,
            // as on TabButton, is still compared; a null one is skipped.
            const QVariant text = c.Control->property("text");
            const QString caption = text.isValid() ? text.toString() : c.Control->property("title").toString();
            EXPECT_EQ(caption, QString::fromUtf8(c.Caption));
        }
    }
    // The heights stack up to the 170 checked above: 41 for the prompt, 89 for the memo that
    // starts right under it at 41, and 40 for the panel.
    EXPECT_EQ(Form.PromptLabel->height(), 41);
    EXPECT_EQ(Form.PromptLabel->alignment(), Qt::AlignCenter);
    EXPECT_EQ(Form.Memo1->height(), 89);
    EXPECT_EQ(Form.Memo1->geometry().top(), 41);
    // QRect's bottom is top + height - 1, so a panel flush with the lower edge ends at height - 1,
    // here 169.
    EXPECT_EQ(Form.Panel1->geometry().bottom(), Form.height() - 1);
    EXPECT_EQ(Form.Panel1->height(), 40);
    // The box keeps its own height of 816 while the dialog stays 170 high: a hidden box takes no
    // room in the layout.
    EXPECT_EQ(Form.QUORB32_0->height(), 816);
    EXPECT_EQ(Form.pcQUORB32->count(), 0);
    EXPECT_EQ(Form.focusWidget(), Form.Memo1) << "the memo has the focus when the dialog opens";
}

TEST_F(BarcodeDialog, HiddenModuleSettingsStartAtTheirFirstChoice)
{
    // The texts repeat ("1" stands there three times), so a button can't be found by its text. The
    // list is compared in order and buttons are picked by index.
    const QStringList gains = {"1", "2", "4", "8", "1", "10", "100", "1000", "1", "2", "5", "10"};
    for (QGroupBox* gain : {Form.Gain0_7, Form.Gain8_15, Form.Gain16_23, Form.Gain24_31}) {
        SCOPED_TRACE(gain->objectName().toStdString());
        const QList<QRadioButton*> items = gain->findChildren<QRadioButton*>();
        QStringList texts;
        for (QRadioButton* item : items)
            texts << item->text();
        EXPECT_EQ(texts, gains);
        EXPECT_TRUE(items.first()->isChecked());
        // Index 5 is the "10" of the second range. click() works on a button that is not shown,
        // and checking this one has to uncheck the first.
        items[5]->click();
        EXPECT_FALSE(items.first()->isChecked()) << "one choice per group";
    }
    QStringList inputs;
    for (int i = 0; i < Form.InputType0->count(); ++i)
        inputs << Form.InputType0->itemText(i);
    EXPECT_EQ(inputs,
              (QStringList{"Voltage - divider", "Current 4-20", "Current 10-50", "RTD - 100", "RTD - 500", "RTD - 1000",
                           "T-Couple", "T-Couple w/break detect", "Bridge Completion"}));
    EXPECT_EQ(Form.InputType0->currentIndex(), 0);
    // validate() takes both arguments by reference and may change them, so they have to be
    // variables.
    int pos = 0;
    QString text = QStringLiteral("12a");
    EXPECT_EQ(Form.Numerator->validator()->validate(text, pos), QValidator::Invalid) << "digits only";

    // The ratio belongs to the voltage divider alone.
    Form.InputType0->setCurrentIndex(3);
    // isVisibleTo asks whether the control would be seen if SigCond0 were shown. Plain isVisible
    // would be false for both choices here, since the box itself is hidden. Index 3 is "RTD -
    // 100", which has no ratio.
    EXPECT_FALSE(Form.Numerator->isVisibleTo(Form.SigCond0));
    EXPECT_FALSE(Form.DenominatorLabel->isVisibleTo(Form.SigCond0));
    // Going back to the divider has to bring the controls back, so hiding them is no one-way step.
    // One edit and one label stand for the two pairs.
    Form.InputType0->setCurrentIndex(0);
    EXPECT_TRUE(Form.Numerator->isVisibleTo(Form.SigCond0));
    EXPECT_TRUE(Form.DenominatorLabel->isVisibleTo(Form.SigCond0));
}

// The calls of one good scan, in the order the dialog makes them: submux count, model, serial
// number. Tests compare the whole list, so a changed order or an extra call fails them, and the
// failure table picks entries by index. The submux count follows from the model: 4 for
// Korvex-O16-128A, but 1 for Korvex-16-64M.
const std::vector<std::string> Programmed128A
    = {"BRD_SetNumberOfSubmuxes(h, 4)", "BRD_SetModel(h, \"Korvex-O16-128A\")",
       "BRD_SetSerialNumber(h, \"A1045720815C\")"};

// Follows one scan field by field, then opens the same dialog for a second board and checks that
// nothing is carried over.
TEST_F(BarcodeDialog, ScannerFillsItemSerialAndModelThenEnterProgramsAndCloses)
{
    Scan(QStringLiteral("4711\t"));
    EXPECT_EQ(Form.ItemCodeStr, QByteArray("4711"));
    EXPECT_EQ(Form.Memo1->toPlainText(), QStringLiteral("\t")) << "the Tab stays, as the scanner typed it";
    // The memo now holds the Tab left from before and the serial number. Split at the Tab, the
    // first piece is empty and the second is the serial number, which is why the item code is
    // emptied by this Tab.
    Scan(QStringLiteral("A1045720815C\t"));
    EXPECT_EQ(Form.ItemCodeStr, QByteArray());
    EXPECT_EQ(Form.SerialNumberStr, QByteArray("A1045720815C"));
    // A Tab just collects fields; the board is written on Enter.
    EXPECT_TRUE(Fake.Calls().empty());
    // Enter takes the memo's text as the model, without the Tab in front of it, and does not split
    // it into fields. The serial number collected by the last Tab therefore survives.
    Scan(QStringLiteral("Korvex-O16-128A\n"));
    EXPECT_EQ(Form.SerialNumberStr, QByteArray("A1045720815C"));
    EXPECT_EQ(Form.ModelStr, QByteArray("Korvex-O16-128A"));
    EXPECT_EQ(Fake.Calls(), Programmed128A);
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Form.result(), QDialog::Accepted);
    EXPECT_TRUE(Form.Memo1->toPlainText().isEmpty());

    // The same dialog again, as the next board's test opens it: nothing of the last scan is
    // left, and the same assignment.
    Form.ErrorStr = QStringLiteral("from long ago");
    // Opening, not closing, is what empties the fields: the checks above still found the model and
    // serial number after the dialog had closed.
    Open();
    EXPECT_TRUE(Form.ItemCodeStr.isEmpty() && Form.SerialNumberStr.isEmpty() && Form.ModelStr.isEmpty());
    EXPECT_TRUE(Form.ErrorStr.isEmpty()) << "nor the last scan's failure";
    Scan(QStringLiteral("4712\t"));
    EXPECT_EQ(Form.ItemCodeStr, QByteArray("4712"));
    // Serial number, Tab, model and Enter in one go, as a scanner sends them without a pause.
    Scan(QStringLiteral("B77\tKorvex-16-64M\n"));
    EXPECT_EQ(Form.SerialNumberStr, QByteArray("B77"));
    EXPECT_EQ(Form.ModelStr, QByteArray("Korvex-16-64M"));
    EXPECT_EQ(Fake.Calls(),
              (std::vector<std::string>{"BRD_SetNumberOfSubmuxes(h, 1)", "BRD_SetModel(h, \"Korvex-16-64M\")",
                                        "BRD_SetSerialNumber(h, \"B77\")"}));
    EXPECT_EQ(Form.result(), QDialog::Accepted);
    EXPECT_TRUE(Form.ErrorStr.isEmpty());
}

// How a scan ends: the dialog still open, closed with the identity written, or closed with
// Cancel and nothing written.
enum class TScanEnd { Open, Written, Refused };

// One row of the key table. Keys uses \t for Tab, \n for Enter and \x1b for Escape; Item, Serial
// and Model are what the fields hold after the last key. Error is compared for refused scans
// alone, so the other rows leave it out.
struct TKeysCase {
    const char* Name;
    const char* Memo; // set before the keys (a paste, say)
    const char* Keys;
    QByteArray Item;
    QByteArray Serial;
    QByteArray Model;
    TScanEnd End;
    const char* MemoAfter;
    const char* Error = ""; // ErrorStr after a refused scan
};

// Each row plants leftovers in the dialog, opens it, puts the row's text into the memo, types its
// keys and compares the fields, the memo, the calls and the outcome.
TEST_F(BarcodeDialog, KeysGiveTheFieldAssignmentOfTheProtocol)
{
    const char* const noSerial = "No serial number in this scan; nothing sent to device";
    // Pieces go by position to item, serial and model: "A\tB\tC\tD" gives A, B and C, and D is
    // dropped. Each Tab key leaves a single Tab in the memo, so typed repeats do not shift the
    // next piece: after "I1\t\t\t" the text S1 is still the second piece, the serial number.
    // Pasted Tabs do count: in "\t\tM" the M is the third piece, the model. A two-field barcode
    // puts S9 into the item code, as its first piece has no Tab before it, and so is refused for
    // want of a serial number.
    const TKeysCase cases[] = {
        {"Escape mid-scan restarts it; fields collected stay", "", "I1\tS1\tKorv\x1bKorvex-O16-64\n", "", "S1",
         "Korvex-O16-64", TScanEnd::Written, ""},
        {"Escape mid-field keeps the dialog open", "", "I1\tS1\x1b", "I1", "", "", TScanEnd::Open, ""},
        // Scans without a serial number of their own write nothing: the board would get another
        // board's serial number, or an empty one.
        {"the model alone", "", "Korvex-O16-64\n", "", "", "Korvex-O16-64", TScanEnd::Refused, "", noSerial},
        {"item, Tab, Tab, model", "", "I1\t\tKorvex-O16-64\n", "I1", "", "Korvex-O16-64", TScanEnd::Refused, "",
         noSerial},
        {"a two-field barcode", "", "S9\tKorvex-O16-64\n", "S9", "", "Korvex-O16-64", TScanEnd::Refused, "", noSerial},
        {"Enter on an empty memo: nothing scanned", "", "\n", "", "", "", TScanEnd::Refused, "",
         "Error parsing model: Failed to find Korvex- at start of model []\r\nDid you scan the square 2D barcode?"},
        {"Enter on blanks alone likewise", " \t ", "\n", "", "", "", TScanEnd::Refused, "",
         "Error parsing model: Failed to find Korvex- at start of model []\r\nDid you scan the square 2D barcode?"},
        {"Tab on an empty memo changes nothing", "", "\t", "", "", "", TScanEnd::Open, "\t"},
        {"repeated Tabs: an empty piece is no piece", "", "I1\t\t\tS1\tKorvex-O16-64\n", "", "S1", "Korvex-O16-64",
         TScanEnd::Written, ""},
        {"three pieces at once fill all three fields", "A\tB\tC\tD", "\t", "A", "B", "C", TScanEnd::Open, "\t"},
        {"empty pieces between Tabs count", "\t\tM", "\t", "", "", "M", TScanEnd::Open, "\t"},
        {"a leading ESC character is dropped", "\x1bI9", "\t", "I9", "", "", TScanEnd::Open, "\t"},
        {"pieces keep their blanks; trailing ones go", " I \t S \t\r\n ", "\t", " I ", " S", "", TScanEnd::Open, "\t"},
        {"the scanner prefix reaches the board", "", "I\tS\t\\000027Korvex-O16-64\n", "", "S", "\\000027Korvex-O16-64",
         TScanEnd::Written, ""},
        {"8-bit text from the memo", "\tS\xc2\xb5", "\t", "", "S\xc2\xb5", "", TScanEnd::Open, "\t"},
    };
    for (const TKeysCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // What an earlier scan left: none of it may reach this one.
        Form.ItemCodeStr = "old-item";
        Form.SerialNumberStr = "old-serial";
        Form.ModelStr = "Korvex-O12-16-3";
        Form.Memo1->setPlainText(QStringLiteral("left\tover"));
        Form.ErrorStr.clear();
        Open();
        // Inserted after Open, which empties the memo. insertPlainText leaves the cursor behind
        // the text, so the typed keys follow it; setPlainText would put the cursor at the start.
        Form.Memo1->insertPlainText(QString::fromUtf8(c.Memo));
        Scan(QString::fromUtf8(c.Keys));
        EXPECT_EQ(Form.ItemCodeStr, c.Item);
        EXPECT_EQ(Form.SerialNumberStr, c.Serial);
        EXPECT_EQ(Form.ModelStr, c.Model);
        EXPECT_EQ(Form.isVisible(), c.End == TScanEnd::Open) << "Enter ends every scan";
        // A written scan is checked by its serial number call, which must be there exactly once
        // and carry this row's serial number, not the planted "old-serial".
        if (c.End == TScanEnd::Written) {
            EXPECT_EQ(Fake.CallsOf("BRD_SetSerialNumber"),
                      std::vector<std::string>{"BRD_SetSerialNumber(h, \"" + c.Serial.toStdString() + "\")"});
            EXPECT_EQ(Form.result(), QDialog::Accepted);
        } else {
            // Open and refused scans alike must have made no call at all, not merely no successful
            // one.
            EXPECT_TRUE(Fake.Calls().empty());
        }
        if (c.End == TScanEnd::Refused) {
            EXPECT_EQ(Form.result(), QDialog::Rejected);
            EXPECT_EQ(Form.ErrorStr.toStdString(), c.Error);
        }
        EXPECT_EQ(Form.Written, c.End == TScanEnd::Written);
        // After a Tab the memo holds that one Tab, ready for the next piece; after Enter it is
        // empty.
        EXPECT_EQ(Form.Memo1->toPlainText(), QString::fromUtf8(c.MemoAfter));
        // Closed before the next row plants its leftovers, so that they sit in a closed dialog as
        // those of an earlier scan would.
        Form.hide();
    }
}

// Other key codes for the same two steps of the protocol must give the same scan.
TEST_F(BarcodeDialog, ShiftTabAndTheKeypadEnterAreTabAndEnter)
{
    TypeKeys(Form.Memo1, QStringLiteral("I1"));
    // Qt usually reports Shift+Tab as Key_Backtab, but Key_Tab with the Shift modifier is possible
    // too. Both forms are sent, one for each field.
    QTest::keyClick(Form.Memo1, Qt::Key_Backtab, Qt::ShiftModifier);
    TypeKeys(Form.Memo1, QStringLiteral("S1"));
    QTest::keyClick(Form.Memo1, Qt::Key_Tab, Qt::ShiftModifier);
    TypeKeys(Form.Memo1, QStringLiteral("Korvex-O16-128A"));
    // The keypad's key is Key_Enter, a code of its own beside the Key_Return of the main block.
    QTest::keyClick(Form.Memo1, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(Form.SerialNumberStr, QByteArray("S1"));
    EXPECT_EQ(Fake.CallsOf("BRD_SetModel"), std::vector<std::string>{"BRD_SetModel(h, \"Korvex-O16-128A\")"});
    EXPECT_EQ(Form.result(), QDialog::Accepted);
}

// The protocol listens for the whole dialog, so the keys are sent to the OK button here instead of
// the memo.
TEST_F(BarcodeDialog, KeysReachTheProtocolWhicheverControlHasTheFocus)
{
    // Set directly and after the opening, which would have emptied it. It stands for a serial
    // number collected by an earlier Tab.
    Form.SerialNumberStr = "A1045720815C";
    Form.OKButton->setFocus();
    Form.Memo1->setPlainText(QStringLiteral("Korvex-O16-128A"));
    QTest::keyClick(Form.OKButton, Qt::Key_Escape);
    EXPECT_TRUE(Form.isVisible()) << "Escape is the protocol's, not Cancel";
    EXPECT_TRUE(Form.Memo1->toPlainText().isEmpty());
    // Escape emptied the memo but not the serial number, so the model alone has to be put back
    // before Enter.
    Form.Memo1->setPlainText(QStringLiteral("Korvex-O16-128A"));
    QTest::keyClick(Form.OKButton, Qt::Key_Return);
    EXPECT_EQ(Fake.Calls(), Programmed128A) << "Enter decodes and programs, it does not press OK";
}

// The operator clicks a button of the dialog (the caption-less one does nothing), then scans: the
// scan still lands in the scan field, every character of it.
TEST_F(BarcodeDialog, AClickOnAButtonLosesNoKeyOfTheScan)
{
    // The two buttons differ: TabButton leaves the dialog open, while OK without a scan closes it.
    for (QPushButton* button : {Form.TabButton, Form.OKButton}) {
        SCOPED_TRACE(button->objectName().toStdString());
        Fake.ClearCalls();
        Open();
        // OK is pressed with no scan: it refuses and closes; the dialog opens again for the scan.
        QTest::mouseClick(button, Qt::LeftButton);
        if (!Form.isVisible())
            Open();
        // Has to hold before the keys are sent, because Scan types into whatever has the focus. A
        // button that kept the focus would receive the characters instead of the memo.
        EXPECT_EQ(Form.focusWidget(), Form.Memo1);
        Fake.ClearCalls();
        Scan(QStringLiteral("4711\tA1045720815C\tKorvex-O16-128A\n"));
        EXPECT_EQ(Form.SerialNumberStr, QByteArray("A1045720815C"));
        EXPECT_EQ(Fake.Calls(), Programmed128A);
        EXPECT_EQ(Form.result(), QDialog::Accepted);
    }
}

// Failing lists the driver functions that refuse, each with the status it returns. Calls is the
// expected record, which holds refused calls too, since they did reach the driver.
struct TFailureCase {
    const char* Name;
    const char* Keys;
    std::vector<std::pair<std::string, uint32_t>> Failing;
    std::vector<std::string> Calls;
    const char* Error;
};

// A model that cannot be decoded stops the scan before the first call, whereas a refusal by the
// board does not stop the rest. ErrorStr holds one message, so of several failures the last one
// stays.
TEST_F(BarcodeDialog, FailedScanClosesWithCancelAndTheLastFailure)
{
    // A refused submux count skips the model but still sends the serial number, hence entries 0
    // and 2 of the list; a refused model skips nothing. In "Korvex-O16--64" the text between the
    // two dashes is empty, which is the [] in its message. Status 4294967295 is the largest 32-bit
    // value: printed as a signed number it would read -1.
    const TFailureCase cases[] = {
        {"model rejected: nothing written",
         "I\tA1045720815C\tKorvex-O16\n",
         {},
         {},
         "Error parsing model: Failed to get enough model components [O16]"},
        {"a barcode of another kind",
         "I\tA1045720815C\tHELLO\n",
         {},
         {},
         "Error parsing model: Failed to find Korvex- at start of model [HELLO]\r\nDid you scan the square 2D "
         "barcode?"},
        {"an empty channel count",
         "I\tA1045720815C\tKorvex-O16--64\n",
         {},
         {},
         "Error parsing model: Failed to find channel count []"},
        {"submux count refused: no model, serial still written",
         "I\tA1045720815C\tKorvex-O16-128A\n",
         {{"BRD_SetNumberOfSubmuxes", 7}},
         {Programmed128A[0], Programmed128A[2]},
         "Error [7] sending Submux count[4] to device"},
        {"model refused",
         "I\tA1045720815C\tKorvex-O16-128A\n",
         {{"BRD_SetModel", 3}},
         Programmed128A,
         "Error [3] sending Model number string [Korvex-O16-128A] to device"},
        {"model and serial refused: the serial's message remains",
         "I\tA1045720815C\tKorvex-O16-128A\n",
         {{"BRD_SetModel", 3}, {"BRD_SetSerialNumber", 4294967295u}},
         Programmed128A,
         "Error [4294967295] sending serial number string [A1045720815C] to device"},
    };
    for (const TFailureCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new fake and dialog for each row, because a status set with FailWith would otherwise
        // still apply to the next one. The fake comes first here too, as the dialog keeps using
        // its table.
        TFakeKorvexDrv fake;
        TBarcodeForm form(fake.Drv());
        // Set before the first key, since the Enter at the end of the keys makes the calls at
        // once.
        for (const auto& [name, status] : c.Failing)
            fake.FailWith(name, status);
        form.CR = TFakeKorvexDrv::Handle;
        form.show();
        TypeKeys(form.Memo1, QString::fromLatin1(c.Keys));
        EXPECT_EQ(fake.Calls(), c.Calls);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_EQ(form.ErrorStr.toStdString(), c.Error);
        EXPECT_TRUE(form.Memo1->toPlainText().isEmpty()) << "ready for the next scan";
    }
}

// One row for OK: Paste goes into the memo in one piece, Keys are typed after it, and then the
// button is clicked. Calls, Result and Error describe the closed dialog.
struct TOkCase {
    const char* Name;
    const char* Paste; // put into the memo first
    const char* Keys;  // then typed, and OK is clicked
    std::vector<std::string> Calls;
    int Result;
    const char* Error; // ErrorStr afterwards
};

// OK is Enter with the mouse: it writes what the memo and this scan hold, or fails as Enter does.
TEST_F(BarcodeDialog, OkDoesWhatEnterDoes)
{
    // A named string, because the table below keeps a pointer from c_str() that has to stay valid
    // through the loop.
    const std::string nothingScanned
        = "Error parsing model: Failed to find Korvex- at start of model []\r\nDid you scan the square 2D barcode?";
    // In the second row the Tab splits the pasted text into all three fields and leaves just a Tab
    // in the memo. OK then finds no text there and uses the model the Tab collected. In the first
    // row the model is still in the memo and is taken from it.
    const TOkCase cases[] = {
        {"the model still in the memo", "", "I\tA1045720815C\tKorvex-O16-128A", Programmed128A, QDialog::Accepted, ""},
        {"every field collected by a Tab", "I\tA1045720815C\tKorvex-O16-128A", "\t", Programmed128A, QDialog::Accepted,
         ""},
        {"nothing scanned", "", "", {}, QDialog::Rejected, nothingScanned.c_str()},
        {"no serial number",
         "",
         "I\t\tKorvex-O16-128A",
         {},
         QDialog::Rejected,
         "No serial number in this scan; nothing sent to device"},
        {"a model the grammar rejects",
         "",
         "I\tA1045720815C\tKorvex-O16",
         {},
         QDialog::Rejected,
         "Error parsing model: Failed to get enough model components [O16]"},
    };
    for (const TOkCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Planted before the opening, which has to clear it: the accepted rows expect an empty
        // message.
        Form.ErrorStr = QStringLiteral("an earlier failure");
        Open();
        Form.Memo1->insertPlainText(QString::fromLatin1(c.Paste));
        Scan(QString::fromLatin1(c.Keys));
        Form.OKButton->click();
        EXPECT_FALSE(Form.isVisible());
        EXPECT_EQ(Fake.Calls(), c.Calls);
        EXPECT_EQ(Form.result(), c.Result);
        // Written and an accepted result go together: the dialog must not close with OK unless the
        // identity was written.
        EXPECT_EQ(Form.Written, c.Result == QDialog::Accepted);
        EXPECT_EQ(Form.ErrorStr.toStdString(), c.Error);
    }

    // OK on the next board's dialog, after a scan that wrote the last board: nothing is written
    // again, and nothing passes.
    Open();
    Scan(QStringLiteral("I\tA1045720815C\tKorvex-O16-128A\n"));
    ASSERT_EQ(Form.result(), QDialog::Accepted);
    Open();
    // The dialog has just been opened after a good scan. Had its model and serial number survived,
    // this click would write them into the next board.
    Form.OKButton->click();
    EXPECT_EQ(Form.result(), QDialog::Rejected);
    EXPECT_TRUE(Fake.Calls().empty());
}

TEST_F(BarcodeDialog, CloseEndsTheScanWithoutWritingAnything)
{
    // Planted after the opening, so it shows what closing does to the message: nothing.
    Form.ErrorStr = QStringLiteral("an earlier failure");
    // There is no Enter at the end: the serial number has been collected by a Tab, the model is
    // still in the memo, and nothing is written yet.
    TypeKeys(Form.Memo1, QStringLiteral("I\tS\tKorvex-O16-128A"));
    Form.TabButton->click();
    EXPECT_TRUE(Form.isVisible()) << "the Tab button does nothing";
    CloseAsTheOperatorDoes(&Form);
    EXPECT_EQ(Form.result(), QDialog::Rejected);
    EXPECT_FALSE(Form.isVisible());
    EXPECT_TRUE(Fake.Calls().empty());
    EXPECT_FALSE(Form.Written);
    // Closing adds no message of its own. As opening clears ErrorStr, a scan that is simply closed
    // ends with an empty one.
    EXPECT_EQ(Form.ErrorStr, QStringLiteral("an earlier failure"));
    EXPECT_EQ(Form.SerialNumberStr, QByteArray("S")) << "fields a Tab collected stay until the next scan";

    // The next scan starts empty: not even the half-typed memo is left, nor the old failure.
    Open();
    EXPECT_TRUE(Form.SerialNumberStr.isEmpty());
    EXPECT_TRUE(Form.ErrorStr.isEmpty());
    EXPECT_TRUE(Form.Memo1->toPlainText().isEmpty());
}

// Checks the opened dialog on the real screen of the test run; the arithmetic behind it has its
// own table in the next test.
TEST_F(BarcodeDialog, FitsTheAvailableAreaOfItsScreenWithOkOnScreen)
{
    const QRect available = Form.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(Form.frameGeometry()))
        << "dialog " << Form.frameGeometry().height() << " high on a screen " << available.height() << " high";
    // The button's position is relative to its parent, so it is mapped to screen coordinates
    // before it is compared with the screen's area.
    const QRect ok(Form.OKButton->mapToGlobal(QPoint(0, 0)), Form.OKButton->size());
    EXPECT_TRUE(available.contains(ok));
    EXPECT_TRUE(Form.OKButton->isVisible());
}

// The size calculation is a plain function of four values, so screens of any size can be tried
// without having one.
TEST(FittedDialogSize, AsDesignedWhereItFitsSmallerWhereNotNeverBelowItsControls)
{
    struct TCase {
        QSize Available;
        QMargins Frame;
        QSize Size;
    };
    const QSize design(774, 170);
    // As high as the design, so just the width can shrink, down to 120.
    const QSize minimum(120, 170);
    // The frame is taken off the available area first. On 640x480 the width is 640 - 4 - 4 = 632
    // and the 452 left for the height are enough for 170. On 800x180 the frame leaves 160, less
    // than the minimum, so the height stays 170. On 100x100 both values are raised to the minimum,
    // 120x170.
    const TCase cases[] = {
        {{1920, 1050}, {1, 30, 1, 1}, {774, 170}},
        {{774, 170}, {}, {774, 170}},
        {{640, 480}, {4, 24, 4, 4}, {632, 170}},
        {{800, 180}, {0, 20, 0, 0}, {774, 170}}, // the controls need their height
        {{100, 100}, {}, {120, 170}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Available.width() << "x" << c.Available.height());
        EXPECT_EQ(FittedDialogSize(design, minimum, c.Available, c.Frame), c.Size);
    }
}

// Sends each text through both paths, once with Tab and once with Return, and asks for a definite
// end, not for a certain one.
TEST_F(BarcodeDialog, AnythingTypedOrPastedEndsInAnOutcomeNeverACrash)
{
    // Very long texts, control characters, characters of several bytes, text that is nothing but
    // separators, and half of a surrogate pair, which has no valid UTF-8 form although the fields
    // are 8-bit.
    const QString texts[] = {
        QString(100000, u'9'),
        QStringLiteral("Korvex-O16-64-") + QString(5000, u'x'),
        QString::fromUtf8("\x01\x02\x03\x7f\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"),
        QStringLiteral("\t\t\t\t"),
        QStringLiteral("\\000027"),
        QString(QChar(0xD800)) + QStringLiteral("Korvex-O16-64"), // a lone surrogate
    };
    for (const QString& text : texts) {
        Open();
        // setPlainText replaces what the memo holds, so the second one below gives Return the
        // whole text again and not what the Tab left behind.
        Form.Memo1->setPlainText(text);
        QTest::keyClick(Form.Memo1, Qt::Key_Tab);
        Form.Memo1->setPlainText(text);
        QTest::keyClick(Form.Memo1, Qt::Key_Return);
        // Return closes the dialog for each text, whether it was written or refused.
        EXPECT_FALSE(Form.isVisible());
        // A scan is written whole or refused with no call; only a write the board refuses fails
        // after calls.
        EXPECT_EQ(!Fake.Calls().empty(),
                  Form.result() == QDialog::Accepted || Form.ErrorStr.startsWith(QStringLiteral("Error [")));
    }
}

TEST_F(BarcodeDialog, ScanShowsTheDialogModallyAndReportsWhatItCollected)
{
    // SetUp has opened the dialog, but Scan is to show it itself, and modally.
    Form.hide();
    bool modal = false;
    QWidget* focus = nullptr;
    // Queued before the call, since Scan returns only when the dialog has closed; it runs once the
    // dialog's event loop turns. The captured locals are still alive then, because this function
    // is waiting inside Scan.
    QTimer::singleShot(0, &Form, [&] {
        modal = QApplication::activeModalWidget() == &Form;
        focus = Form.focusWidget();
        // The Enter at the end closes the dialog and so lets Scan return.
        TypeKeys(Form.Memo1, QStringLiteral("I\tA1045720815C\tKorvex-O16-128A\n"));
    });
    const TBarcodeScan scan = Form.Scan(TFakeKorvexDrv::Handle, Fake.Drv());
    EXPECT_TRUE(modal);
    EXPECT_EQ(focus, Form.Memo1);
    EXPECT_TRUE(scan.Accepted);
    EXPECT_TRUE(scan.Written);
    EXPECT_EQ(scan.ModelStr, QByteArray("Korvex-O16-128A"));
    EXPECT_EQ(scan.SerialNumberStr, QByteArray("A1045720815C"));
    EXPECT_EQ(Fake.Calls(), Programmed128A);

    // The second scan is closed without a key. The null handle is not used for writing, and it
    // shows that CR is taken anew for each scan.
    QTimer::singleShot(0, &Form, [&] { CloseAsTheOperatorDoes(&Form); });
    const TBarcodeScan closed = Form.Scan(nullptr, Fake.Drv());
    EXPECT_FALSE(closed.Accepted);
    EXPECT_FALSE(closed.Written);
    EXPECT_TRUE(closed.ModelStr.isEmpty()) << "the last scan's fields are not this one's";
    EXPECT_EQ(Form.CR, nullptr) << "every scan takes the handle it is given";
}

// ---- In the station window ----

class BarcodeInTheWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // Set explicitly, so that the result does not depend on a separator left by another test.
        DecimalSeparator = QLatin1Char('.');
        Form = std::make_unique<TMainForm>(Fake.Drv());
        // The main window becomes the dialog's parent, so it has to exist first.
        Barcode = std::make_unique<TBarcodeForm>(Fake.Drv(), Form.get());
        Form->SetBarcodeForm(Barcode.get());
        // The handle is put in directly, without going through the window's Connect button.
        Form->Station()->Board().DeviceHandle = TFakeKorvexDrv::Handle;
    }
    // Runs the Barcode test; the operator scans keys once the dialog is up.
    void RunBarcodeTest(const QString& keys)
    {
        // Arranged before the click: the click runs the whole test and returns when the dialog is
        // closed and the log is written.
        WhenOpen(Barcode.get(), [this, keys] { TypeKeys(Barcode->Memo1, keys); });
        // click() does nothing on a disabled button.
        Form->Panel(0).TestButton->setEnabled(true);
        Form->Panel(0).TestButton->click();
    }
    // Test 0 is the Barcode test; Panel(0), Lines(0) and State(0) all refer to it.
    QStringList Log() const { return Form->Station()->Run().Lines(0); }

    // The order matters twice. The fake outlives both windows, and Barcode is destroyed before
    // Form: a child that goes first leaves its parent's list, so the parent does not delete it a
    // second time.
    TFakeKorvexDrv Fake;
    std::unique_ptr<TMainForm> Form;
    std::unique_ptr<TBarcodeForm> Barcode;
};

// Covers what the main window makes of a scan: the log, the result label and the caption, first
// for a good scan and then for a bad one.
TEST_F(BarcodeInTheWindow, PassedScanLogsTheBoardAndNamesItInTheCaption)
{
    RunBarcodeTest(QStringLiteral("4711\tA1045720815C\tKorvex-O16-128A\n"));
    EXPECT_EQ(Log(), (QStringList{"Barcode: Passed", "Scan: \"Korvex-O16-128A\" SN:\"A1045720815C\""}));
    EXPECT_EQ(Form->Panel(0).ResultLabel->text(), QStringLiteral("PASS"));
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Korvex-O* Test - Korvex-O16-128A SN A1045720815C"));
    EXPECT_EQ(Fake.Calls(), Programmed128A);

    // A failed scan of the next board: the caption no longer names the last one.
    Fake.ClearCalls();
    RunBarcodeTest(QStringLiteral("4712\tB1\tKorvex-O16\n"));
    // The whole log is compared, so the lines of the passed scan must be gone when the test runs
    // again.
    EXPECT_EQ(Log(),
              (QStringList{"Barcode failure.", "Barcode: Failed",
                           "Error parsing model: Failed to get enough model components [O16]"}));
    EXPECT_EQ(Form->Panel(0).ResultLabel->text(), QStringLiteral("FAIL"));
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Korvex-O* Test"));
    // The model was rejected while it was decoded, so even the good serial number B1 was not sent.
    EXPECT_TRUE(Fake.Calls().empty());
}

// Fields carried over from the last scan once let OK, or a scan without a serial number, pass
// with the last board's identity. Each of these runs follows a good scan of the last board.
TEST_F(BarcodeInTheWindow, ScanWithoutAWholeIdentityFailsAndNamesNoBoard)
{
    struct TCase {
        const char* Name;
        const char* Keys; // null: OK is clicked on the empty dialog
        QStringList Lines;
    };
    // The dialog's message holds a line break, and the log shows it as two lines.
    const QStringList nothingScanned
        = {"Barcode failure.", "Barcode: Failed", "Error parsing model: Failed to find Korvex- at start of model []",
           "Did you scan the square 2D barcode?"};
    const QStringList noSerial
        = {"Barcode failure.", "Barcode: Failed", "No serial number in this scan; nothing sent to device"};
    const TCase cases[] = {
        {"OK", nullptr, nothingScanned},
        {"Enter", "\n", nothingScanned},
        {"the model alone", "Korvex-O16-64\n", noSerial},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        RunBarcodeTest(QStringLiteral("4711\tA1045720815C\tKorvex-O16-128A\n"));
        // Each run needs a good scan before it, or there would be nothing to carry over; without
        // one the checks below would prove nothing.
        ASSERT_EQ(Form->Panel(0).ResultLabel->text(), QStringLiteral("PASS"));
        // Removes the calls of the good scan, so that the empty list at the end speaks for the
        // second scan alone.
        Fake.ClearCalls();
        if (c.Keys) {
            RunBarcodeTest(QString::fromLatin1(c.Keys));
        } else {
            WhenOpen(Barcode.get(), [this] { Barcode->OKButton->click(); });
            Form->Panel(0).TestButton->click();
        }
        EXPECT_EQ(Log(), c.Lines);
        EXPECT_EQ(Form->Panel(0).ResultLabel->text(), QStringLiteral("FAIL"));
        EXPECT_EQ(Form->windowTitle(), QStringLiteral("Korvex-O* Test"));
        EXPECT_TRUE(Fake.Calls().empty());
    }
}

// The session (and so the results record) takes the identity of a scan only once the board holds
// it: a scan the board refused names no board.
TEST_F(BarcodeInTheWindow, ScanTheBoardRefusedIsNotTheSessionsIdentity)
{
    // Whichever of the three writes is refused, the scan fails and no part of the identity may be
    // taken over, not even the parts the board accepted.
    for (const char* refused : {"BRD_SetNumberOfSubmuxes", "BRD_SetModel", "BRD_SetSerialNumber"}) {
        SCOPED_TRACE(refused);
        // A new session starts without an identity. Without this, the one taken by the good scan
        // of the previous round would still be there.
        Form->Station()->Run().BeginSession(QStringLiteral("sim-128"), TBoardProfile{});
        Fake.FailWith(refused, 7);
        RunBarcodeTest(QStringLiteral("4711\tA1045720815C\tKorvex-O16-128A\n"));
        ASSERT_EQ(Form->Panel(0).ResultLabel->text(), QStringLiteral("FAIL"));
        EXPECT_EQ(Form->Station()->Run().Session().Serial, QString());
        EXPECT_EQ(Form->Station()->Run().Session().Model, QString());

        // Status 0 is success, so this takes the refusal back. The same keys in the same session
        // now pass, which shows that the refusal alone kept the identity out.
        Fake.FailWith(refused, 0);
        RunBarcodeTest(QStringLiteral("4711\tA1045720815C\tKorvex-O16-128A\n"));
        ASSERT_EQ(Form->Panel(0).ResultLabel->text(), QStringLiteral("PASS"));
        EXPECT_EQ(Form->Station()->Run().Session().Serial, QStringLiteral("A1045720815C"));
        EXPECT_EQ(Form->Station()->Run().Session().Model, QStringLiteral("Korvex-O16-128A"));
    }
}

// Board A's scan fails on its serial number; board B's dialog is closed without a scan: B's log
// says the scan was cancelled and names nothing of A's.
TEST_F(BarcodeInTheWindow, AScanClosedOnTheNextBoardSaysCancelledNotTheLastBoardsFailure)
{
    Fake.FailWith("BRD_SetSerialNumber", 1);
    RunBarcodeTest(QStringLiteral("4711\tSN0099\tKorvex-O16-128A\n"));
    ASSERT_EQ(Log().last(), QStringLiteral("Error [1] sending serial number string [SN0099] to device"));
    // Board B would accept its writes; what is left of A's failure could be nothing but the
    // message.
    Fake.FailWith("BRD_SetSerialNumber", 0);
    Fake.ClearCalls();
    WhenOpen(Barcode.get(), [this] { CloseAsTheOperatorDoes(Barcode.get()); });
    Form->Panel(0).TestButton->click();
    // Compared as a whole, so neither the number SN0099 nor the status of the last board can
    // appear anywhere in it.
    EXPECT_EQ(Log(),
              (QStringList{"Barcode failure.", "Barcode: Failed",
                           "Scan cancelled: the dialog was closed; nothing was written to the board."}));
    EXPECT_EQ(Form->Panel(0).ResultLabel->text(), QStringLiteral("FAIL"));
    EXPECT_TRUE(Fake.Calls().empty());
}

// Disconnect stays live under the open dialog: a scan finished after the board left must not
// write through the closed handle, and names no board.
TEST_F(BarcodeInTheWindow, AScanFinishedAfterDisconnectWritesNothing)
{
    Form->Station()->Run().BeginSession(QStringLiteral("sim-128"), TBoardProfile{});
    // Runs inside the dialog's event loop while the test waits for the scan, which is how a
    // disconnect can come between two fields.
    WhenOpen(Barcode.get(), [this] {
        TypeKeys(Barcode->Memo1, QStringLiteral("4711\tA1045720815C\t"));
        Controls(*Form).DisconnectButton->show();
        Controls(*Form).DisconnectButton->click();
        // Disconnecting may make driver calls of its own. Clearing here leaves just what the rest
        // of the scan does with the model and the Enter.
        Fake.ClearCalls();
        TypeKeys(Barcode->Memo1, QStringLiteral("Korvex-O16-128A\n"));
    });
    Form->Panel(0).TestButton->setEnabled(true);
    Form->Panel(0).TestButton->click();
    EXPECT_FALSE(Form->TestRunning());
    // rfind with position 0 gives 0 exactly when the call begins with "BRD_", the prefix of the
    // functions that write the identity. Other calls are allowed.
    for (const std::string& call : Fake.Calls())
        EXPECT_NE(call.rfind("BRD_", 0), 0u) << call << ": written after the board left";
    EXPECT_EQ(Form->Station()->Run().Session().Serial, QString());
}

TEST_F(BarcodeInTheWindow, DisconnectTakesTheBoardOutOfTheCaption)
{
    RunBarcodeTest(QStringLiteral("4711\tA1045720815C\tKorvex-O16-128A\n"));
    Controls(*Form).DisconnectButton->show();
    Controls(*Form).DisconnectButton->click();
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Korvex-O* Test"));
}

// The diagnostic logs into the Barcode test's lines without being a test: it appends, leaves the
// state alone and does nothing while a test runs.
TEST_F(BarcodeInTheWindow, DiagnosticWritesTwelveLinesIntoTheBarcodeLogButNeverInsideATest)
{
    // One line in the log beforehand shows whether the diagnostic adds or replaces: 1 + 12 makes
    // the 13 below.
    Form->Station()->Run().Add(0, QStringLiteral("Barcode: Passed"));
    Form->Button1Click();
    const QStringList lines = Log();
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines.first(), QStringLiteral("Barcode: Passed")) << "the log is not cleared";
    EXPECT_EQ(Form->Station()->Run().State(0), tsUntested) << "no state change";
    EXPECT_EQ(Fake.Calls().size(), 12u);

    // Clicked while a test runs (a test processes events), it does nothing.
    Fake.ClearCalls();
    // Test 3 is given a procedure that calls the diagnostic, so the call arrives while a test is
    // running, with no timing involved.
    Form->Station()->Procedure(3) = [this](TTestContext&, const TBoard&) { Form->Button1Click(); };
    Form->Panel(3).TestButton->setEnabled(true);
    Form->Panel(3).TestButton->click();
    EXPECT_TRUE(Fake.Calls().empty());
}

// The main window is closed while the dialog waits in its own event loop inside a running test.
// Both have to unwind: the dialog closes, the test ends as failed and no identity is written.
TEST_F(BarcodeInTheWindow, ClosingTheStationUnderAnOpenScanEndsTheTestCleanly)
{
    WhenOpen(Barcode.get(), [this] {
        TypeKeys(Barcode->Memo1, QStringLiteral("4711\tA10"));
        CloseAsTheOperatorDoes(Form.get());
    });
    Form->show();
    Form->Panel(0).TestButton->setEnabled(true);
    Form->Panel(0).TestButton->click();
    EXPECT_TRUE(Form->Closing());
    EXPECT_FALSE(Form->TestRunning());
    EXPECT_FALSE(Barcode->isVisible());
    EXPECT_EQ(Form->Station()->Run().State(0), tsFail);
    // The scan was cut off within the serial number, so no call with the "BRD_" prefix may have
    // been made.
    for (const std::string& call : Fake.Calls())
        EXPECT_NE(call.rfind("BRD_", 0), 0u) << call << ": nothing written";
}

// ---- End to end on the simulated board ----

TEST(BarcodeOnSim, ScanThroughTheDialogProgramsTheBoardAndTheDiagnosticReadsBack)
{
    DecimalSeparator = QLatin1Char('.');
    // Connects a simulated board that keeps what is written to it, so the identity can be read
    // back instead of being looked up in a list of calls.
    TSimBoardFixture sim(QStringLiteral("sim-128"));
    ASSERT_TRUE(sim.Connected());
    TMainForm form(TSimBoardFixture::Drv());
    TBarcodeForm barcode(TSimBoardFixture::Drv(), &form);
    form.SetBarcodeForm(&barcode);
    // The window works on the board the fixture connected, so both use one handle.
    form.Station()->Board().DeviceHandle = sim.Board.DeviceHandle;
    WhenOpen(&barcode, [&] { TypeKeys(barcode.Memo1, QStringLiteral("4711\tQ12345\tKorvex-16-128M\n")); });
    form.Panel(0).TestButton->setEnabled(true);
    form.Panel(0).TestButton->click();
    EXPECT_EQ(form.Station()->Run().Lines(0),
              (QStringList{"Barcode: Passed", "Scan: \"Korvex-16-128M\" SN:\"Q12345\""}));

    char text[32] = {};
    int32_t length = 0;
    ASSERT_EQ(TSimBoardFixture::Drv().BRD_GetModel(sim.Board.DeviceHandle, sizeof text, text, &length), 0u);
    // Built from the returned length, so it does not rely on a terminating zero in the buffer.
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "Korvex-16-128M");
    uint8_t submuxes = 0;
    ASSERT_EQ(TSimBoardFixture::Drv().BRD_GetNumberOfSubmuxes(sim.Board.DeviceHandle, &submuxes), 0u);
    // The count comes from the model, not from the channel number alone: Korvex-16-128M has 1
    // where Korvex-O16-128A is given 4.
    EXPECT_EQ(submuxes, 1);

    form.Button1Click();
    const QStringList lines = form.Station()->Run().Lines(0);
    // The two lines of the scan and the twelve of the diagnostic; mid(2) below skips the first
    // two.
    ASSERT_EQ(lines.size(), 14);
    // The diagnostic writes an identity of its own: it reads back Korvex-O16-128A and
    // A1045720815C, not the scanned Korvex-16-128M and Q12345, so the board no longer holds the
    // scan's. The 15 and the 12 are the lengths of the texts in brackets.
    EXPECT_EQ(lines.mid(2),
              (QStringList{"0", "0", "0", "0", "0", "0, 3", "0, 11", "0, -10", "0", "0, 15 = [Korvex-O16-128A]", "0",
                           "0, 12, [A1045720815C]"}));
}

// Board A is scanned and leaves the bench; board B, connected next, is scanned with its model
// alone. B never receives A's serial number, and its log never names one.
TEST(BarcodeOnSim, NextBoardNeverGetsTheLastBoardsSerialNumber)
{
    DecimalSeparator = QLatin1Char('.');
    // Set before the window exists, as the window starts the search for hosts. The variable holds
    // for the whole process.
    qputenv("KORVEXSIM_SCAN_DELAY_MS", "0");
    TMainForm form(TSimBoardFixture::Drv());
    TBarcodeForm barcode(TSimBoardFixture::Drv(), &form);
    form.SetBarcodeForm(&barcode);
    form.show(); // the scan starts when the window first gets its width
    QComboBox* hosts = Controls(form).HostCombo;
    // The hosts arrive while events are processed, so the test waits for the entry; without it
    // there would be no index to select below.
    ASSERT_TRUE(PumpUntil([hosts] { return hosts->findText(QStringLiteral("sim-64")) >= 0; }));
    hosts->setCurrentIndex(hosts->findText(QStringLiteral("sim-64")));
    // Runs one Barcode test from the click to the closed dialog and returns its log. The keys are
    // captured by value, since the timer uses them later.
    auto scan = [&](const QString& keys) {
        WhenOpen(&barcode, [&barcode, keys] { TypeKeys(barcode.Memo1, keys); });
        form.Panel(0).TestButton->click();
        return form.Station()->Run().Lines(0);
    };
    // Reads from the board itself through the current handle, so after the second connection it
    // asks board B.
    auto serial = [&form] {
        char text[32] = {};
        int32_t length = 0;
        EXPECT_EQ(TSimBoardFixture::Drv().BRD_GetSerialNumber(form.Station()->Board().DeviceHandle, sizeof text, text,
                                                              &length),
                  0u);
        // A negative length would turn into a huge size_t, so it is cut to 0 first.
        return std::string(text, static_cast<size_t>(std::max(length, 0)));
    };

    Controls(form).ConnectButton->click();
    ASSERT_NE(form.Station()->Board().DeviceHandle, nullptr);
    EXPECT_EQ(scan(QStringLiteral("4711\tBOARD-A-0001\tKorvex-O16-64\n")),
              (QStringList{"Barcode: Passed", "Scan: \"Korvex-O16-64\" SN:\"BOARD-A-0001\""}));
    EXPECT_EQ(serial(), "BOARD-A-0001");
    // The session of board A carries the identity its scan wrote.
    EXPECT_EQ(form.Station()->Run().Session().Model, QStringLiteral("Korvex-O16-64"));
    EXPECT_EQ(form.Station()->Run().Session().Serial, QStringLiteral("BOARD-A-0001"));
    Controls(form).DisconnectButton->click();

    // Two connections to one simulated host are two boards: B comes from the factory.
    Controls(form).ConnectButton->click();
    // Stops the test if the second connection failed, since an empty serial number would then say
    // nothing about board B.
    ASSERT_NE(form.Station()->Board().DeviceHandle, nullptr);
    const QStringList lines = scan(QStringLiteral("Korvex-O16-64\n"));
    EXPECT_EQ(
        lines,
        (QStringList{"Barcode failure.", "Barcode: Failed", "No serial number in this scan; nothing sent to device"}));
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("BOARD-A")));
    // Board B started without a serial number and still has none.
    EXPECT_EQ(serial(), "");
    EXPECT_EQ(form.Station()->Run().State(0), tsFail);
    // Nothing was written: board B's session has no identity, and none of A's.
    EXPECT_EQ(form.Station()->Run().Session().Number, 2u);
    // The session number 2 shows that the second connection began a session of its own, and its
    // identity stays empty because the refused scan wrote nothing.
    EXPECT_TRUE(form.Station()->Run().Session().Model.isEmpty());
    EXPECT_TRUE(form.Station()->Run().Session().Serial.isEmpty());
    Controls(form).DisconnectButton->click();
}

} // namespace
