#include "app/StationIdentity.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

#include <gtest/gtest.h>

namespace {

// A key of a menu entry's [Desktop Entry] group, read as the desktop reads it.
QString EntryKey(const QString& file, const QString& key)
{
    QFile entry(file);
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("<cannot read %1>").arg(file);
    const QString wanted = key + u'=';
    for (const QByteArray& raw : entry.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(wanted))
            return line.mid(wanted.size());
    }
    return QStringLiteral("<no %1 in %2>").arg(key, file);
}

// Both entries start the same program; a dock matches its windows to an entry by their X window
// class, which Qt takes from the application name, and shows the entry's icon.
TEST(StationIdentity, WindowsMatchTheMenuEntries)
{
    SetStationIdentity();
    const QString dir = QStringLiteral(KORVEX_PACKAGING_DIR);
    for (const QString& entry : {dir + u'/' + StationDesktopFileName + QStringLiteral(".desktop"),
                                 dir + u'/' + StationDesktopFileName + QStringLiteral(".Sim.desktop.in")}) {
        SCOPED_TRACE(entry.toStdString());
        EXPECT_EQ(EntryKey(entry, QStringLiteral("StartupWMClass")), QCoreApplication::applicationName());
        EXPECT_EQ(EntryKey(entry, QStringLiteral("Icon")), QGuiApplication::desktopFileName());
    }
    EXPECT_EQ(QGuiApplication::desktopFileName(), QLatin1String("org.korvextest.KorvexTest"));
    EXPECT_EQ(QCoreApplication::applicationName(), QLatin1String("KorvexTest"));
}

TEST(StationIdentity, WindowsCarryTheEntrysIcon)
{
    SetStationIdentity();
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    // Drawn from the installed icon, not an empty placeholder: the board's green and the frame.
    const QImage image = icon.pixmap(128, 128).toImage();
    ASSERT_EQ(image.width(), 128);
    EXPECT_EQ(image.pixelColor(64, 2).alpha(), 0) << "the rounded frame's corner region is transparent";
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);
    EXPECT_GT(image.pixelColor(10, 64).alpha(), 200) << "the frame is opaque";
}

} // namespace
