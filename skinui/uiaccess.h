// Microsoft Active Accessibility for a drawn window: one IAccessible object
// for the client area whose simple children are the window's controls.
#pragma once
#include <windows.h>

namespace skinui {

class CPaintManagerUI;
class CAccessibleRoot;

// Answers WM_GETOBJECT(OBJID_CLIENT); creates the object on first use.
LRESULT AccessibleGetObject(CPaintManagerUI* pm, CAccessibleRoot** slot, WPARAM wParam, LPARAM lParam);
// The window is going away: the object answers nothing from now on.
void AccessibleDetach(CAccessibleRoot* root);

}  // namespace skinui
