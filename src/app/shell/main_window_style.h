#pragma once
// The main window's style sheet: the ribbon, the file view, the screens, the network bar and the
// status strip.

namespace zrv {

extern const char* const kMainWindowStyle;

} // namespace zrv
