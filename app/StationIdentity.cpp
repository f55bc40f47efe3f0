#include "StationIdentity.h"

#include <QApplication>
#include <QIcon>

void SetStationIdentity()
{
    // The resources sit in a static library: named here, so that the linker keeps them.
    Q_INIT_RESOURCE(icons);
    QApplication::setApplicationName(StationApplicationName);
    QGuiApplication::setDesktopFileName(StationDesktopFileName);
    QIcon icon;
    icon.addFile(QStringLiteral(":/korvextest/icon-48.png"));
    icon.addFile(QStringLiteral(":/korvextest/icon-128.png"));
    QApplication::setWindowIcon(icon);
}
