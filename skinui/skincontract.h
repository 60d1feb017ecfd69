// Names skin packages use, as skin files spell them. They are fixed,
// misspellings included: never correct them.
#pragma once

namespace skinui {

// Control attribute that turns Tab focus on for a container.
constexpr wchar_t kAttrTabSupport[] = L"TabSuppot";

}  // namespace skinui
