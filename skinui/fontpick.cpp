// Font fallback: a skin names faces ("微软雅黑") that many machines lack. GDI+
// then refuses the family, and GDI would quietly substitute a face without
// the text's glyphs; either way the text would vanish or turn into boxes.
#include "fontpick.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "gdip.h"
#include "winhandles.h"

namespace skinui {
namespace {

// Built on first use. The mutex is not recursive, so the functions ending in Locked expect the
// caller to hold it and call each other freely, while the three public functions take it exactly
// once. Calling a public one from inside a Locked one would deadlock.
std::mutex& Lock() {
  static std::mutex m;
  return m;
}

// A memory DC for glyph lookups, kept for the process.
HDC GlyphDC() {
  // Every user selects its own font into this one DC and puts the old one back before that font is
  // deleted, because GDI does not delete a font that is still selected. The shared DC is also why
  // lookups must run under Lock().
  static HDC dc = ::CreateCompatibleDC(nullptr);
  return dc;
}

// Ordinal comparison ignoring case (the TRUE), so "ARIAL" equals "Arial" in any user locale.
bool SameName(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// Both answers are remembered for the life of the process, so a font installed later is not
// noticed once its name was refused. Names of LF_FACESIZE (32) characters or more are turned away
// before the cache, since a LOGFONT holds at most 31 and a terminator.
bool HasFamilyLocked(const std::wstring& family) {
  static std::map<std::wstring, bool> known;
  if (family.empty() || family.size() >= LF_FACESIZE) return false;
  auto it = known.find(family);
  if (it != known.end()) return it->second;
  const Gdip& g = GdipApi();
  bool ok = false;
  void* f = nullptr;
  if (g.ok && g.CreateFontFamilyFromName(family.c_str(), nullptr, &f) == 0 && f) {
    // The family was created only as a probe; nothing keeps the handle.
    g.DeleteFontFamily(f);
    ok = true;
  }
  known[family] = ok;
  return ok;
}

// GDI substitutes another face for a name it does not have; only glyphs of
// the named face itself count.
bool CoversLocked(const std::wstring& family, const std::wstring& text) {
  // Selects the face, asks GDI which face it really got, then looks up a glyph for each character.
  // An empty text, or one made only of skipped characters, is covered as soon as the name matches.
  HDC dc = GlyphDC();
  if (!dc || family.empty() || family.size() >= LF_FACESIZE) return false;
  LOGFONTW lf{};
  lf.lfHeight = -16;
  lf.lfCharSet = DEFAULT_CHARSET;
  // copy() writes no terminator; the zeroed struct supplies it, because at most 31 of the 32
  // places are filled.
  family.copy(lf.lfFaceName, LF_FACESIZE - 1);
  zin::UniqueGdi<HFONT> font(::CreateFontIndirectW(&lf));
  if (!font) return false;
  HGDIOBJ old = ::SelectObject(dc, font.get());
  wchar_t real[LF_FACESIZE] = {};
  bool ok = ::GetTextFaceW(dc, LF_FACESIZE, real) > 0 && SameName(real, family);
  // GetGlyphIndicesW works on single UTF-16 units, so half of a surrogate pair would be reported
  // as missing in every font. Control characters such as line breaks are dropped because they need
  // no glyph.
  std::wstring chars;
  for (wchar_t c : text)
    if (c >= 0x20 && (c < 0xD800 || c > 0xDFFF)) chars.push_back(c);
  if (ok && !chars.empty()) {
    std::vector<WORD> idx(chars.size());
    // The call must answer for every character, and a missing glyph comes back as 0xFFFF. For two
    // characters of which the font has only the first, the result is {some index, 0xFFFF} and the
    // face is rejected.
    ok = ::GetGlyphIndicesW(dc, chars.c_str(), int(chars.size()), idx.data(), GGI_MARK_NONEXISTING_GLYPHS) ==
             DWORD(chars.size()) &&
         std::none_of(idx.begin(), idx.end(), [](WORD w) { return w == 0xFFFF; });
  }
  ::SelectObject(dc, old);
  return ok;
}

// The message font as named and as GDI really draws it, then the faces the
// system links to them (SystemLink entries are "file,face[,scaling]").
std::vector<std::wstring> MessageFontFaces() {
  // Returns whatever was gathered so far when a step fails, so the list may be empty or lack the
  // linked faces. It may also hold duplicates, which cost PickLocked only a repeated check.
  std::vector<std::wstring> out;
  NONCLIENTMETRICSW m{};
  m.cbSize = sizeof m;
  if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0)) return out;
  out.push_back(m.lfMessageFont.lfFaceName);
  if (HDC dc = GlyphDC()) {
    if (zin::UniqueGdi<HFONT> f{::CreateFontIndirectW(&m.lfMessageFont)}) {
      HGDIOBJ old = ::SelectObject(dc, f.get());
      wchar_t real[LF_FACESIZE] = {};
      if (::GetTextFaceW(dc, LF_FACESIZE, real) > 0) out.push_back(real);
      ::SelectObject(dc, old);
    }
  }
  zin::UniqueHKey key;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink",
                      0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
    return out;
  // Fixed before the loop because the loop appends to the same vector: links are read for the
  // message font names only, not for the linked faces in turn.
  const size_t named = out.size();
  for (size_t i = 0; i < named; ++i) {
    std::vector<wchar_t> buf(8192, L'\0');
    // Two characters are held back, so the zeroed tail always ends the list with an empty string
    // even if the stored data lacks its terminators. At most 8190 characters fit; a longer value
    // fails the query and is skipped.
    DWORD type = 0, size = DWORD((buf.size() - 2) * sizeof(wchar_t));
    if (::RegQueryValueExW(key.get(), out[i].c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()),
                           &size) != ERROR_SUCCESS ||
        type != REG_MULTI_SZ)
      continue;
    for (const wchar_t* p = buf.data(); *p; p += wcslen(p) + 1) {
      std::wstring entry = p;
      // "MSGOTHIC.TTC,MS UI Gothic,128,96" has commas at 12 and 25, so 12 characters from 13 on
      // give "MS UI Gothic". An entry without a comma names no face and is passed over.
      size_t a = entry.find(L',');
      if (a == std::wstring::npos) continue;
      size_t b = entry.find(L',', a + 1);
      out.push_back(entry.substr(a + 1, b == std::wstring::npos ? std::wstring::npos : b - a - 1));
    }
  }
  return out;
}

