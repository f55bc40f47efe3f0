#include "SignalClose.h"

#include <QSocketNotifier>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

#ifdef Q_OS_UNIX
namespace {

// A handler may do next to nothing: it writes one byte into a socket that the window's thread
// watches (the way Qt's documentation turns a Unix signal into an event).
int Pipe[2] = {-1, -1};
volatile sig_atomic_t Received = 0;
constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

void OnSignal(int signal)
{
    if (Received)
        _exit(128 + signal); // the second: the operator wants it gone now
    Received = 1;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = write(Pipe[1], &byte, 1);
}

} // namespace
#endif

TSignalClose::TSignalClose(QWidget* window) : FWindow(window)
{
#ifdef Q_OS_UNIX
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, Pipe) != 0)
        return;
    Received = 0;
    FNotifier = new QSocketNotifier(Pipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TSignalClose::SignalArrived);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : Signals)
        sigaction(signal, &action, nullptr);
#endif
}

TSignalClose::~TSignalClose()
{
#ifdef Q_OS_UNIX
    if (!FNotifier)
        return;
    for (int signal : Signals)
        std::signal(signal, SIG_DFL);
    delete FNotifier;
    close(Pipe[0]);
    close(Pipe[1]);
    Pipe[0] = Pipe[1] = -1;
#endif
}

void TSignalClose::SignalArrived()
{
#ifdef Q_OS_UNIX
    char byte = 0;
    [[maybe_unused]] const ssize_t read = ::read(Pipe[0], &byte, 1);
    FNotifier->setEnabled(false);
    // The operator's close: the running test sees it at its next step and winds down.
    if (FWindow)
        FWindow->close();
#endif
}
