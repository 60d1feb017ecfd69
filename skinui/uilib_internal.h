// Internals of the paint manager shared by its source files; not part of the
// toolkit's interface (uilib.h).
#pragma once
#include <windows.h>

namespace skinui {

// Posted once per batch of invalidations; the paint runs when it arrives.
constexpr UINT kRepaintMsg = WM_APP + 0x3A1;
// Window timer of the tooltip delay; control timers start at 0x1000.
constexpr UINT_PTR kTipTimer = 1;

}  // namespace skinui
