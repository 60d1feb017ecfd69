// The button a message box returns when nobody is there to press one: its
// default button. Portable: no Win32 calls.
#pragma once
#include <cstdint>

namespace zin {

// type: the MessageBox style (button set in bits 0-3, default button in bits
// 8-11). Returns the button id (IDOK = 1 ... IDCONTINUE = 11). A default
// button number beyond the set's buttons means the first one, as the system
// does; an unknown set is answered like MB_OK.
int DefaultBoxAnswer(uint32_t type);

}  // namespace zin
