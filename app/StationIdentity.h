// Who the station is to the desktop: the name its windows carry as their X window class, the menu
// entry that starts it and the icon that entry shows, so that a dock or task bar puts its windows
// under that entry.
#pragma once

#include <QLatin1StringView>

// The application name, and so the class of every window on X11 (the entries' StartupWMClass).
inline constexpr QLatin1StringView StationApplicationName("KorvexTest");
// The installed menu entry, without ".desktop" (its Icon= names the same icon).
inline constexpr QLatin1StringView StationDesktopFileName("org.korvextest.KorvexTest");

// Sets the three on the running QApplication, before the first window is made.
void SetStationIdentity();
