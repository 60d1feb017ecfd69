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
// case) among the options separated by white space.
bool RegistrationUnregisters(const std::u16string& options);

// Whether a resource of this type is written with bytes 0 and 1 exchanged:
// the type text "_7Z" (exact case) and at least two bytes.
bool ExchangesFirstTwoBytes(const std::u16string& type, size_t size);

}  // namespace zin
