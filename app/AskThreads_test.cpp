/*
 * Plays both the caller and the operator of a prompt: each test sets flags, starts the prompt,
 * finds its box among the application's top-level windows, and clicks, closes or sends keys to it.
 * The answer is then read back through TryWait and AskResult. The later tests destroy a prompt
 * that is still open, with the event loop idle, leaving or already ended, and check whether the
 * destructor waits. Since that wait can block, those tests run under a watchdog, while the others
 * answer the box before the prompt goes out of scope.
 */
#include "app/AskThreads.h"

#include "testsupport/GuiTestHelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The prompt's box as the operator sees it: a visible top-level window named "AskBox".
QMessageBox* FindAskBox()
{
    // Hidden boxes are passed over, so a box that has been answered but still exists as an object
    // is not found.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("AskBox") && widget->isVisible())
            return qobject_cast<QMessageBox*>(widget);
    }
    return nullptr;
}

// Counts hidden boxes too, unlike FindAskBox, so zero means that no box object exists at all,
// neither open nor merely hidden.
int CountAskBoxes()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += widget->objectName() == QStringLiteral("AskBox") ? 1 : 0;
    return count;
}

// Unblocks a wait that should not have happened: after a generous while it answers any open
// box and leaves the application's event loop, so a fault fails the test instead of hanging it.
class TWatchdog {
public:
    // The timer fires only while some event loop runs, which includes the local one in the
    // prompt's destructor. Clicking any button finishes the box and so ends that wait.
    TWatchdog()
    {
        FTimer.setSingleShot(true);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            Fired = true;
            if (QMessageBox* box = FindAskBox())
                box->buttons().first()->click();
            // The code 1 also fails the tests that expect exec to return 0.
            QCoreApplication::exit(1);
        });
        FTimer.start(30000);
    }
    bool Fired = false;

private:
    // A member, so it stops with the watchdog and its callback, which captures this, cannot run
    // later.
    QTimer FTimer;
};

// The defaults repeat the prompt's own: Yes/No with the question icon.
std::unique_ptr<TAskThread> MakePrompt(uint32_t buttonFlags = 4, uint32_t otherFlags = 32)
{
    auto ask = std::make_unique<TAskThread>();
    ask->Prompt = QStringLiteral("Do the DAC outputs look right?");
    ask->Title = QStringLiteral("D/A Ramp");
    ask->ButtonFlags = buttonFlags;
    ask->OtherFlags = otherFlags;
    return ask;
}

TEST(AskThreadTest, NothingIsShownBeforeStart)
{
    TAskThread ask;
    EXPECT_EQ(ask.ButtonFlags, 4u);
    EXPECT_EQ(ask.OtherFlags, 32u);
    EXPECT_EQ(ask.AskResult, 0);
    ask.Prompt = QStringLiteral("Question?");
    QCoreApplication::processEvents();
    EXPECT_EQ(CountAskBoxes(), 0);
    EXPECT_FALSE(ask.TryWait());
}

TEST(AskThreadTest, StartShowsANonModalYesNoQuestionAndReturnsAtOnce)
{
    auto ask = MakePrompt();
    ask->Start();
    QMessageBox* box = FindAskBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), ask->Prompt);
    EXPECT_EQ(box->windowTitle(), ask->Title);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->parentWidget(), nullptr);
    // The main window stays usable while the box is open.
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    for (int poll = 0; poll < 3; ++poll) {
        QCoreApplication::processEvents();
        EXPECT_FALSE(ask->TryWait());
    }
    EXPECT_EQ(ask->AskResult, 0);

    // A second start shows no second box.
    ask->Start();
    EXPECT_EQ(CountAskBoxes(), 1);
    // Answers the box, because the prompt's destructor at the end of the scope would otherwise
    // wait for an operator.
    box->button(QMessageBox::Yes)->click();
}

