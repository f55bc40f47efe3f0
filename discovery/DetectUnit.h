// The device discovery frame: the "Device" strip at the top of the main window where the operator
// picks the board's host, and the thread that runs the network scans for it.
#pragma once

#include "devicelib/KorvexBinding.h"
#include "discovery/SyncObjects.h"

#include <QByteArray>
#include <QFrame>
#include <QMetaObject>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QComboBox;
class QEvent;
class QGroupBox;
class QPushButton;
class QResizeEvent;
class TDetectFrame;

// The host names of a scan's name list, as the combo box shows them: the text ends at its first
// NUL, is decoded from the local 8-bit encoding, split into lines at CR, LF or CR LF, stripped of
// empty lines (an empty host is of no use to anyone) and sorted alphabetically, ignoring case.
QStringList HostListItems(const QByteArray& nameList);

// Runs the scans of one frame. It sleeps until asked (Go) or told to end (Kill, or destruction),
// calls ScanForDevicesA off the GUI thread, and hands each result to its listener on the GUI
// thread, blocking until that has run.
class TDetectThread {
public:
    // The scan buffer starts at InitialBufferSize and grows to twice the length the library asks
    // for (at most MaxBufferSize), for good. A library asking for more than MaxBufferSize is
    // taken as a failed scan: no honest host list is that long, and a wrong answer must not make
    // us grow without bound.
    static constexpr uint32_t InitialBufferSize = 1024;
    static constexpr uint32_t MaxBufferSize = 16u * 1024 * 1024;

    // Starts the thread at once; it waits for its first Go. The listener must live on the GUI
    // thread and outlive the thread; the binding is the listener's (TDetectFrame::Drv).
    static std::unique_ptr<TDetectThread> CreateAndListen(TDetectFrame* newListener);

    // Kills the thread and waits for it to end, including a scan call in progress. A result the
    // thread is handing over meanwhile is dropped, so this may run on the GUI thread without
    // serving the hand-over.
    virtual ~TDetectThread();

    TDetectThread(const TDetectThread&) = delete;
    TDetectThread& operator=(const TDetectThread&) = delete;

    // Requests a scan. Requests made while one runs merge into one more scan after it.
    virtual void Go();
    // Asks the thread to end at its next wait; kill wins over a pending Go. Does not wait.
    void Kill();
    // A copy of the last successful scan's name list (empty while a scan runs).
    QByteArray NameList() const;
    // True once the thread's loop has ended.
    bool Finished() const { return FFinished.load(); }
    // Why the last failed scan failed, in the operator's words («network scan failed (error 5)»).
    QString FailureText() const;

    TDetectFrame* const Listener;

protected:
    explicit TDetectThread(TDetectFrame* newListener);

private:
    friend class TDetectFrame;
    using THandOverMethod = void (TDetectFrame::*)();

    void Execute();
    void Scan(uint32_t& bufferSize, std::vector<char>& buffer);
    // Runs method on the listener on the GUI thread and waits until it has run or the thread is
    // being destroyed.
    void Synchronize(THandOverMethod method);
    // GUI thread: runs the pending hand-over, if any (the frame's event handler calls it).
    void ServeHandOver();

    const TKorvexDrv& FDrv;
    TAutoResetEvent FGoEvent;
    TAutoResetEvent FKillEvent;

    mutable std::mutex FNameListMutex; // guards FNameList
    QByteArray FNameList;

    std::mutex FHandOverMutex; // guards FPendingMethod, FHandOverDone and FCancelled
    std::condition_variable FHandOverCv;
    THandOverMethod FPendingMethod = nullptr;
    bool FHandOverDone = false;
    bool FCancelled = false;

    // Why the last scan failed: the library's status, a list too long, or a failed wait.
    enum TFailure : int { NoFailure, StatusFailure, TooLongFailure, WaitFailure };
    std::atomic<int> FFailure{NoFailure};
    std::atomic<uint32_t> FFailureStatus{0};

    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::thread FThread; // last: starts once everything above exists
};

// The "Device" group: an editable, sorted list of hosts and a "Redetect" button, whose click goes
// to the frame's own handler.
class TDetectFrame : public QFrame {
    Q_OBJECT

public:
    // drv must outlive the frame; its ScanForDevicesA runs on the scan thread.
    explicit TDetectFrame(const TKorvexDrv& drv, QWidget* parent = nullptr);
    // Destroys the scan thread first (waiting for a scan in progress), then the controls.
    ~TDetectFrame() override;

    // Created by the constructor, owned by the frame; objectNames as the field names.
    QGroupBox* DeviceGroup = nullptr;
    QComboBox* HostCombo = nullptr;
    QPushButton* RedetectButton = nullptr;

    // Called with the frame as sender, on the GUI thread, when assigned.
    std::function<void(TDetectFrame*)> OnDetectBegin;    // a scan was requested
    std::function<void(TDetectFrame*)> OnDetectComplete; // a scan filled the list
    std::function<void(TDetectFrame*)> OnDetectFailed;   // a scan failed

    // The chosen host: the combo box's edit text in the local 8-bit encoding.
    QByteArray Host() const { return ReadHost(); }

    // Starts a new scan: empties the list and its edit text, shows the busy cursor and disables
    // the button until the result arrives.
    void RedetectButtonClick(QObject* sender);
    // The frame's resize action: what a click on Redetect does, whatever the button's state.
    // Called on every change of the frame's width, the first layout included.
    void FrameResize(QObject* sender);
    // While a board is connected the box keeps its host's text through every rescan (the list
    // itself still refreshes); released at Disconnect.
    void HoldHost(const QString& host);
    void ReleaseHost();
    // Why the last scan failed (see TDetectThread::FailureText); empty while being destroyed.
    QString FailureText() const;

    // Null while the frame is being destroyed.
    TDetectThread* DetectThread() const { return FDetectThread.get(); }
    const TKorvexDrv& Drv() const { return FDrv; }

    virtual QByteArray ReadHost() const;
    // Run on the GUI thread on behalf of the scan thread.
    virtual void DoDetectComplete();
    virtual void DoDetectFailed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    void EndBusy();

    const TKorvexDrv& FDrv;
    std::unique_ptr<TDetectThread> FDetectThread;
    int FLastWidth = -1; // the width of the last resize; a scan is due when it changes
    std::optional<QString> FHeldHost;
};
