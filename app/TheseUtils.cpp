/*
 * Derives a font's pixel size from the platform's general font and searches a widget's direct
 * children. UseSystemFont passes what SystemMessageFont reports to ApplyMessageFont, which gets
 * the size from SystemFontSize; the height between them is negative pixels, the size set at the
 * end positive.
 */
#include "TheseUtils.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>

#include <cmath>
#include <cstdlib>

int SystemFontSize(int messageFontHeight)
{
    // In the default rounding mode nearbyint takes halves to the even number: -14 gives 10.5 and
    // so 10, where lround would give 11.
    return static_cast<int>(std::nearbyint(messageFontHeight * -0.75));
}

std::optional<TMessageFont> SystemMessageFont()
{
    // The font database needs a GUI application.
    if (qGuiApp == nullptr)
        return std::nullopt;
    const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (system.family().isEmpty())
        return std::nullopt;

    double pixels = 0;
    // A QFont holds its size in pixels or in points and reports -1 for the other. Points are
    // converted: 9 points at 96 dpi are 9 * 96 / 72 = 12 pixels, so height -12.
    if (system.pixelSize() > 0) {
        pixels = system.pixelSize();
    } else if (system.pointSizeF() > 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
        pixels = system.pointSizeF() * dpi / 72.0;
    }
    const int height = -static_cast<int>(std::lround(pixels));
    if (height == 0)
        return std::nullopt;
    return TMessageFont{system.family(), height};
}

void ApplyMessageFont(QFont& font, const std::optional<TMessageFont>& messageFont)
{
    int n = 0;
    if (messageFont) {
        n = SystemFontSize(messageFont->Height);
        font.setFamily(messageFont->Face.left(32));
    } else {
        // The current size; after an earlier call the size is in pixels at 72 per inch,
        // the same number as points.
        n = font.pointSize() > 0 ? font.pointSize() : font.pixelSize();
        font.setFamily(QStringLiteral("Tahoma"));
    }
    // A positive height gives a negative n, and its size counts all the same; zero leaves the
    // font's size alone.
    n = std::abs(n);
    // At 72 pixels per inch a size of N points is N pixels high.
    if (n > 0)
        font.setPixelSize(n);
}

void UseSystemFont(QFont& font)
{
    ApplyMessageFont(font, SystemMessageFont());
}

QWidget* FindChildByNameSuffix(const QWidget* parent, const QString& suffix)
{
    if (parent == nullptr)
        return nullptr;
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && widget->objectName().endsWith(suffix, Qt::CaseInsensitive))
            return widget;
    }
    return nullptr;
}

QWidget* FindChildOfClass(const QWidget* parent, const QMetaObject& cls)
{
    if (parent == nullptr)
        return nullptr;
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Comparing addresses rejects derived classes, which qobject_cast would accept. A subclass
        // without Q_OBJECT shares its base's meta-object and so matches as the base.
        if (widget != nullptr && widget->metaObject() == &cls)
            return widget;
    }
    return nullptr;
}

void GiveFocus(QWidget* control)
{
    if (!control)
        return;
    control->activateWindow();
    control->setFocus(Qt::OtherFocusReason);
}