// Character sets whose families can hold the text's script, most likely first.
std::vector<BYTE> CharsetsFor(const std::wstring& text) {
  // Kana and hangul each point to one language and put its charset first; Han characters are
  // shared, so they only add the general East Asian list. Kana with Han gives Shift-JIS, GB2312,
  // Big5, Hangul, default; plain Latin gives just the default.
  bool han = false, kana = false, hangul = false;
  for (wchar_t c : text) {
    if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF)) kana = true;
    else if ((c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F))
      hangul = true;
    else if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
             (c >= 0xFF00 && c <= 0xFFEF))
      han = true;
  }
  std::vector<BYTE> out;
  if (kana) out.push_back(SHIFTJIS_CHARSET);
  if (hangul) out.push_back(HANGUL_CHARSET);
  if (han || kana || hangul)
    for (BYTE cs : {BYTE(GB2312_CHARSET), BYTE(CHINESEBIG5_CHARSET), BYTE(SHIFTJIS_CHARSET), BYTE(HANGUL_CHARSET)})
      if (std::find(out.begin(), out.end(), cs) == out.end()) out.push_back(cs);
  out.push_back(DEFAULT_CHARSET);
  return out;
}

// Filled by CollectFamily through the LPARAM of the enumeration; FamiliesOfCharset then joins the
// two lists in this order.
struct Enumerated {
  std::vector<std::wstring> preferred, other;  // proportional TrueType first
};

