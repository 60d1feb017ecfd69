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
  // Leading blanks do not count towards the two columns, so the scan can read beyond the pair it
  // started at.
  const size_t n = text.size();
  while (pos < n && IsScanSpace(text[pos])) ++pos;
  int width = 2;
  bool negative = false;
  // A sign uses up one of the two columns: "-5" scans as minus five, whose low byte is FB.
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

// The results are the predefined HKEY values of Windows. Names match exactly, so lower-case or
// long forms such as HKEY_LOCAL_MACHINE give 0.
uint32_t RootKeyValueFromName(const std::u16string& root) {
  if (root == u"HKCR") return 0x80000000u;
  if (root == u"HKCU") return 0x80000001u;
  if (root == u"HKLM") return 0x80000002u;
  if (root == u"HKU") return 0x80000003u;
  if (root == u"HKCC") return 0x80000005u;
  return 0;
}

bool IsRegistryRootSubkey(const std::u16string& subkey) {
  // True for an empty subkey as well as for one made only of backslashes, since both name the root
  // itself.
  return subkey.find_first_not_of(u'\\') == std::u16string::npos;
}

std::vector<uint8_t> DecodeRegBinary(const std::u16string& text) {
  const size_t d = text.size();
  // An odd length rounds up, and the last digit stands alone: "1A2" gives 1A 02.
  std::vector<uint8_t> bytes((d + 1) / 2, 0);
  uint32_t value = 0;
  for (size_t i = 0; i < d; i += 2) {
    // The result is ignored on purpose of the carried value: a pair without a digit repeats the
    // byte before it, so "FFzz01" gives FF FF 01, and 00 comes first if nothing has scanned yet.
    // The next scan starts at i + 2 however far this one read.
    ScanHex2(text, i, &value);
    bytes[i / 2] = static_cast<uint8_t>(value & 0xFF);
  }
  return bytes;
}

