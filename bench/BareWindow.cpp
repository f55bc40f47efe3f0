// The start-up benchmark's yardstick: a Qt Widgets program that shows one empty window. It prints
// the moment its window is first painted and its peak memory, as the station's start-up child
// does, and ends. With --label the window holds one line of text, which costs the program the
// font database that an empty window never loads.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "PeakMemory.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

class TEmptyWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        if (FShown)
            return;
        FShown = true;
        const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        std::printf("ready_us=%lld peak_kb=%ld\n", static_cast<long long>(now.count()), PeakMemoryKb());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

private:
    bool FShown = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TEmptyWindow window;
    window.resize(640, 480);
    if (argc > 1 && std::strcmp(argv[1], "--label") == 0)
        (new QVBoxLayout(&window))->addWidget(new QLabel(QStringLiteral("Korvex"), &window));
    window.show();
    return QApplication::exec();
}