TEST(AskThreadTest, ClickedButtonGivesItsMessageBoxCode)
{
    struct TCase {
        uint32_t ButtonFlags;
        QMessageBox::StandardButton Click;
        int32_t Expected;
    };
    // The same button can give different codes: Retry answers 4 in sets 2 and 5, but 10 in set 6,
    // where it carries the caption Try Again.
    const TCase cases[] = {
        {4, QMessageBox::Yes, 6},
        {4, QMessageBox::No, 7},
        {0, QMessageBox::Ok, 1},
        {1, QMessageBox::Ok, 1},
        {1, QMessageBox::Cancel, 2},
        {2, QMessageBox::Abort, 3},
        {2, QMessageBox::Retry, 4},
        {2, QMessageBox::Ignore, 5},
        {3, QMessageBox::Yes, 6},
        {3, QMessageBox::No, 7},
        {3, QMessageBox::Cancel, 2},
        {5, QMessageBox::Retry, 4},
        {5, QMessageBox::Cancel, 2},
        // Try Again and Continue answer with codes of their own.
        {6, QMessageBox::Retry, 10},
        {6, QMessageBox::Ignore, 11},
        {6, QMessageBox::Cancel, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "button set " << c.ButtonFlags << ", button " << c.Click);
        auto ask = MakePrompt(c.ButtonFlags);
        ask->Start();
        QMessageBox* box = FindAskBox();
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->button(c.Click), nullptr);
        EXPECT_FALSE(ask->TryWait());
        box->button(c.Click)->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(ask->TryWait());
        EXPECT_EQ(ask->AskResult, c.Expected);
        // The box is hidden here, not yet deleted; it goes with its prompt at the end of the
        // iteration, so the next round finds its own box.
        EXPECT_EQ(FindAskBox(), nullptr) << "the answered box is gone";
    }
}

TEST(AskThreadTest, ClosingTheBoxGivesADefinedAnswerOnlyWhereTheBoxHasAWayOut)
{
    // Closed without a button: Cancel where there is one, OK for a lone OK. Yes/No and
    // Abort/Retry/Ignore have no way out but their buttons: Escape and the close button do nothing.
    struct TCase {
        uint32_t ButtonFlags;
        int32_t Expected; // 0: the box stays open
    };
    const TCase cases[] = {{4, 0}, {2, 0}, {1, 2}, {3, 2}, {5, 2}, {6, 2}, {0, 1}};
    // The index matters: the trace message below names way 0 close and way 1 Escape.
    const std::function<void(QMessageBox*)> ways[] = {
        [](QMessageBox* box) { CloseAsTheOperatorDoes(box); },
        [](QMessageBox* box) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // Sent to the focused button, as a real key would be. A button ignores Escape, so the
            // event travels up to the box, where the prompt's event filter sits. sendEvent
            // delivers before returning, so the event can live on the stack.
            QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &escape);
        },
    };
    for (const TCase& c : cases) {
        for (size_t way = 0; way < std::size(ways); ++way) {
            SCOPED_TRACE(testing::Message() << "button set " << c.ButtonFlags << (way == 0 ? ", close" : ", Escape"));
            auto ask = MakePrompt(c.ButtonFlags);
            ask->Start();
            QMessageBox* box = FindAskBox();
            ASSERT_NE(box, nullptr);
            box->activateWindow();
            ways[way](box);
            QCoreApplication::processEvents();
            if (c.Expected == 0) {
                EXPECT_FALSE(ask->TryWait());
                ASSERT_EQ(FindAskBox(), box) << "the box is still open";
                // Shows that a box which refused to close still takes an answer, and keeps the
                // destructor from waiting. Set 4 has a No button; set 2 has none, so its first
                // button is clicked.
                box->button(QMessageBox::No) ? box->button(QMessageBox::No)->click() : box->buttons().first()->click();
                QCoreApplication::processEvents();
                EXPECT_TRUE(ask->TryWait());
            } else {
                EXPECT_TRUE(ask->TryWait());
                EXPECT_EQ(ask->AskResult, c.Expected);
            }
        }
    }
}

TEST(AskThreadTest, FlagsChooseIconAndDefaultButton)
{
    struct TCase {
        uint32_t ButtonFlags;
        uint32_t OtherFlags;
        QMessageBox::Icon Icon;
        QMessageBox::StandardButton Default;
    };
    // The default button is an index in bits 0xF00, counted from 0. Flags 4 with 0x120 give index
    // 1, No; flags 0x203 with 0x30 give index 2, Cancel. The last row puts the index in
    // ButtonFlags instead of OtherFlags, which works because Start joins the two before reading
    // them.
    const TCase cases[] = {
        {4, 0x10, QMessageBox::Critical, QMessageBox::Yes},
        {4, 0x20, QMessageBox::Question, QMessageBox::Yes},
        {4, 0x30, QMessageBox::Warning, QMessageBox::Yes},
        {4, 0x40, QMessageBox::Information, QMessageBox::Yes},
        {4, 0x00, QMessageBox::NoIcon, QMessageBox::Yes},
        {4, 0x20 | 0x100, QMessageBox::Question, QMessageBox::No},
        {3 | 0x200, 0x30, QMessageBox::Warning, QMessageBox::Cancel},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << (c.ButtonFlags | c.OtherFlags));
        auto ask = MakePrompt(c.ButtonFlags, c.OtherFlags);
        ask->Start();
        QMessageBox* box = FindAskBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), c.Icon);
        EXPECT_EQ(box->defaultButton(), box->button(c.Default));
        box->defaultButton()->click();
    }
}