std::u16string RegistrationCommandLine(const std::u16string& regsvr32_path,
                                       const std::u16string& options,
                                       const std::u16string& dll) {
  std::u16string cmd;
  // The 6 covers four quotes and two spaces.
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

namespace {

using Keys = std::vector<std::u16string>;

// Backslash-separated names, ASCII upper-cased, empty names dropped.
Keys KeyNames(const std::u16string& subkey) {
  // The list starts with one open name, and a backslash opens another only when the current one
  // has text. "\Software\\Foo\" gives SOFTWARE and FOO, and an empty subkey gives an empty list.
  Keys names(1);
  for (char16_t c : subkey) {
    if (c == u'\\') {
      if (!names.back().empty()) names.emplace_back();
      continue;
    }
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    // The registry's own folding makes these two ASCII letters as well.
    if (c == u'\u0131') c = u'I';
    if (c == u'\u017F') c = u'S';
    names.back().push_back(c);
  }
  if (names.back().empty()) names.pop_back();
  return names;
}

// Matches the whole path, so a key below a listed one is not matched by it.
bool Is(const Keys& k, std::initializer_list<const char16_t*> names) {
  if (k.size() != names.size()) return false;
  size_t i = 0;
  for (const char16_t* n : names)
    if (k[i++] != n) return false;
  return true;
}

// The value of from must not exceed the size of k.
Keys Tail(const Keys& k, size_t from) { return Keys(k.begin() + static_cast<long>(from), k.end()); }

// Below a classes root (HKCR, SOFTWARE\Classes, HKU\<sid>_Classes).
bool ProtectedClassesKey(Keys k) {
  // The 32-bit view is judged like the normal one, and WOW6432NODE on its own counts as the
  // classes root.
  if (!k.empty() && k[0] == u"WOW6432NODE") k = Tail(k, 1);
  if (k.empty()) return true;
  static const char16_t* const kTop[] = {
      u"CLSID", u"INTERFACE", u"TYPELIB", u"APPID", u"*", u"DIRECTORY", u"FOLDER", u"DRIVE",
      u"ALLFILESYSTEMOBJECTS", u"EXEFILE", u"DLLFILE", u"LNKFILE", u"BATFILE", u"CMDFILE",
      u"COMFILE", u"FILE", u"HTTP", u"HTTPS", u"MIME", u"PROTOCOLS", u"APPLICATIONS",
      u"SYSTEMFILEASSOCIATIONS", u"INTERNETSHORTCUT", u".EXE", u".DLL", u".LNK", u".BAT", u".CMD",
      u".COM", u".URL", u".TXT", u".HTM", u".HTML", u".ZIP", u".JS", u".VBS", u".REG"};
  bool top = false;
  for (const char16_t* t : kTop) top = top || k[0] == t;
  // A class outside the table, such as a product's own ProgID, is not protected at any depth.
  if (!top) return false;
  if (k.size() == 1) return true;
  // The shell's hook keys of the common classes (Directory\Background too).
  Keys h = Tail(k, 1);
  // Makes Directory\Background\shell come out like Directory\shell. There are at least two names
  // here, so h has a first one.
  if (k[0] == u"DIRECTORY" && h[0] == u"BACKGROUND") h = Tail(h, 1);
  if (h.empty()) return true;
  // The hook keys are protected but not the entries below them: CLSID\{id} and
  // Directory\shell\verb both give false.
  if (h.size() == 1)
    return h[0] == u"SHELL" || h[0] == u"SHELLEX" || h[0] == u"DATABASE" || h[0] == u"HANDLER";
  if (h.size() == 2 && h[0] == u"SHELLEX")
    return h[1] == u"CONTEXTMENUHANDLERS" || h[1] == u"DRAGDROPHANDLERS" ||
           h[1] == u"PROPERTYSHEETHANDLERS" || h[1] == u"COPYHOOKHANDLERS" ||
           h[1] == u"ICONHANDLER";
  return false;
}

// Below HKLM or a user's hive (HKCU, HKU\<sid>).
bool ProtectedHiveKey(Keys k, bool machine) {
  if (k.empty()) return true;
  // Every direct child of HKLM is protected, listed or not, while a user's hive goes by the table
  // below.
  if (machine && k.size() == 1) return true;  // SOFTWARE, SYSTEM, HARDWARE, SAM, SECURITY
  static const char16_t* const kUserTop[] = {
      u"SOFTWARE", u"SYSTEM", u"CONTROL PANEL", u"ENVIRONMENT", u"CONSOLE", u"KEYBOARD LAYOUT",
      u"NETWORK", u"PRINTERS", u"APPEVENTS", u"IDENTITIES", u"VOLATILE ENVIRONMENT", u"EUDC"};
  if (k.size() == 1) {
    for (const char16_t* t : kUserTop)
      if (k[0] == t) return true;
    return false;
  }
  // From here on k has at least two names, which the reads of k[1] rely on.
  if (k[0] == u"SOFTWARE") {
    if (k[1] == u"WOW6432NODE") {
      // Drops the WOW6432NODE name and judges the rest again, so SOFTWARE\WOW6432NODE\MICROSOFT is
      // treated as SOFTWARE\MICROSOFT. Each round shortens the list by one name, so the recursion
      // ends.
      Keys rest = Tail(k, 2);
      rest.insert(rest.begin(), u"SOFTWARE");
      return ProtectedHiveKey(rest, machine);
    }
    if (k[1] == u"CLASSES") return ProtectedClassesKey(Tail(k, 2));
    // A vendor's own key such as SOFTWARE\ACME is not protected, nor is anything below it.
    if (k.size() == 2) return k[1] == u"MICROSOFT" || k[1] == u"POLICIES";
    if (k[1] != u"MICROSOFT") return false;
    Keys m = Tail(k, 2);  // below SOFTWARE\Microsoft
    if (Is(m, {u"WINDOWS"}) || Is(m, {u"WINDOWS NT"}) || Is(m, {u"WINDOWS NT", u"CURRENTVERSION"}) ||
        Is(m, {u"WINDOWS NT", u"CURRENTVERSION", u"WINLOGON"}) ||
        Is(m, {u"WINDOWS NT", u"CURRENTVERSION", u"IMAGE FILE EXECUTION OPTIONS"}) ||
        Is(m, {u"ACTIVE SETUP"}) || Is(m, {u"ACTIVE SETUP", u"INSTALLED COMPONENTS"}) ||
        Is(m, {u"INTERNET EXPLORER"}) || Is(m, {u"WINDOWS", u"CURRENTVERSION"}))
      return true;
    // Needing three names guarantees that v below is not empty.
    if (m.size() < 3 || m[0] != u"WINDOWS" || m[1] != u"CURRENTVERSION") return false;
    Keys v = Tail(m, 2);  // below ...\Windows\CurrentVersion
    static const char16_t* const kVersionKeys[] = {
        u"UNINSTALL", u"RUN", u"RUNONCE", u"RUNONCEEX", u"RUNSERVICES", u"RUNSERVICESONCE",
        u"APP PATHS", u"EXPLORER", u"SHELL EXTENSIONS", u"POLICIES", u"SHAREDDLLS",
        u"INTERNET SETTINGS", u"APP MANAGEMENT", u"INSTALLER", u"SETUP"};
    // The shared parent is protected but a product's entry in it is not: UNINSTALL alone gives
    // true, UNINSTALL\{id} gives false.
    if (v.size() == 1) {
      for (const char16_t* t : kVersionKeys)
        if (v[0] == t) return true;
      return false;
    }
    return Is(v, {u"SHELL EXTENSIONS", u"APPROVED"}) ||
           Is(v, {u"EXPLORER", u"SHELLICONOVERLAYIDENTIFIERS"}) ||
           Is(v, {u"EXPLORER", u"SHELL FOLDERS"}) || Is(v, {u"EXPLORER", u"USER SHELL FOLDERS"}) ||
           Is(v, {u"EXPLORER", u"BROWSER HELPER OBJECTS"}) ||
           Is(v, {u"EXPLORER", u"SHELLEXECUTEHOOKS"}) || Is(v, {u"POLICIES", u"EXPLORER"}) ||
           Is(v, {u"POLICIES", u"SYSTEM"});
  }
  if (machine && k[0] == u"SYSTEM") {
    // ControlSet001 and its kind are what CurrentControlSet names.
    const std::u16string& set = k[1];
    // The length 13 is CONTROLSET plus three characters, which are not checked to be digits.
    bool control_set = set == u"CURRENTCONTROLSET" ||
                       (set.size() == 13 && set.compare(0, 10, u"CONTROLSET") == 0);
    if (!control_set) return false;
    Keys c = Tail(k, 2);
    if (c.empty()) return true;
    if (c.size() == 1) return c[0] == u"SERVICES" || c[0] == u"CONTROL" || c[0] == u"ENUM" ||
                              c[0] == u"HARDWARE PROFILES" || c[0] == u"POLICIES";
    // Here c has at least two names. A single service's key, such as SERVICES\MYDRIVER, falls
    // through the lists below and is not protected.
    if (c[0] != u"SERVICES") return false;
    if (Is(c, {u"SERVICES", u"EVENTLOG"}) || Is(c, {u"SERVICES", u"EVENTLOG", u"APPLICATION"}) ||
        Is(c, {u"SERVICES", u"EVENTLOG", u"SYSTEM"}) || Is(c, {u"SERVICES", u"SHAREDACCESS"}) ||
        Is(c, {u"SERVICES", u"SHAREDACCESS", u"PARAMETERS"}))
      return true;
    // The firewall policy and its profile and rule keys.
    return (c.size() == 4 || c.size() == 5) && c[1] == u"SHAREDACCESS" && c[2] == u"PARAMETERS" &&
           c[3] == u"FIREWALLPOLICY";
  }
  return false;
}

}  // namespace

// Expects root as one of the values RootKeyValueFromName returns. With any other value, 0
// included, only an empty path is protected.
bool IsProtectedRegistryKey(uint32_t root, const std::u16string& subkey) {
  Keys k = KeyNames(subkey);
  switch (root) {
    case 0x80000000u:  // HKCR
      return ProtectedClassesKey(k);
    case 0x80000001u:  // HKCU
      return ProtectedHiveKey(k, false);
    case 0x80000002u:  // HKLM
      return ProtectedHiveKey(k, true);
    case 0x80000003u: {  // HKU: .DEFAULT and the users' hives and class hives
      // Covers HKU itself and each whole hive directly below it.
      if (k.size() <= 1) return true;
      const std::u16string& hive = k[0];
      // More than 8 characters are required so that something stands before the suffix. The hive
      // name is then removed, and the rest is judged like HKCR or HKCU.
      bool classes = hive.size() > 8 && hive.compare(hive.size() - 8, 8, u"_CLASSES") == 0;
      return classes ? ProtectedClassesKey(Tail(k, 1)) : ProtectedHiveKey(Tail(k, 1), false);
    }
    case 0x80000005u:  // HKCC
      return k.size() <= 1;
    default:
      return k.empty();
  }
}

bool RegistrationUnregisters(const std::u16string& options) {
  auto is_space = [](char16_t c) { return c == u' ' || c == u'\t'; };
  auto is_lead = [](char16_t c) { return c == u'/' || c == u'-'; };
  size_t i = 0;
  const size_t n = options.size();
  while (i < n) {
    while (i < n && is_space(options[i])) ++i;
    size_t end = i;
    while (end < n && !is_space(options[end])) ++end;
    // A word of switches, each led by / or - ("/s/u" is two); what follows
    // a colon is the switch's argument, not switches.
    if (i < end && is_lead(options[i])) {
      size_t k = i;
      while (k < end && is_lead(options[k])) {
        size_t name = ++k;
        while (k < end && !is_lead(options[k]) && options[k] != u':') ++k;
        if (k - name == 1 && (options[name] == u'u' || options[name] == u'U')) return true;
        if (k < end && options[k] == u':') break;
      }
    }
    i = end;
  }
  return false;
}

// The size test ensures that both bytes exist. The type is compared case-sensitively.
bool ExchangesFirstTwoBytes(const std::u16string& type, size_t size) {
  return size >= 2 && type == u"_7Z";
}

}  // namespace zin
