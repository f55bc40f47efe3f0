// Test main of the tests that drive real widgets: one QApplication for the whole run, offscreen.
#include "GuiTestHelpers.h"

#include <QApplication>
#include <QByteArray>

#include <gtest/gtest.h>

namespace {

// Each test's waiting answers end with it: they hold the test's fixture.
class TDropPendingAnswers : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override
    {
        for (QObject* answer : PendingAnswers().children())
            delete answer;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new TDropPendingAnswers);
    return RUN_ALL_TESTS();
}
