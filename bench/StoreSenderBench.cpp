// The caller's side of the sender to the line's store while the store cannot be reached and the
// records pile up: a station committing a record every 5 ms for 3 s, against a socket folder with
// no server (each try fails at once) and against a server that takes the connection and never
// answers (each try hangs until its timeout). Prints the longest time the caller's thread spent in
// the sender's calls and in delivering its signals, its construction and its close.
//
//     korvextest_sender_bench
#include "store/StoreSender.h"
#include "testsupport/RecordBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr double StallTargetMs = 50;

const char* Met(bool met)
{
    return met ? "met" : "NOT met";
}

double Ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

struct TFigures {
    double StallMs = 0;
    double ConstructMs = 0;
    double CloseMs = 0;
    int Records = 0;
    int Waiting = 0;
};

TFigures Run(const QString& conninfo)
{
    TFigures figures;
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("2026-12-17")));
    QElapsedTimer timer;
    timer.start();
    auto* sender
        = new TStoreSender(dir.path(), conninfo, {std::chrono::milliseconds(10), std::chrono::milliseconds(100)});
    figures.ConstructMs = Ms(timer);
    QObject::connect(sender, &TStoreSender::BacklogChanged, [](int, qint64) {});
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < 3000) {
        TBuiltRecord record;
        record.RunId = QStringLiteral("bench-%1").arg(figures.Records);
        record.Start = QStringLiteral("2026-12-17T10:00:00.000Z");
        record.Verdict = QStringLiteral("PASS");
        record.Serial = QStringLiteral("SN%1").arg(figures.Records);
        record.Tests = {{QStringLiteral("Barcode"), {{record.Start, QStringLiteral("PASS")}}}};
        const QString relative = QStringLiteral("2026-12-17/SN%1.json").arg(figures.Records);
        QFile file(dir.filePath(relative));
        if (file.open(QIODevice::WriteOnly))
            file.write(BuiltRecordJson(record));
        file.close();
        ++figures.Records;
        // What the station's thread does with the sender: tell it, read its backlog, take its
        // signals.
        timer.restart();
        sender->RecordWritten(relative);
        figures.Waiting = sender->Waiting();
        (void)sender->OldestWaitMs();
        QCoreApplication::processEvents();
        figures.StallMs = std::max(figures.StallMs, Ms(timer));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    timer.restart();
    sender->Close();
    figures.CloseMs = Ms(timer);
    delete sender;
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir empty;
    const QString noServer = QStringLiteral("host='%1' port=5432 user=korvex dbname=korvex").arg(empty.path());

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 64) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::fprintf(stderr, "korvextest_sender_bench: no loopback socket\n");
        return 1;
    }
    const QString silent = QStringLiteral("host=127.0.0.1 port=%1 user=korvex dbname=korvex connect_timeout=2")
                               .arg(ntohs(address.sin_port));

    std::printf("Sender to the store, the store unreachable, a record committed every 5 ms for 3 s:\n");
    for (const auto& [name, conninfo] :
         {std::pair{"no server on the socket", noServer}, std::pair{"a server that never answers", silent}}) {
        const TFigures f = Run(conninfo);
        std::printf("  %s: %d records, %d waiting at the end; construction %.2f ms, longest stall %.2f ms, "
                    "close %.0f ms (bound 2000 ms)\n",
                    name, f.Records, f.Waiting, f.ConstructMs, f.StallMs, f.CloseMs);
        std::printf("    target: the caller's longest stall at most %.0f ms (%s): %s\n", StallTargetMs, name,
                    Met(f.StallMs <= StallTargetMs && f.ConstructMs <= StallTargetMs));
    }
    ::close(listener);
    return 0;
}