TEST(AskThreadTest, UnknownButtonSetAnswersZeroWithoutABox)
{
    // 7 is the first value past the known sets 0 to 6. No box is created, so the destructor has
    // nothing to wait for.
    auto ask = MakePrompt(7);
    ask->Start();
    EXPECT_EQ(CountAskBoxes(), 0);
    EXPECT_TRUE(ask->TryWait());
    EXPECT_EQ(ask->AskResult, 0);
}

TEST(AskThreadTest, DestroyingAnOpenPromptWaitsForTheAnswer)
{
    // Declared before the prompt so that it is destroyed after it and still guards a wait at the
    // end of the scope.
    TWatchdog watchdog;
    auto ask = MakePrompt();
    ask->Start();
    QPointer<QMessageBox> box = FindAskBox();
    ASSERT_FALSE(box.isNull());

    // The operator answers only once the destructor is waiting.
    bool operatorAnswered = false;
    // A zero timer needs a running event loop, and the first one to run is the destructor's own.
    // The box is looked up afresh because reset clears the pointer before it deletes the prompt.
    QTimer::singleShot(0, [&] {
        operatorAnswered = true;
        if (QMessageBox* open = FindAskBox())
            open->button(QMessageBox::No)->click();
    });
    ask.reset();
    EXPECT_TRUE(operatorAnswered) << "the destructor returned without waiting";
    EXPECT_FALSE(watchdog.Fired);
    EXPECT_TRUE(box.isNull()) << "the box is deleted with its prompt";
}

TEST(AskThreadTest, DestroyingAnOpenPromptWhileTheApplicationQuitsDoesNotHang)
{
    TWatchdog watchdog;
    bool destroyed = false;
    // Runs inside exec, so the prompt is destroyed while the application's loop is still on the
    // stack. aboutToQuit has not been emitted yet; the destructor does reach its local loop, which
    // returns at once because exit was already called.
    QTimer::singleShot(0, [&] {
        auto ask = MakePrompt();
        ask->Start();
        EXPECT_NE(FindAskBox(), nullptr);
        // The application is told to leave its event loop (exit does not close any window).
        QCoreApplication::exit(0);
        ask.reset();
        destroyed = true;
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(watchdog.Fired) << "the destructor waited for an answer no one would give";
    EXPECT_EQ(CountAskBoxes(), 0);
}

TEST(AskThreadTest, DestroyingAnOpenPromptAfterTheEventLoopEndedDoesNotHang)
{
    // Created before exec so that the prompt is connected to aboutToQuit when the loop ends. That
    // signal sets its quitting flag, and the destructor then skips the wait altogether.
    auto ask = MakePrompt();
    QTimer::singleShot(0, [&] {
        ask->Start();
        QCoreApplication::exit(0);
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    ASSERT_NE(FindAskBox(), nullptr) << "the box is still open after the event loop ended";

    // Started only now, so that it times the destructor and not the event loop above.
    TWatchdog watchdog;
    ask.reset();
    EXPECT_FALSE(watchdog.Fired) << "the destructor waited for an answer no one would give";
    EXPECT_EQ(CountAskBoxes(), 0);
}

TEST(AskThreadTest, OpenPromptDoesNotKeepTheProgramAliveWhenTheMainWindowCloses)
{
    QWidget mainWindow;
    mainWindow.show();
    auto ask = MakePrompt();
    ask->Start();
    ASSERT_NE(FindAskBox(), nullptr);

    TWatchdog watchdog;
    // Queued so that the close happens inside exec. The box does not count as a window that keeps
    // the program running, so closing this one ends the loop.
    QTimer::singleShot(0, &mainWindow, &QWidget::close);
    QCoreApplication::exec(); // ends when the last window that keeps the program alive closes
    EXPECT_FALSE(watchdog.Fired) << "the open box kept the program running";
    ask.reset(); // and destroying it afterwards does not wait
    EXPECT_EQ(CountAskBoxes(), 0);
}

} // namespace
