#include "DetectUnit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QString>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Posted to the frame when the scan thread has a result to hand over. It carries nothing: the
// frame takes the request from its thread under the thread's lock.
const QEvent::Type HandOverEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

bool HostBefore(const QString& a, const QString& b)
{
    const int byText = QString::compare(a, b, Qt::CaseInsensitive);
    return byText != 0 ? byText < 0 : a < b; // a stable order for names differing only in case
}

} // namespace

QStringList HostListItems(const QByteArray& nameList)
{
    const qsizetype nul = nameList.indexOf('\0');
    const QString text = QString::fromLocal8Bit(nul < 0 ? nameList : nameList.left(nul));

    QStringList names;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n')
            continue;
        if (i > start)
            names << text.mid(start, i - start);
        start = i + 1;
    }
    std::sort(names.begin(), names.end(), HostBefore);
    return names;
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<TDetectThread> TDetectThread::CreateAndListen(TDetectFrame* newListener)
{
    return std::unique_ptr<TDetectThread>(new TDetectThread(newListener));
}

TDetectThread::TDetectThread(TDetectFrame* newListener)
    : Listener(newListener), FDrv(newListener->Drv()), FThread(&TDetectThread::Execute, this)
{
}

TDetectThread::~TDetectThread()
{
    Kill();
    {
        // From here no result is handed over, and one being handed over is given up, so the
        // thread never waits for a GUI thread that is busy waiting for it.
        std::lock_guard lock(FHandOverMutex);
        FCancelled = true;
        FTerminated = true;
    }
    FHandOverCv.notify_all();
    if (FThread.joinable())
        FThread.join();
}

void TDetectThread::Go()
{
    FGoEvent.Set();
}

void TDetectThread::Kill()
{
    FKillEvent.Set();
}

QByteArray TDetectThread::NameList() const
{
    std::lock_guard lock(FNameListMutex);
    return FNameList;
}

void TDetectThread::Execute()
{
    uint32_t bufferSize = InitialBufferSize;
    std::vector<char> buffer;
    for (;;) {
        // Kill first: when both are set, the thread ends without scanning.
        const int woken = WaitForAny({&FKillEvent, &FGoEvent});
        if (woken == 0)
            break;
        if (woken == 1)
            Scan(bufferSize, buffer);
        else {
            // A wait that fails would fail again at once; report it and stop rather than spin.
            FFailure = WaitFailure;
            Synchronize(&TDetectFrame::DoDetectFailed);
            break;
        }
        if (FTerminated)
            break;
    }
    FFinished = true;
}

void TDetectThread::Scan(uint32_t& bufferSize, std::vector<char>& buffer)
{
    {
        std::lock_guard lock(FNameListMutex);
        FNameList.clear();
    }

    buffer.assign(bufferSize, '\0');
    uint32_t length = 0;
    const uint32_t status = FDrv.ScanForDevicesA ? FDrv.ScanForDevicesA(bufferSize, buffer.data(), &length) : 1;

    if (status != 0) {
        FFailureStatus = status;
        FFailure = StatusFailure;
        Synchronize(&TDetectFrame::DoDetectFailed);
        return;
    }
    if (length > bufferSize) {
        if (length > MaxBufferSize) {
            FFailure = TooLongFailure;
            Synchronize(&TDetectFrame::DoDetectFailed);
            return;
        }
        // Scan again at once with room to spare; nobody hears of the short attempt.
        bufferSize = static_cast<uint32_t>(std::min<uint64_t>(2 * static_cast<uint64_t>(length), MaxBufferSize));
        FGoEvent.Set();
        return;
    }
    {
        std::lock_guard lock(FNameListMutex);
        FNameList = QByteArray(buffer.data(), static_cast<qsizetype>(length));
    }
    Synchronize(&TDetectFrame::DoDetectComplete);
}

QString TDetectThread::FailureText() const
{
    switch (FFailure.load()) {
    case StatusFailure:
        return QStringLiteral("network scan failed (error %1)").arg(FFailureStatus.load());
    case TooLongFailure:
        return QStringLiteral("network scan failed (the host list is too long)");
    case WaitFailure:
        return QStringLiteral("network scan stopped (its thread could not wait)");
    default:
        return QString();
    }
}

void TDetectThread::Synchronize(THandOverMethod method)
{
    std::unique_lock lock(FHandOverMutex);
    if (FCancelled)
        return;
    FPendingMethod = method;
    FHandOverDone = false;
    // Posted under the lock: the GUI side takes the lock before it looks at anything.
    QCoreApplication::postEvent(Listener, new QEvent(HandOverEvent));
    FHandOverCv.wait(lock, [this] { return FHandOverDone || FCancelled; });
    FPendingMethod = nullptr;
}

void TDetectThread::ServeHandOver()
{
    THandOverMethod method = nullptr;
    {
        std::lock_guard lock(FHandOverMutex);
        if (FCancelled || !FPendingMethod)
            return;
        method = FPendingMethod;
        FPendingMethod = nullptr; // a nested event loop in a handler must not run it twice
    }

    // A handler may destroy the frame, and this thread with it; then there is no one to tell.
    const QPointer<TDetectFrame> alive(Listener);
    (Listener->*method)();
    if (!alive)
        return;

    {
        std::lock_guard lock(FHandOverMutex);
        FHandOverDone = true;
    }
    FHandOverCv.notify_all();
}

