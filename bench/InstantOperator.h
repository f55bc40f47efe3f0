// An operator who answers every prompt the moment it is shown: OK on information boxes, Yes on
// the scope question, the barcode typed, ±10 V on every DAC. No polling, so the time between a
// prompt and its answer is not the station's overhead.
#pragma once

#include <QObject>
#include <QString>

struct TStationWindows;
class QWidget;

class TInstantOperator : public QObject {
    Q_OBJECT
public:
    // barcode: item code, Tab, serial, Tab, model, Enter. Answers from construction on.
    TInstantOperator(TStationWindows& windows, QString barcode);
    ~TInstantOperator() override;

    int Answered = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Answer(QWidget* window);

    TStationWindows& FWindows;
    QString FBarcode;
};
