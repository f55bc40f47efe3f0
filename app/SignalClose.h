// SIGTERM, SIGINT and SIGHUP close the main window as the operator's close does, on the window's
// own thread, so a running test winds down (outputs released, lines let go) before the program
// ends. A second signal ends the program at once. Where the platform has no such signals this
// does nothing.
#pragma once

#include <QObject>
#include <QPointer>

class QSocketNotifier;
class QWidget;

class TSignalClose : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; window is closed on the first signal. One at a time.
    explicit TSignalClose(QWidget* window);
    // Puts the signals' default handling back.
    ~TSignalClose() override;

private:
    void SignalArrived();

    QPointer<QWidget> FWindow;
    QSocketNotifier* FNotifier = nullptr;
};
