// The window's side of the seam: a procedure's log, state and operator calls land on its panel.
#include "PanelContext.h"

#include "AskThreads.h"
#include "BlurbUnit.h"
#include "MainUnit.h"
#include "Memo.h"
#include "station/NumberFormats.h"
#include "testsupport/FakeKorvexDrv.h"
#include "testsupport/GuiTestHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

class PanelContextTest : public testing::Test {
protected:
    void SetUp() override { Form = std::make_unique<TMainForm>(Fake.Drv()); }

    // TPendingQuestion gives no access to its box, so the box is looked up among the application's
    // top-level widgets by object name. Hidden boxes are skipped, and null means that no question
    // is open.
    QMessageBox* OpenAskBox() const
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("AskBox") && widget->isVisible())
                return qobject_cast<QMessageBox*>(widget);
        return nullptr;
    }

    // Declared before Form, which is built on this driver, so that the window is destroyed first.
    TFakeKorvexDrv Fake;
    std::unique_ptr<TMainForm> Form;
};

TEST_F(PanelContextTest, LogAndStateLandOnTheBoundPanelOnly)
{
    // No binding is passed, so the context never takes the board as gone and each call reaches the
    // run model.
    TPanelContext ctx(*Form, 6);
    ctx.Add(QStringLiteral("first"));
    ctx.Add(QString());
    ctx.Add(QStringLiteral("working…"));
    ctx.ReplaceLast(QStringLiteral("done"));
    ctx.Add(QStringLiteral("gone"));
    ctx.DeleteLast();
    ctx.ShowState(tsFail);

    // "working…" was replaced by "done", and "gone" was added and deleted again, which leaves
    // three lines with the empty one still in its place.
    EXPECT_EQ(Form->TestTable[6].ResultMemo->Lines(), (QStringList{"first", "", "done"}));
    EXPECT_EQ(Form->TestTable[6].TestState, tsFail);
    EXPECT_EQ(Form->TestTable[6].ResultLabel->text(), QStringLiteral("FAIL"));
    // The failure of one panel doesn't yet settle the overall result shown by the window.
    EXPECT_EQ(Form->MasterResultLabel->text(), QStringLiteral("testing..."));
    for (size_t i = 0; i < Form->TestTable.size(); ++i) {
        if (i != 6) {
            EXPECT_TRUE(Form->TestTable[i].ResultMemo->Lines().isEmpty()) << "entry " << i;
        }
    }
    ctx.Clear();
    EXPECT_TRUE(Form->TestTable[6].ResultMemo->Lines().isEmpty());
}

TEST_F(PanelContextTest, InformShowsAModalBoxWithTheTextAndCaption)
{
    TPanelContext ctx(*Form, 1);
    QString caption, text;
    bool modal = false;
    // Must be set up before Inform, whose exec() doesn't return until the box is closed. The box
    // is a local of Inform, so what the test checks later is copied out while it is still open.
    AnswerNextMessageBox([&](QMessageBox* box) {
        caption = box->windowTitle();
        text = box->text();
        modal = box->isModal();
        box->button(QMessageBox::Ok)->click();
    });
    ctx.Inform(QStringLiteral("Make sure the test jig is NOT connected."), QStringLiteral("No Test Jig"));
    EXPECT_EQ(caption, QStringLiteral("No Test Jig"));
    EXPECT_EQ(text, QStringLiteral("Make sure the test jig is NOT connected."));
    EXPECT_TRUE(modal);
}

TEST_F(PanelContextTest, YesNoQuestionStaysOpenUntilYesOrNo)
{
    TPanelContext ctx(*Form, 10);
    // Each answer gets a question of its own; the number beside each button is the AskResult
    // expected for it.
    for (const auto& [button, expected] : {std::pair{QMessageBox::Yes, 6}, std::pair{QMessageBox::No, 7}}) {
        auto question = ctx.AskYesNoLater(QStringLiteral("Are they both monotonic?"), QStringLiteral("Scope Check"));
        QMessageBox* box = OpenAskBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Scope Check"));
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        // TryWait only polls, so the test can go on working while the box is open; false means
        // there is no answer yet.
        EXPECT_FALSE(question->TryWait());
        // A stray Escape or the close button is not an answer.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
        CloseAsTheOperatorDoes(box);
        // Lets events queued by the key press and the close request run, so that a box about to
        // vanish would be gone before the next checks.
        QCoreApplication::processEvents();
        EXPECT_FALSE(question->TryWait());
        // The same pointer shows that the first box stayed open, not that a new one took its
        // place.
        ASSERT_EQ(OpenAskBox(), box);
        box->button(button)->click();
        QCoreApplication::processEvents();
        // Asserted, not just expected, so AskResult is read only once an answer has been given.
        ASSERT_TRUE(question->TryWait());
        EXPECT_EQ(question->AskResult(), expected);
    }
}

TEST_F(PanelContextTest, OptionBoxAndCaptionAreTheWindows)
{
    TPanelContext ctx(*Form, 0);
    EXPECT_FALSE(ctx.HalvecorChecked());
    Form->HalvecorCheck->setChecked(true);
    EXPECT_TRUE(ctx.HalvecorChecked());
    ctx.SetCaption(QStringLiteral("Korvex-O16-128A  SN A1045720815C"));
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Korvex-O16-128A  SN A1045720815C"));
    // With no binding, Closing() depends on the window alone, so it turns true here through the
    // close below.
    EXPECT_FALSE(ctx.Closing());
    Form->show();
    Form->close();
    EXPECT_TRUE(ctx.Closing());
}

TEST_F(PanelContextTest, TickCountIsMillisecondsThatSleepLetsPass)
{
    TPanelContext ctx(*Form, 10);
    const uint32_t before = ctx.TickCount();
    // Readings are cut to whole milliseconds, but a sleep of at least 20 ms moves the cut value on
    // by at least 20 too.
    ctx.Sleep(20);
    // The counter may wrap between the readings: from 4294967290 to 14 the unsigned difference is
    // still 20.
    const uint32_t after = ctx.TickCount();
    // Modulo 2^32, as the ramp compares them.
    EXPECT_GE(static_cast<int32_t>(after - before), 20);
}

} // namespace
