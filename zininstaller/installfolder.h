// The install folder checks shared by the silent run and the install button.
#pragma once
#include <cstdint>
#include <string>

namespace zin {

// The folder in its normal form when it may be installed into: an absolute
// drive path that is not a drive root, not a well-known folder (nor above
// one) and short enough. Otherwise false, with the reason in *why.
bool AcceptInstallFolder(const std::wstring& text, std::wstring* folder, std::string* why);

// Program Files + "\" + base (the product name when base is empty, since
// Program Files itself is never a product's folder).
std::wstring DefaultInstallFolder(const std::wstring& base, const std::wstring& product_name);

// Free bytes on the folder's drive (0 when they cannot be read) against the
// need, read as the global holds it.
bool EnoughFreeSpace(const std::wstring& folder, const std::wstring& need_text, uint64_t* need);

}  // namespace zin
