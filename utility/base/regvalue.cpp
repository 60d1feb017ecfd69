#include "regvalue.h"

#include "portable/regdata.h"
#include "regtree.h"
#include "strconv.h"

namespace zin {

HKEY RootKeyFromName(const std::wstring& root) {
  uint32_t v = RootKeyValueFromName(U16(root));
  return v ? reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(v))) : nullptr;
}

LONG OpenScriptKey(HKEY root, const wchar_t* subkey, UniqueHKey& key) {
  return ::RegOpenKeyExW(root, subkey, 0, kScriptKeyAccess, key.put());
}

LONG CreateScriptKey(HKEY root, const wchar_t* subkey, UniqueHKey& key) {
  return ::RegCreateKeyExW(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, kScriptKeyAccess,
                           nullptr, key.put(), nullptr);
}

RegValue ReadRegValue(HKEY key, const std::wstring& name) {
  RegValue out;
  DWORD type = 0, size = 0;
  ::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    // Room for every byte (an odd last byte is the low half of a unit) and a
    // terminator the value may lack; a value that grew in between is read again.
    LONG r = ERROR_MORE_DATA;
    std::vector<wchar_t> buf;
    for (int tries = 0; tries < 3 && r == ERROR_MORE_DATA; ++tries) {
      buf.assign(size / 2 + 2, L'\0');
      DWORD got = size;
      r = ::RegQueryValueExW(key, name.c_str(), nullptr, nullptr,
                             reinterpret_cast<BYTE*>(buf.data()), &got);
      if (r == ERROR_MORE_DATA) size = got;
    }
    if (r != ERROR_SUCCESS) return out;
    // Up to the first zero unit, or the whole buffer when there is none.
    out.kind = RegValue::kText;
    out.text = buf.data();
    return out;
  }
  if (type == REG_DWORD) {
    DWORD got = sizeof out.number;
    if (::RegQueryValueExW(key, name.c_str(), nullptr, nullptr,
                           reinterpret_cast<BYTE*>(&out.number), &got) != ERROR_SUCCESS) {
      out.number = 0;
      return out;
    }
    out.kind = RegValue::kNumber;
  }
  return out;
}

bool MayWriteRegValue(HKEY key, const std::wstring& name, bool overwrite) {
  bool write = overwrite || ::RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr,
                                               nullptr) == ERROR_FILE_NOT_FOUND;
  return write && key;
}

void WriteRegText(HKEY key, const std::wstring& name, const std::wstring& text) {
  ::RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void WriteRegDword(HKEY key, const std::wstring& name, DWORD value) {
  ::RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
}

void WriteRegBinary(HKEY key, const std::wstring& name, const std::vector<uint8_t>& bytes) {
  BYTE none = 0;
  ::RegSetValueExW(key, name.c_str(), 0, REG_BINARY, bytes.empty() ? &none : bytes.data(),
                   static_cast<DWORD>(bytes.size()));
}

KeyTreeDelete DeleteScriptKeyTree(const std::wstring& root, const std::wstring& subkey) {
  UniqueHKey key;
  LONG r = OpenScriptKey(RootKeyFromName(root), nullptr, key);
  if (r != ERROR_SUCCESS) return {KeyTreeDelete::kRootNotOpened, r};
  // The root itself and the keys the system and other programs rely on are
  // never deleted as a tree, however an empty inner name spells them.
  if (IsProtectedRegistryKey(RootKeyValueFromName(U16(root)), U16(subkey)))
    return {KeyTreeDelete::kProtected, ERROR_INVALID_PARAMETER};
  return {KeyTreeDelete::kDeleted, DeleteKeyTree(key.get(), subkey.c_str())};
}

}  // namespace zin
