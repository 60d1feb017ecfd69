// Registry values as the script sees them: keys by root name, a value read
// as text or number, a value written by type, a checked tree delete.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "winhandles.h"

namespace zin {

// The predefined key a root name (portable/regdata.h) stands for; null for
// an unknown name.
HKEY RootKeyFromName(const std::wstring& root);

// Opens or creates root\subkey with the script access (regtree.h).
LONG OpenScriptKey(HKEY root, const wchar_t* subkey, UniqueHKey& key);
LONG CreateScriptKey(HKEY root, const wchar_t* subkey, UniqueHKey& key);

// A value as the script reads it: REG_SZ and REG_EXPAND_SZ (unexpanded) as
// text up to the first zero unit, REG_DWORD as a number, anything else or a
// failed read as nothing.
struct RegValue {
  enum Kind { kNothing, kText, kNumber } kind = kNothing;
  std::wstring text;
  DWORD number = 0;
};
RegValue ReadRegValue(HKEY key, const std::wstring& name);

// Whether a value may be written: the key is open and either overwriting is
// asked for or the value does not exist.
bool MayWriteRegValue(HKEY key, const std::wstring& name, bool overwrite);

// Writers by type; a failed write is not reported (the script's add
// answers true whatever happens).
void WriteRegText(HKEY key, const std::wstring& name, const std::wstring& text);
void WriteRegDword(HKEY key, const std::wstring& name, DWORD value);
void WriteRegBinary(HKEY key, const std::wstring& name, const std::vector<uint8_t>& bytes);

// Deletes root\subkey with everything below it, refusing the well-known keys
// (portable/regdata.h). stage tells where it stopped so callers can record it.
struct KeyTreeDelete {
  enum Stage { kRootNotOpened, kProtected, kDeleted } stage;
  LONG result;
};
KeyTreeDelete DeleteScriptKeyTree(const std::wstring& root, const std::wstring& subkey);

}  // namespace zin