// Returning 1 keeps the enumeration going; 0 would end it. GDI can report one family several
// times, once per script or style, so a name already in either list is skipped.
int CALLBACK CollectFamily(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM param) {
  auto* e = reinterpret_cast<Enumerated*>(param);
  std::wstring name = lf->lfFaceName;
  if (name.empty() || name[0] == L'@') return 1;  // vertical variants
  for (auto* list : {&e->preferred, &e->other})
    if (std::find(list->begin(), list->end(), name) != list->end()) return 1;
  // The low two bits of lfPitchAndFamily hold the pitch; the rest describe the family style and
  // must be masked off.
  bool good = (type & TRUETYPE_FONTTYPE) && (lf->lfPitchAndFamily & 3) != FIXED_PITCH;
  (good ? e->preferred : e->other).push_back(name);
  return 1;
}

// Enumerates once per charset. The reference stays valid for later callers because map entries do
// not move and none is erased. Without a DC an empty list is cached.
const std::vector<std::wstring>& FamiliesOfCharset(BYTE charset) {
  static std::map<BYTE, std::vector<std::wstring>> cache;
  auto it = cache.find(charset);
  if (it != cache.end()) return it->second;
  Enumerated e;
  if (HDC dc = GlyphDC()) {
    LOGFONTW lf{};
    lf.lfCharSet = charset;
    ::EnumFontFamiliesExW(dc, &lf, CollectFamily, reinterpret_cast<LPARAM>(&e), 0);
  }
  std::vector<std::wstring>& out = cache[charset];
  out = e.preferred;
  out.insert(out.end(), e.other.begin(), e.other.end());
  return out;
}

// Each candidate must pass two tests: GDI+ has to create the family to draw with it, and GDI has
// to find all the glyphs.
std::wstring PickLocked(const std::wstring& face, const std::wstring& text) {
  // A face that exists is used as asked, without a look at its glyphs.
  if (HasFamilyLocked(face)) return face;
  static const std::vector<std::wstring> message = MessageFontFaces();
  for (const std::wstring& f : message)
    if (HasFamilyLocked(f) && CoversLocked(f, text)) return f;
  for (BYTE cs : CharsetsFor(text))
    for (const std::wstring& f : FamiliesOfCharset(cs))
      if (HasFamilyLocked(f) && CoversLocked(f, text)) return f;
  // Nothing covers every character: draw with something rather than nothing.
  for (const std::wstring& f : message)
    if (HasFamilyLocked(f)) return f;
  // Reached when not even the message font is usable; an empty result means that no enumerated
  // family works in GDI+.
  for (const std::wstring& f : FamiliesOfCharset(DEFAULT_CHARSET))
    if (HasFamilyLocked(f)) return f;
  return std::wstring();
}

}  // namespace

// The answer depends on the text as well as the face, so both form the key. Empty results are
// remembered too.
std::wstring FontFamilyFor(const std::wstring& face, const std::wstring& text) {
  std::lock_guard<std::mutex> hold(Lock());
  static std::map<std::pair<std::wstring, std::wstring>, std::wstring> picked;
  auto key = std::make_pair(face, text);
  auto it = picked.find(key);
  if (it != picked.end()) return it->second;
  std::wstring f = PickLocked(face, text);
  // Keeps changing texts from growing the map without end: it reaches at most 4097 entries and is
  // then emptied whole. Dropped answers are simply worked out again.
  if (picked.size() > 4096) picked.clear();
  picked[key] = f;
  return f;
}

bool GdipHasFamily(const std::wstring& family) {
  std::lock_guard<std::mutex> hold(Lock());
  return HasFamilyLocked(family);
}

// Not cached here, unlike the other two lookups: each call creates a font and queries it again.
bool FamilyCovers(const std::wstring& family, const std::wstring& text) {
  std::lock_guard<std::mutex> hold(Lock());
  return CoversLocked(family, text);
}

}  // namespace skinui
