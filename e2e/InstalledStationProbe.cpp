// Looks at an installed station from inside, as a technician looks at it, for
// scripts/check-packages. Preloaded into the program (LD_PRELOAD), it waits for what the start
// shows and prints it on stdout, each line starting "probe: ":
//   - a message box (the station found no board library): its text, on one line; then it presses
//     the box's button, and the station ends as it does for a technician;
//   - the main window: the hosts of the first scan, once listed; then it presses Connect on the
//     host the list shows and says whether the board answered (Disconnect shown and the Test
//     buttons enabled), and ends the program: status 0 when connected, 4 when not.
// Nothing seen within 30 s ends the program with status 3. The probe changes nothing else.
//
// Two settings let a test stop the station in the middle of a test (the results record's tests):
//   KORVEX_PROBE_HOST  the host typed into the Device box before Connect;
//   KORVEX_PROBE_TEST  the prefix of a panel («ADSEGround»): once connected, the probe presses that
//                      panel's Test button instead of ending the program, says "probe: testing:
//                      <prefix>" when the panel shows it running (a quick test may never show
//                      it) and "probe: ended: <state>" when it ends, and leaves the station running.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace {

constexpr qint64 GiveUpMs = 30000;

void Say(const QString& line)
{
    std::printf("probe: %s\n", qPrintable(line));
    std::fflush(stdout);
}

class TProbe : public QObject {
public:
    explicit TProbe(QObject* parent) : QObject(parent)
    {
        FClock.start();
        connect(&FTimer, &QTimer::timeout, this, &TProbe::Look);
        FTimer.start(50);
    }

private:
    void Look()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
                FTimer.stop();
                Say(QStringLiteral("message box: ") + box->text().replace(u'\n', QStringLiteral("\\n")));
                box->accept();
                return;
            }
            if (window->objectName() == u"MainForm" && window->isVisible() && ConnectOnceListed(window))
                return;
        }
        if (FClock.elapsed() > GiveUpMs) {
            FTimer.stop();
            Say(QStringLiteral("gave up: no message box, and no host listed after %1 s").arg(GiveUpMs / 1000));
            QCoreApplication::exit(3);
        }
    }

    // False while the first scan has listed nothing yet.
    bool ConnectOnceListed(QWidget* mainForm)
    {
        auto* hosts = mainForm->findChild<QComboBox*>(QStringLiteral("HostCombo"));
        const QString host = qEnvironmentVariable("KORVEX_PROBE_HOST");
        auto* connectButton = mainForm->findChild<QPushButton*>(QStringLiteral("ConnectButton"));
        auto* disconnectButton = mainForm->findChild<QPushButton*>(QStringLiteral("DisconnectButton"));
        if (!hosts || !connectButton || !disconnectButton || hosts->count() == 0)
            return false;
        FTimer.stop();
        QStringList listed;
        for (int i = 0; i < hosts->count(); ++i)
            listed << hosts->itemText(i);
        Say(QStringLiteral("hosts: ") + listed.join(u' '));
        if (!host.isEmpty())
            hosts->setEditText(host);
        Say(QStringLiteral("connect: ") + hosts->currentText());
        connectButton->click();
        int enabled = 0;
        for (QPushButton* button : mainForm->findChildren<QPushButton*>())
            if (button->objectName().endsWith(u"GoButton") && button->objectName() != u"CyclicGoButton"
                && button->isEnabled())
                ++enabled;
        const bool connected = !disconnectButton->isHidden() && enabled > 0;
        Say(connected ? QStringLiteral("connected: Disconnect shown, %1 Test buttons enabled").arg(enabled)
                      : QStringLiteral("not connected: Connect shown again"));
        const QString test = qEnvironmentVariable("KORVEX_PROBE_TEST");
        if (connected && !test.isEmpty())
            RunTest(mainForm, test);
        else
            QCoreApplication::exit(connected ? 0 : 4);
        return true;
    }

    void RunTest(QWidget* mainForm, const QString& prefix)
    {
        auto* go = mainForm->findChild<QPushButton*>(prefix + QStringLiteral("GoButton"));
        auto* state = mainForm->findChild<QLabel*>(prefix + QStringLiteral("ResultLabel"));
        if (!go || !state) {
            Say(QStringLiteral("no panel ") + prefix);
            QCoreApplication::exit(5);
            return;
        }
        // The click runs the test inside it: pressed from the event loop, so that this watch goes on.
        QTimer::singleShot(0, go, &QPushButton::click);
        auto* watch = new QTimer(this);
        connect(watch, &QTimer::timeout, this, [this, watch, state, prefix] {
            // A test that takes no event-loop turn is never seen running, only ended.
            const QString shown = state->text();
            if (shown == u"testing...") {
                if (!std::exchange(FSawTesting, true))
                    Say(QStringLiteral("testing: ") + prefix);
            } else if (shown != u"untested") {
                watch->stop();
                Say(QStringLiteral("ended: ") + shown);
            }
        });
        watch->start(10);
    }

    QTimer FTimer;
    QElapsedTimer FClock;
    bool FSawTesting = false;
};

// Called while the application object is being made: the probe starts on the first turn of an
// event loop, the main window's or a start-up message box's.
void StartProbe()
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { new TProbe(QCoreApplication::instance()); }, Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
