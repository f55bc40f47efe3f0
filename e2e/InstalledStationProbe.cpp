// Looks at an installed station from inside, as a technician looks at it, for
// scripts/check-packages. Preloaded into the program (LD_PRELOAD), it waits for what the start
// shows and prints it on stdout, each line starting "probe: ":
//   - a message box (the station found no board library): its text, on one line; then it presses
//     the box's button, and the station ends as it does for a technician;
//   - the main window: the hosts of the first scan, once listed; then it presses Connect on the
//     host the list shows and says whether the board answered (Disconnect shown and the Test
//     buttons enabled), and ends the program: status 0 when connected, 4 when not.
// Nothing seen within 30 s ends the program with status 3. The probe changes nothing else.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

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
        auto* connectButton = mainForm->findChild<QPushButton*>(QStringLiteral("ConnectButton"));
        auto* disconnectButton = mainForm->findChild<QPushButton*>(QStringLiteral("DisconnectButton"));
        if (!hosts || !connectButton || !disconnectButton || hosts->count() == 0)
            return false;
        FTimer.stop();
        QStringList listed;
        for (int i = 0; i < hosts->count(); ++i)
            listed << hosts->itemText(i);
        Say(QStringLiteral("hosts: ") + listed.join(u' '));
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
        QCoreApplication::exit(connected ? 0 : 4);
        return true;
    }

    QTimer FTimer;
    QElapsedTimer FClock;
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
