// Pure helpers of the registry and shell host functions.
// Portable: no Win32 calls, so they build natively for tests and fuzzing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zin {

// Predefined key handle value of a root text, compared exactly (case matters):
// HKCR 0x80000000, HKCU 0x80000001, HKLM 0x80000002, HKU 0x80000003,
// HKCC 0x80000005; any other text 0.
uint32_t RootKeyValueFromName(const std::u16string& root);

// Whether a subkey text names the root key itself (empty, or backslashes
// only): deleting such a "subkey" tree would empty the whole root.
bool IsRegistryRootSubkey(const std::u16string& subkey);

// Whether deleting the key tree root\subkey would remove a key the system or
// every program relies on: the root itself, a hive's top keys, SOFTWARE,
// SOFTWARE\Microsoft and its Windows keys (the Uninstall, Run and App Paths
// keys themselves among them), the control set and its services, and the
// class keys (CLSID, "*", Directory, ...), also through HKU, Wow6432Node and
// SOFTWARE\Classes. Compared without regard to ASCII case, with leading,
// trailing and doubled backslashes dropped, so an empty inner name ("a\\b",
// "Uninstall\\") is seen through. root is a value of RootKeyValueFromName.
bool IsProtectedRegistryKey(uint32_t root, const std::u16string& subkey);

// "REG_BINARY" data text to bytes: (D + 1) / 2 bytes for D units. Position
// i / 2 (i = 0, 2, 4, ...) takes the low byte of what the scan "%02X" reads
// at unit i: leading white space skipped, an optional sign, then hexadecimal
// digits, two characters at most counting the sign. The scanned value is kept
// from one position to the next, so a position that does not scan repeats the
// previous byte (0 at the start). "ABC" gives 0xAB 0x0C.
std::vector<uint8_t> DecodeRegBinary(const std::u16string& text);

// The regsvr32 command line: the quoted program path, a space, the options,
// a space and the quoted DLL path.
std::u16string RegistrationCommandLine(const std::u16string& regsvr32_path,
                                       const std::u16string& options,
                                       const std::u16string& dll);

// Whether regsvr32 options ask for unregistration: a switch /u or -u (either
// case) among the options, alone in its word or joined to others ("/s/u").
bool RegistrationUnregisters(const std::u16string& options);

// Whether a resource of this type is written with bytes 0 and 1 exchanged:
// the type text "_7Z" (exact case) and at least two bytes.
bool ExchangesFirstTwoBytes(const std::u16string& type, size_t size);

}  // namespace zin
