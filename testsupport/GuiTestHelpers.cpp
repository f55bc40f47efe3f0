/*
 * Finds a window's controls by object name and gives widgets the input an operator would: answers
 * to message boxes, key strokes and a window close. A name that is not found ends the program, so
 * a TMainControls that has been built holds no null pointer. Waiting answers are polling timers
 * parented to PendingAnswers(), so deleting that object's children cancels them. The timers tick
 * only while an event loop turns, which a modal box's own loop does too.
 */
#include "GuiTestHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <QtTest/qtestspontaneevent.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

void NoControlNamed(const QString& name)
{
    std::fprintf(stderr, "no control named %s\n", qPrintable(name));
    // Flushed by hand because abort() skips the normal end-of-program cleanup.
    std::fflush(stderr);
    std::abort();
}

TMainControls::TMainControls(const QWidget& form)
    : HostCombo(Named<QComboBox>(&form, QStringLiteral("HostCombo"))),
      RedetectButton(Named<QPushButton>(&form, QStringLiteral("RedetectButton"))),
      MasterPanel(Named<QFrame>(&form, QStringLiteral("MasterPanel"))),
      Label9(Named<QLabel>(&form, QStringLiteral("Label9"))),
      ConnectButton(Named<QPushButton>(&form, QStringLiteral("ConnectButton"))),
      DisconnectButton(Named<QPushButton>(&form, QStringLiteral("DisconnectButton"))),
      HalvecorCheck(Named<QCheckBox>(&form, QStringLiteral("HalvecorCheck"))),
      TestAllButton(Named<QPushButton>(&form, QStringLiteral("TestAllButton"))),
      Label2(Named<QLabel>(&form, QStringLiteral("Label2"))),
      MasterResultLabel(Named<QLabel>(&form, QStringLiteral("MasterResultLabel"))),
      CyclicPanel(Named<QFrame>(&form, QStringLiteral("CyclicPanel"))),
      CyclicGoButton(Named<QPushButton>(&form, QStringLiteral("CyclicGoButton"))),
      CyclicStopButton(Named<QPushButton>(&form, QStringLiteral("CyclicStopButton"))),
      CyclicDetailButton(Named<QToolButton>(&form, QStringLiteral("CyclicDetailButton"))),
      CyclicList(Named<QListWidget>(&form, QStringLiteral("CyclicList"))),
      Button1(Named<QPushButton>(&form, QStringLiteral("Button1")))
{
}

QObject& PendingAnswers()
{
    // qApp is read once, at the first call, so the QApplication must exist by then; it owns this
    // object and deletes it with whatever still waits.
    static QObject* const pending = new QObject(qApp);
    return *pending;
}

void AnswerNextMessageBox(std::function<void(QMessageBox*)> answer, std::chrono::milliseconds deadline)
{
    auto timer = new QTimer(&PendingAnswers());
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    // The lambda holds the clock and the answer, so deleting the timer frees both along with
    // whatever the answer captured.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, elapsed, answer = std::move(answer), deadline] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Stopped before answer() runs, since an answer that turns the event loop would
            // otherwise be called again by the next tick; deleteLater() because the timer's own
            // signal is still being delivered.
            timer->stop();
            timer->deleteLater();
            answer(box);
        } else if (elapsed->elapsed() > deadline.count()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(5);
}

void CloseAsTheOperatorDoes(QWidget* window)
{
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    // notify, not sendEvent: sendEvent would mark the event as the program's own.
    QApplication::instance()->notify(window, &close);
}

void TypeKeys(QWidget* target, const QString& keys)
{
    for (QChar c : keys) {
        if (c == u'\t')
            QTest::keyClick(target, Qt::Key_Tab);
        else if (c == u'\n')
            QTest::keyClick(target, Qt::Key_Return);
        else if (c == u'\x1b')
            QTest::keyClick(target, Qt::Key_Escape);
        else
            QTest::keyClick(target, c.toLatin1());
    }
}
