#include "GuiTestHelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>
#include <QtTest/qtestspontaneevent.h>

#include <memory>

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > deadline.count())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

QObject& PendingAnswers()
{
    static QObject* const pending = new QObject(qApp);
    return *pending;
}

void AnswerNextMessageBox(std::function<void(QMessageBox*)> answer, std::chrono::milliseconds deadline)
{
    auto timer = new QTimer(&PendingAnswers());
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, elapsed, answer = std::move(answer), deadline] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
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