// ---------------------------------------------------------------------------------------------

TDetectFrame::TDetectFrame(const TKorvexDrv& drv, QWidget* parent) : QFrame(parent), FDrv(drv)
{
    resize(256, 56);

    DeviceGroup = new QGroupBox(QStringLiteral("Device"), this);
    DeviceGroup->setObjectName(QStringLiteral("DeviceGroup"));

    HostCombo = new QComboBox(DeviceGroup);
    HostCombo->setObjectName(QStringLiteral("HostCombo"));
    HostCombo->setEditable(true);
    // Typed hosts are only the edit text; the list holds what the scan found, in order.
    HostCombo->setInsertPolicy(QComboBox::NoInsert);
    HostCombo->setMinimumWidth(40);

    RedetectButton = new QPushButton(QStringLiteral("Redetect"), DeviceGroup);
    RedetectButton->setObjectName(QStringLiteral("RedetectButton"));
    RedetectButton->setFixedSize(75, 29);

    // The group fills the frame; the button keeps to the group's right edge and the combo box
    // takes the rest of the width.
    auto* frameLayout = new QVBoxLayout(this);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    frameLayout->addWidget(DeviceGroup);

    // Margins and spacing give the designed places at 256 x 56: the combo box at (6, 21), 161
    // wide, the button at (175, 21), with the usual 3-pixel group frame.
    auto* groupLayout = new QHBoxLayout(DeviceGroup);
    groupLayout->setContentsMargins(3, 1, 3, 0);
    groupLayout->setSpacing(8);
    groupLayout->addWidget(HostCombo, 1, Qt::AlignTop);
    groupLayout->addWidget(RedetectButton, 0, Qt::AlignTop);

    connect(RedetectButton, &QPushButton::clicked, this, [this] { RedetectButtonClick(RedetectButton); });

    FDetectThread = TDetectThread::CreateAndListen(this);
}

TDetectFrame::~TDetectFrame()
{
    // Clear the field before the thread goes: a result handed over meanwhile finds no thread
    // and does nothing.
    std::unique_ptr<TDetectThread> thread = std::move(FDetectThread);
    thread.reset();
}

QByteArray TDetectFrame::ReadHost() const
{
    return HostCombo->currentText().toLocal8Bit();
}

void TDetectFrame::HoldHost(const QString& host)
{
    FHeldHost = host;
}

void TDetectFrame::ReleaseHost()
{
    FHeldHost.reset();
}

QString TDetectFrame::FailureText() const
{
    return FDetectThread ? FDetectThread->FailureText() : QString();
}

void TDetectFrame::RedetectButtonClick(QObject* /*sender*/)
{
    HostCombo->clear();
    if (FHeldHost)
        HostCombo->setEditText(*FHeldHost);
    else
        HostCombo->clearEditText();
    DeviceGroup->setCursor(Qt::WaitCursor);
    RedetectButton->setEnabled(false);
    if (FDetectThread)
        FDetectThread->Go();
    if (OnDetectBegin)
        OnDetectBegin(this);
}

void TDetectFrame::FrameResize(QObject* /*sender*/)
{
    RedetectButtonClick(RedetectButton);
}

void TDetectFrame::EndBusy()
{
    RedetectButton->setEnabled(true);
    DeviceGroup->unsetCursor();
}

void TDetectFrame::DoDetectComplete()
{
    if (!FDetectThread)
        return; // being destroyed: the thread's list is no longer ours to read
    EndBusy();

    // Replacing the items must not replace what the operator typed meanwhile; an empty edit
    // gets the alphabetically first host.
    const QString typed = FHeldHost ? *FHeldHost : HostCombo->currentText();
    const QStringList items = HostListItems(FDetectThread->NameList());
    HostCombo->clear();
    HostCombo->addItems(items);
    // The connected host stays, also one the scan does not list and an empty one.
    if (typed.isEmpty() && !FHeldHost)
        HostCombo->setCurrentIndex(items.isEmpty() ? -1 : 0);
    else {
        HostCombo->setCurrentIndex(HostCombo->findText(typed, Qt::MatchFixedString | Qt::MatchCaseSensitive));
        HostCombo->setEditText(typed);
    }

    if (OnDetectComplete)
        OnDetectComplete(this);
}

void TDetectFrame::DoDetectFailed()
{
    EndBusy();
    if (OnDetectFailed)
        OnDetectFailed(this);
}

void TDetectFrame::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    if (width() == FLastWidth)
        return;
    FLastWidth = width();
    FrameResize(this);
}

void TDetectFrame::customEvent(QEvent* event)
{
    if (event->type() == HandOverEvent) {
        if (FDetectThread)
            FDetectThread->ServeHandOver();
        return;
    }
    QFrame::customEvent(event);
}
