#include "regdata.h"

namespace zin {
namespace {

bool IsScanSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// One "%02X" conversion at text[pos]; false when no digit scans (value kept).
bool ScanHex2(const std::u16string& text, size_t pos, uint32_t* value) {
  const size_t n = text.size();
  while (pos < n && IsScanSpace(text[pos])) ++pos;
  int width = 2;
  bool negative = false;
  if (pos < n && (text[pos] == u'+' || text[pos] == u'-')) {
    negative = text[pos] == u'-';
    ++pos;
    --width;
  }
  uint32_t v = 0;
  int digits = 0;
  while (width > 0 && pos < n) {
    int d = HexDigit(text[pos]);
    if (d < 0) break;
    v = v * 16 + static_cast<uint32_t>(d);
    ++digits;
    ++pos;
    --width;
  }
  if (digits == 0) return false;
  *value = negative ? 0u - v : v;
  return true;
}

}  // namespace

uint32_t RootKeyValueFromName(const std::u16string& root) {
  if (root == u"HKCR") return 0x80000000u;
  if (root == u"HKCU") return 0x80000001u;
  if (root == u"HKLM") return 0x80000002u;
  if (root == u"HKU") return 0x80000003u;
  if (root == u"HKCC") return 0x80000005u;
  return 0;
}

bool IsRegistryRootSubkey(const std::u16string& subkey) {
  return subkey.find_first_not_of(u'\\') == std::u16string::npos;
}

std::vector<uint8_t> DecodeRegBinary(const std::u16string& text) {
  const size_t d = text.size();
  std::vector<uint8_t> bytes((d + 1) / 2, 0);
  uint32_t value = 0;
  for (size_t i = 0; i < d; i += 2) {
    ScanHex2(text, i, &value);
    bytes[i / 2] = static_cast<uint8_t>(value & 0xFF);
  }
  return bytes;
}

std::u16string RegistrationCommandLine(const std::u16string& regsvr32_path,
                                       const std::u16string& options,
                                       const std::u16string& dll) {
  std::u16string cmd;
  cmd.reserve(regsvr32_path.size() + options.size() + dll.size() + 6);
  cmd += u'"';
  cmd += regsvr32_path;
  cmd += u"\" ";
  cmd += options;
  cmd += u" \"";
  cmd += dll;
  cmd += u'"';
  return cmd;
}

bool RegistrationUnregisters(const std::u16string& options) {
  size_t i = 0;
  const size_t n = options.size();
  while (i < n) {
    while (i < n && (options[i] == u' ' || options[i] == u'\t')) ++i;
    size_t start = i;
    while (i < n && options[i] != u' ' && options[i] != u'\t') ++i;
    if (i - start == 2 && (options[start] == u'/' || options[start] == u'-') &&
        (options[start + 1] == u'u' || options[start + 1] == u'U'))
      return true;
  }
  return false;
}

bool ExchangesFirstTwoBytes(const std::u16string& type, size_t size) {
  return size >= 2 && type == u"_7Z";
}

}  // namespace zin
