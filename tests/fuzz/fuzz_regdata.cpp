// REG_BINARY decoder and the registry text rules.
#include "fuzzcommon.h"
#include "portable/regdata.h"

// Reads the whole input as one text and gives it to the registry rules in turn, comparing the
// answers with simple models written here. Decoding is checked twice, for pure hexadecimal text
// and for positions where no number can start. The input size doubles as the selector of the root
// key, so no bytes are set aside for choices.
FUZZ_SANITIZER_DEFAULTS

namespace {
int Hex(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = fuzz::Text16(data, size);
  std::vector<uint8_t> bytes = zin::DecodeRegBinary(text);
  FUZZ_CHECK(bytes.size() == (text.size() + 1) / 2);
  // Plain hexadecimal text decodes pair by pair.
  bool plain = true;
  for (char16_t c : text) plain = plain && Hex(c) >= 0;
  if (plain) {
    for (size_t i = 0; i < text.size(); i += 2) {
      // An odd last digit stands alone: "abc" gives 0xAB, then 0x0C.
      int v = i + 1 < text.size() ? Hex(text[i]) * 16 + Hex(text[i + 1]) : Hex(text[i]);
      FUZZ_CHECK(bytes[i / 2] == v);
    }
  }
  // A position that does not scan repeats the byte before it.
  for (size_t i = 0; i < text.size(); i += 2) {
    char16_t c = text[i];
    // Signs and white space are left out because a number scan may accept them before digits.
    // "12zz" gives 0x12 twice; at the first position the byte is 0.
    bool scans_nothing = Hex(c) < 0 && c != u'+' && c != u'-' && c != u' ' && !(c >= u'\t' && c <= u'\r');
    if (scans_nothing) FUZZ_CHECK(bytes[i / 2] == (i ? bytes[i / 2 - 1] : 0));
  }

  uint32_t root = zin::RootKeyValueFromName(text);
  FUZZ_CHECK(root == 0 || (root >= 0x80000000u && root <= 0x80000005u && root != 0x80000004u));
  // Empty text counts as the root too, since it holds nothing but backslashes.
  FUZZ_CHECK(zin::IsRegistryRootSubkey(text) == (text.find_first_not_of(u'\\') == std::u16string::npos));

  size_t third = text.size() / 3;
  // The last part takes the remainder: 7 units split into 2, 2 and 3.
  std::u16string a = text.substr(0, third), b = text.substr(third, third), c = text.substr(2 * third);
  std::u16string cmd = zin::RegistrationCommandLine(a, b, c);
  FUZZ_CHECK(cmd == u"\"" + a + u"\" " + b + u" \"" + c + u"\"");
  FUZZ_CHECK(zin::ExchangesFirstTwoBytes(text, size) == (text == u"_7Z" && size >= 2));

  // Well-known keys: the root is always one; separators around and between
  // names, and ASCII case, never change the answer.
  static const uint32_t kRoots[] = {0, 0x80000000u, 0x80000001u, 0x80000002u, 0x80000003u, 0x80000005u};
  const uint32_t r = kRoots[size % 6];
  const bool p = zin::IsProtectedRegistryKey(r, text);
  if (zin::IsRegistryRootSubkey(text)) FUZZ_CHECK(p);
  // Software\X becomes \software\\x here, and the call adds a closing backslash.
  std::u16string spelled = u"\\";
  for (char16_t ch : text) {
    if (ch == u'\\') spelled += u"\\\\";
    else spelled.push_back(ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch - u'A' + u'a') : ch);
  }
  FUZZ_CHECK(zin::IsProtectedRegistryKey(r, spelled + u"\\") == p);

  FUZZ_CHECK(zin::RegistrationUnregisters(text) == zin::RegistrationUnregisters(u" " + text + u" "));
  return 0;
}
