#pragma once

namespace dowsel::bench {

// Our own windows with a title bar the app draws (tests/x11/header_bar_app), as built here; none where that GTK
// was missing at build time.
#ifdef DOWSEL_GTK3_APP
inline constexpr const char* gtk3HeaderBarApp = DOWSEL_GTK3_APP;
#else
inline constexpr const char* gtk3HeaderBarApp = nullptr;
#endif
#ifdef DOWSEL_GTK4_APP
inline constexpr const char* gtk4HeaderBarApp = DOWSEL_GTK4_APP;
#else
inline constexpr const char* gtk4HeaderBarApp = nullptr;
#endif

}  // namespace dowsel::bench
