// A signal to end the station is the operator's close of the main window; a second one ends it
// at once.
#include "SignalClose.h"

#include "testsupport/GuiTestHelpers.h"

#include <QCloseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class TWindow : public QWidget {
public:
    int Closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++Closes;
        QWidget::closeEvent(event);
    }
};

TEST(SignalClose, EachEndingSignalClosesTheWindowOnItsOwnThread)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        TWindow window;
        window.show();
        {
            TSignalClose closer(&window);
            std::raise(signal);
            // Not inside the handler: the close arrives as an event.
            EXPECT_EQ(window.Closes, 0);
            EXPECT_TRUE(PumpUntil([&] { return window.Closes == 1; }));
            EXPECT_FALSE(window.isVisible());
        }
    }
    // Without a closer the signals have their default meaning again.
    struct sigaction action = {};
    sigaction(SIGTERM, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
}

TEST(SignalCloseDeathTest, ASecondSignalEndsTheProgramAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TWindow window;
            TSignalClose closer(&window);
            std::raise(SIGTERM);
            std::raise(SIGINT);
            std::_Exit(0); // not reached
        },
        testing::ExitedWithCode(128 + SIGINT), "");
}

} // namespace
