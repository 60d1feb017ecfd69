// skinui: ZIP reader, layout arithmetic, the DPI image rule, Tab order and
// rendered pages of the shipped skin package.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "portable/imagestring.h"
#include "portable/layoutmath.h"
#include "portable/zipreader.h"
#include "uilib.h"

using namespace skinui;

namespace {

// ---- ZIP fixtures ------------------------------------------------------------------
void Put16(std::vector<uint8_t>& v, uint16_t x) { v.push_back(uint8_t(x)), v.push_back(uint8_t(x >> 8)); }
// Low half first, so the whole number ends up little-endian: 0x04034b50 is appended as 50 4b 03
// 04, the "PK" mark of a local header.
void Put32(std::vector<uint8_t>& v, uint32_t x) { Put16(v, uint16_t(x)), Put16(v, uint16_t(x >> 16)); }

// One member of a test archive. A name ending in a slash makes a directory entry; deflate chooses
// between method 8 and stored.
struct Entry {
  std::string name, data;
  bool deflate;
};

std::vector<uint8_t> RawDeflate(const std::string& s) {
  z_stream z{};
  // Negative window bits leave out the zlib header and trailer, because ZIP entries hold the bare
  // deflate stream.
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The single Z_FINISH call below needs room for all output at once. The 64 spare bytes cover
  // short input that deflate cannot shrink; the resize then cuts the buffer to what was written.
  std::vector<uint8_t> out(s.size() + 64);
  z.next_in = (Bytef*)s.data();
  z.avail_in = uInt(s.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Builds an archive in memory: each entry's local header, name and data, then the central
// directory, then the end record. A method_override other than 0xFFFF changes only the method
// named in the headers, not how the data is packed. The flags go into both headers; bit 0 marks an
// entry as encrypted.
std::vector<uint8_t> MakeZip(const std::vector<Entry>& entries, uint16_t method_override = 0xFFFF,
                             uint16_t flags = 0) {
  std::vector<uint8_t> z, dir;
  for (const Entry& e : entries) {
    std::vector<uint8_t> body = e.deflate ? RawDeflate(e.data) : std::vector<uint8_t>(e.data.begin(), e.data.end());
    uint16_t method = method_override != 0xFFFF ? method_override : (e.deflate ? 8 : 0);
    // ZIP takes the checksum over the unpacked data, whether or not the entry is deflated.
    uint32_t crc = crc32(0, (const Bytef*)e.data.data(), uInt(e.data.size()));
    // Taken before the local header is appended, because the directory entry must point at that
    // header's start.
    uint32_t off = uint32_t(z.size());
    Put32(z, 0x04034b50); Put16(z, 20); Put16(z, flags); Put16(z, method); Put32(z, 0); Put32(z, crc);
    Put32(z, uint32_t(body.size())); Put32(z, uint32_t(e.data.size())); Put16(z, uint16_t(e.name.size())); Put16(z, 0);
    z.insert(z.end(), e.name.begin(), e.name.end());
    z.insert(z.end(), body.begin(), body.end());
    // The directory is gathered in its own buffer, since all local entries must come before it. It
    // repeats the checksum and sizes of the local header, so the two have to be changed together.
    Put32(dir, 0x02014b50); Put16(dir, 20); Put16(dir, 20); Put16(dir, flags); Put16(dir, method); Put32(dir, 0);
    Put32(dir, crc); Put32(dir, uint32_t(body.size())); Put32(dir, uint32_t(e.data.size()));
    Put16(dir, uint16_t(e.name.size())); Put16(dir, 0); Put16(dir, 0); Put16(dir, 0); Put16(dir, 0); Put32(dir, 0);
    Put32(dir, off);
    dir.insert(dir.end(), e.name.begin(), e.name.end());
  }
  // Must be read before the directory is appended; afterwards z.size() would be the directory's
  // end.
  uint32_t dir_off = uint32_t(z.size());
  z.insert(z.end(), dir.begin(), dir.end());
  Put32(z, 0x06054b50); Put16(z, 0); Put16(z, 0); Put16(z, uint16_t(entries.size()));
  Put16(z, uint16_t(entries.size())); Put32(z, uint32_t(dir.size())); Put32(z, dir_off); Put16(z, 0);
  return z;
}

std::string Text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

TEST(SkinZip, StoredDeflateAndDirectories) {
  // Long runs with a changing letter at every seventh place: the data packs well, yet a misplaced
  // stretch would show in the comparison.
  std::string big(5000, 'x');
  for (size_t i = 0; i < big.size(); i += 7) big[i] = char('a' + i % 26);
  auto zip = MakeZip({{"Image/", "", false}, {"Layout/", "", false}, {"Layout/Layout.xml", "<Window/>", false},
                      {"Image/a.svg", big, true}});
  ZipReader r;
  ASSERT_EQ(r.Open(zip.data(), zip.size()), ZipError::kOk);
  EXPECT_EQ(r.entries().size(), 4u);
  std::vector<uint8_t> out;
  EXPECT_EQ(r.ReadFile("Layout/Layout.xml", &out), ZipError::kOk);
  EXPECT_EQ(Text(out), "<Window/>");
  EXPECT_EQ(r.ReadFile("Image/a.svg", &out), ZipError::kOk);
  EXPECT_EQ(Text(out), big);
  // Backslashes and case do not matter; directory entries are not files.
  EXPECT_EQ(r.ReadFile("image\\A.SVG", &out), ZipError::kOk);
  ASSERT_NE(r.Find("Image/"), nullptr);
  EXPECT_TRUE(r.Find("Image/")->is_dir());
  // Find returns the directory entry, but reading it gives the same answer as a missing name.
  EXPECT_EQ(r.ReadFile("Image/", &out), ZipError::kNotFound);
  EXPECT_EQ(r.ReadFile("Image/missing.png", &out), ZipError::kNotFound);
  // A failed read leaves out empty, although it held the SVG from the earlier successful read.
  EXPECT_TRUE(out.empty());
}

// Damage is reported where it can first be seen. Open finds a broken end record or directory; a
// bad checksum, method or encryption flag comes up only when the entry is read. After a failed
// Open, ReadFile can still be called and finds nothing.
TEST(SkinZip, BadPackagesFailCleanly) {
  auto good = MakeZip({{"a.txt", std::string(3000, 'q'), true}});
  ZipReader r;
  std::vector<uint8_t> out;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    ZipError open, read;
  };
  // The end record is 22 bytes long, so cutting 30 removes all of it and the last 8 bytes of the
  // directory.
  std::vector<uint8_t> cut_end(good.begin(), good.end() - 30);  // end record damaged
  std::vector<uint8_t> cut_data = good;                        // entry data beyond the end
  // Taking 20 bytes from the middle leaves the end record readable, but the offset it gives for
  // the directory no longer fits the shortened archive.
  cut_data.erase(cut_data.begin() + 40, cut_data.begin() + 60);
  std::vector<uint8_t> crc = good;
  // The data starts at 35, after a 30-byte local header and the 5 letters of the name, so byte 40
  // lies in the compressed stream. The directory is untouched and Open still succeeds.
  crc[40] ^= 0x55;  // compressed bytes changed
  std::vector<Case> cases = {
      {"empty", {}, ZipError::kNotZip, ZipError::kNotFound},
      {"not a zip", std::vector<uint8_t>(100, 'z'), ZipError::kNotZip, ZipError::kNotFound},
      {"truncated end", cut_end, ZipError::kNotZip, ZipError::kNotFound},
      {"truncated data", cut_data, ZipError::kTruncated, ZipError::kNotFound},
      {"damaged data", crc, ZipError::kOk, ZipError::kDamaged},
      {"wrong method", MakeZip({{"a.txt", "abc", false}}, 12), ZipError::kOk, ZipError::kMethod},
      {"encrypted", MakeZip({{"a.txt", "abc", false}}, 0xFFFF, 1), ZipError::kOk, ZipError::kEncrypted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(r.Open(c.bytes.data(), c.bytes.size()), c.open);
    EXPECT_EQ(r.ReadFile("a.txt", &out), c.read);
    EXPECT_TRUE(out.empty());
  }
}

// ---- layout arithmetic ---------------------------------------------------------------
LayoutItem Item(int w, int h, IRect pad = {}, bool hc = false, bool vc = false) {
  LayoutItem it;
  // A width or height of 0 means no fixed size: the layout gives the item a share of what is left.
  it.width = w, it.height = h, it.padding = pad, it.hcenter = hc, it.vcenter = vc;
  return it;
}

// Scales each edge on its own. That suits the paddings passed here, where the four numbers are
// separate distances and not the corners of a box.
IRect S(const IRect& r, int s) { return IRect{ScaleInt(r.left, s), ScaleInt(r.top, s), ScaleInt(r.right, s), ScaleInt(r.bottom, s)}; }

TEST(SkinLayout, Tables) {
  struct Case {
    const char* what;
    LayoutKind kind;
    IRect rc;
    std::vector<LayoutItem> items;
    std::vector<IRect> want;
  };
  LayoutItem hidden = Item(0, 40);
  // The height of 40 set above must have no effect: the visible sibling gets all 100 pixels and
  // the hidden child an empty rectangle.
  hidden.visible = false;
  LayoutItem flt = Item(0, 0);
  // The position counts from the container's corner: in a box starting at 100,100 the top of 10
  // becomes 110 and the bottom of 34 becomes 134.
  flt.floating = true, flt.pos = IRect{0, 10, 600, 34};
  LayoutItem right = Item(38, 34);
  // Placed by alignment instead of a position: the right edge is the row's 550, so the left one is
  // 550 - 38 = 512.
  right.floating = true, right.float_align = kAlignRight | kAlignVCenter;
  // In the first row the fixed parts take 10 + 50 + 5 + 20 = 85 of 200. The remaining 115 are
  // split into 57 and 58, so the later free child gets the odd pixel and no gap is left. Centring
  // rounds down: (101 - 41) / 2 = 30, and (25 - 16) / 2 = 4 below the top of 10.
  std::vector<Case> cases = {
      {"vertical fixed, padding and free shares", LayoutKind::kVertical, {0, 0, 100, 200},
       {Item(0, 50, {0, 10, 0, 5}), Item(0, 0), Item(0, 0), Item(0, 20)},
       {{0, 10, 100, 60}, {0, 65, 100, 122}, {0, 122, 100, 180}, {0, 180, 100, 200}}},
      {"hidden children take no space", LayoutKind::kVertical, {0, 0, 100, 100},
       {hidden, Item(0, 0)}, {{0, 0, 0, 0}, {0, 0, 100, 100}}},
      {"horizontal padding and fixed width", LayoutKind::kHorizontal, {10, 0, 110, 20},
       {Item(30, 0, {5, 0, 0, 0}), Item(0, 0)}, {{15, 0, 45, 20}, {45, 0, 110, 20}}},
      {"horzpaddingcenter, integer halves", LayoutKind::kVertical, {0, 0, 101, 50},
       {Item(41, 0, {}, true)}, {{30, 0, 71, 50}}},
      {"vertpaddingcenter", LayoutKind::kHorizontal, {0, 10, 100, 35},
       {Item(24, 16, {}, false, true)}, {{0, 14, 24, 30}}},
      {"float with pos", LayoutKind::kStack, {100, 100, 700, 560}, {flt}, {{100, 110, 700, 134}}},
      {"float right, vertically centred", LayoutKind::kHorizontal, {50, 341, 550, 375},
       {Item(0, 0), right}, {{50, 341, 550, 375}, {512, 341, 550, 375}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto got = LayoutChildren(c.kind, c.rc, IRect{}, c.items);
    // Results match the items by index, with hidden and floating children included, so a differing
    // count has to stop the loop below.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(got[i] == c.want[i]) << got[i].left << "," << got[i].top << "," << got[i].right << "," << got[i].bottom;
    }
  }
  // The first page's install-button row at 100 % and 150 %.
  for (int s : {100, 150}) {
    SCOPED_TRACE(s);
    IRect page{0, 0, ScaleInt(600, s), ScaleInt(460, s)};
    // At 150 % the button row starts at 45 + 128 + 188 = 361, not at 240 * 1.5 = 360, because each
    // height and padding is rounded before the sum. Scaling the finished 100 % rectangle would
    // therefore miss by a pixel.
    auto rows = LayoutChildren(LayoutKind::kVertical, page, IRect{},
                               {Item(0, ScaleInt(30, s), S({345, 85, 0, 0}, s)), Item(0, ScaleInt(38, s), S({0, 125, 0, 0}, s))});
    auto btn = LayoutChildren(LayoutKind::kHorizontal, rows[1], IRect{}, {Item(ScaleInt(216, s), 0, {}, true)});
    IRect want = s == 100 ? IRect{192, 240, 408, 278} : IRect{288, 361, 612, 418};
    EXPECT_TRUE(btn[0] == want) << btn[0].left << "," << btn[0].top << "," << btn[0].right << "," << btn[0].bottom;
  }
  // Halves round up: 127.5 becomes 128, 25.5 becomes 26, 17.5 becomes 18 and 24.5 becomes 25,
  // while 1.25 drops to 1.
  EXPECT_EQ(ScaleInt(85, 150), 128);
  EXPECT_EQ(ScaleInt(17, 150), 26);
  EXPECT_EQ(ScaleInt(14, 125), 18);
  EXPECT_EQ(ScaleInt(14, 175), 25);
  EXPECT_EQ(ScaleInt(1, 125), 1);
}

// ---- DPI image rule ----------------------------------------------------------------------
TEST(SkinDpiRule, Table) {
  std::set<std::u16string> present = {u"Image/BkViewInit.png", u"Image/BkViewInit@150.png"};
  // Records each name looked up, so that the test can also tell when the package was not asked at
  // all.
  std::vector<std::u16string> asked;
  auto exists = [&](const std::u16string& n) {
    asked.push_back(n);
    return present.count(n) > 0;
  };
  const std::u16string chk =
      u"file='Image/CheckLicence.svg' source='14,0,28,14' source125='18,0,36,18' source175='25,0,50,25' dest='0,1,14,15'";
  struct Case {
    const char* what;
    std::u16string image;
    int scale;
    std::u16string name;
    bool variant;
    IRect source, dest, corner;
  };
  // A scaled dest keeps its size exact: the corner and the size are scaled, not the far edges. At
  // 175 % the top of 1 becomes 2 and the height of 14 becomes 25, so the bottom is 27; scaling the
  // 15 directly would give 26 and squeeze a 25-pixel cell. Source and corner change only with a
  // variant, whereas dest follows the scale even when the plain picture is used.
  std::vector<Case> cases = {
      {"variant taken when present", u"Image/BkViewInit.png", 150, u"Image/BkViewInit@150.png", true, {}, {}, {}},
      {"plain name when the variant is absent", u"Image/BkViewInit.png", 125, u"Image/BkViewInit.png", false, {}, {}, {}},
      {"100 % keeps everything", chk, 100, u"Image/CheckLicence.svg", false, {14, 0, 28, 14}, {0, 1, 14, 15}, {}},
      {"source125 cells at 125 %", chk, 125, u"Image/CheckLicence@125.svg", true, {18, 0, 36, 18}, {0, 1, 18, 19}, {}},
      {"14-pixel cells scaled to 21 at 150 %", chk, 150, u"Image/CheckLicence@150.svg", true, {21, 0, 42, 21}, {0, 2, 21, 23}, {}},
      {"source175 cells at 175 %", chk, 175, u"Image/CheckLicence@175.svg", true, {25, 0, 50, 25}, {0, 2, 25, 27}, {}},
      {"corner scaled with the variant", u"file='Image/P.svg' corner='8,0,8,0'", 150, u"Image/P@150.svg", true, {}, {}, {12, 0, 12, 0}},
      {"corner and source kept without variant", u"file='Image/Q.png' source='0,0,10,10' corner='8,0,8,0' dest='0,0,10,10'", 150,
       u"Image/Q.png", false, {0, 0, 10, 10}, {0, 0, 15, 15}, {8, 0, 8, 0}},
      {"dest150 taken as written", u"res='Image/Q.png' dest='0,0,10,10' dest150='1,2,3,4'", 150, u"Image/Q.png", false, {}, {1, 2, 3, 4}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    asked.clear();
    ImageChoice got = ChooseImage(ParseImageString(c.image), c.scale, exists);
    EXPECT_TRUE(got.name == c.name);
    EXPECT_EQ(got.variant, c.variant);
    // A rectangle left as {} in the table is not compared, so a row states only what it is about.
    if (!c.source.empty()) {
      EXPECT_TRUE(got.source == c.source) << got.source.left << "," << got.source.right;
    }
    if (!c.dest.empty()) {
      EXPECT_TRUE(got.dest == c.dest) << got.dest.left << "," << got.dest.top << "," << got.dest.right << "," << got.dest.bottom;
    }
    if (c.corner.left) { EXPECT_TRUE(got.corner == c.corner) << got.corner.left; }
    // Holds for this call without a language; a language's own picture has to be looked up at 100
    // % too.
    if (c.scale == 100) { EXPECT_TRUE(asked.empty()) << "no @ name is looked up at 100 %"; }
    // None of the SVG names is in present, yet the rows expect a variant: for SVG the @ name only
    // carries the factor, and one drawing serves each scale.
    if (c.name.find(u".svg") != std::u16string::npos) {
      EXPECT_TRUE(asked.empty()) << "SVG variants are not looked up";
    }
  }
  // Undoes the naming above: the file to load is the plain one, drawn at 150 / 100 = 1.5 times its
  // size.
  auto f = SvgNameAndFactor(u"Image/BtnInstall@150.svg");
  EXPECT_TRUE(f.first == u"Image/BtnInstall.svg");
  EXPECT_DOUBLE_EQ(f.second, 1.5);
  EXPECT_DOUBLE_EQ(SvgNameAndFactor(u"Image/X@175.svg").second, 1.75);
  EXPECT_DOUBLE_EQ(SvgNameAndFactor(u"Image/X.svg").second, 1.0);
}

// A language's own picture replaces the plain one where the package has it,
// and its DPI variant is looked for beside it.
TEST(SkinDpiRule, LanguagePictures) {
  // InstallBk0 has an @150 file beside the plain picture but none in en-US. This tells a language
  // picture kept at its plain size from a wrong step back to the general variant.
  std::set<std::u16string> present = {u"Image/BkViewInit.png",       u"Image/BkViewInit@150.png",
                                      u"Image/en-US/BkViewInit.png", u"Image/en-US/BkViewInit@150.png",
                                      u"Image/InstallBk0.png",        u"Image/InstallBk0@150.png",
                                      u"Image/en-US/InstallBk0.png",  u"Image/en-US/Mark.svg",
                                      u"Image/Mark.svg",              u"en-US/Top.png"};
  auto exists = [&](const std::u16string& n) { return present.count(n) > 0; };
  // The language folder goes directly before the file's own name: Image/Mark.svg becomes
  // Image/en-US/Mark.svg, and Top.png becomes en-US/Top.png. The language is settled first and the
  // DPI variant is then sought for that picture, so a sharper picture in another language does not
  // win.
  const struct {
    const char* what;
    std::u16string image, language;
    int scale;
    std::u16string name;
    bool variant;
  } cases[] = {
      {"own picture at 100 %", u"Image/BkViewInit.png", u"en-US", 100, u"Image/en-US/BkViewInit.png", false},
      {"own picture's DPI variant", u"Image/BkViewInit.png", u"en-US", 150, u"Image/en-US/BkViewInit@150.png", true},
      {"own picture without its DPI variant: not the plain one's", u"Image/InstallBk0.png", u"en-US", 150,
       u"Image/en-US/InstallBk0.png", false},
      {"no own picture: the plain one", u"Image/InstallBk0.png", u"fr-FR", 150, u"Image/InstallBk0@150.png", true},
      {"no language: the plain one", u"Image/BkViewInit.png", u"", 150, u"Image/BkViewInit@150.png", true},
      {"image string with keys", u"file='Image/BkViewInit.png' corner='1,1,1,1'", u"en-US", 150,
       u"Image/en-US/BkViewInit@150.png", true},
      {"own SVG, factor by name", u"Image/Mark.svg", u"en-US", 200, u"Image/en-US/Mark@200.svg", true},
      {"a name without a folder", u"Top.png", u"en-US", 100, u"en-US/Top.png", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ImageChoice got = ChooseImage(ParseImageString(c.image), c.scale, exists, c.language);
    EXPECT_TRUE(got.name == c.name) << std::string(got.name.begin(), got.name.end());
    EXPECT_EQ(got.variant, c.variant);
  }
}

// ---- the shipped package -----------------------------------------------------------------
std::vector<uint8_t> Package() {
  // A file that cannot be opened gives an empty vector here without an error; the SetResourceZip
  // check in Skin is where a bad package is reported.
  std::ifstream f(SKINUI_TEST_ZIP, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Loads the shipped package and paints its main layout off screen at one scale. zip is declared
// before pm, so the bytes are there when the constructor passes them on and are released only
// after pm is destroyed. The package is set on the class, not on pm, so other managers in a test
// use it as well.
struct Skin {
  std::vector<uint8_t> zip = Package();
  CPaintManagerUI pm;
  explicit Skin(int scale) {
    EXPECT_TRUE(CPaintManagerUI::SetResourceZip(zip.data(), unsigned(zip.size()), L""));
    pm.InitOffscreen();
    CDialogBuilder b;
    CControlUI* root = b.Create(L"Layout/Layout.xml", nullptr, &pm);
    EXPECT_NE(root, nullptr);
    pm.AttachDialog(root);
    // 96 DPI is 100 %, so a scale of 150 becomes 144. The scale is set after the dialog is
    // attached and before the first paint, so the positions and pixels read later belong to it.
    pm.SetDPI(MulDiv(scale, 96, 100));
    pm.Paint(true);
  }
  CControlUI* C(const wchar_t* n) { return pm.FindControl(n); }
  // Coordinates are canvas pixels at the current scale. The value has alpha in the top byte, then
  // red, green and blue.
  uint32_t At(int x, int y) { return pm.GetCanvas().row(y)[x]; }
  const Picture& Sprite(const wchar_t* plain, const wchar_t* variant, int scale) {
    // The plain name stands for 100 %; at other scales the picture is fetched under its @ name,
    // which gives the pixels drawn at that size.
    const TImageInfo* i = pm.GetImage(scale == 100 ? plain : variant);
    EXPECT_TRUE(i && i->ok);
    return i->pic;
  }
};

TEST(SkinPackage, MissingLayoutFails) {
  // Needed although the manager below is a separate one: its constructor sets the package in which
  // the missing layout is sought.
  Skin s(100);
  CDialogBuilder b;
  CPaintManagerUI pm;
  EXPECT_EQ(b.Create(L"Layout/Nope.xml", nullptr, &pm), nullptr);
  EXPECT_TRUE(b.GetError() == L"Layout/Nope.xml");
  EXPECT_FALSE(s.C(L"LabelTavrin")->IsVisible());
  EXPECT_FALSE(CPaintManagerUI::ResourceExists(L"Image/Tavrin.png"));
  // Options of the first page in document order (the install button stores them).
  auto opts = s.pm.FindSubControlsByClass(s.C(L"VertInitView"), L"OptionUI");
  ASSERT_EQ(opts.size(), 3u);
  EXPECT_TRUE(opts[0]->GetUserData() == L"LicenceChk");
  EXPECT_TRUE(opts[2]->GetUserData() == L"StartMenuShortcutChk");
}

TEST(SkinPackage, TabOrderOfTheFirstPage) {
  Skin s(100);
  auto name = [&] { return s.pm.GetFocus() ? s.pm.GetFocus()->GetName() : std::wstring(L"(none)"); };
  s.pm.SetFocus(s.C(L"BtnInstall"));
  std::vector<std::wstring> seen;
  // Five presses for three stops: once the path edit has the focus, further presses leave it
  // there, hence the repeated name. The second half of the test therefore starts from the button
  // after it.
  for (int i = 0; i < 5; ++i) {
    s.pm.HandleTab();
    seen.push_back(name());
  }
  std::vector<std::wstring> want = {L"CheckLicence", L"BtnLicenceLink", L"EditInstallPath", L"EditInstallPath",
                                    L"EditInstallPath"};
  EXPECT_TRUE(seen == want);
  s.pm.SetFocus(s.C(L"BtnSelectPath"));
  seen.clear();
  for (int i = 0; i < 3; ++i) {
    s.pm.HandleTab();
    seen.push_back(name());
  }
  want = {L"ShouldStartWithWindowsChk", L"StartMenuShortcutChk", L"BtnInstall"};  // BtnStart is hidden
  EXPECT_TRUE(seen == want);
  // The window's own minimise and close buttons must not be reachable with Tab.
  for (CControlUI* c : s.pm.GetTabStops()) {
    EXPECT_TRUE(c->GetName() != L"minbtn" && c->GetName() != L"BtnClose");
  }
}

TEST(SkinPackage, RenderedPages) {
  for (int scale : {100, 125, 150, 175, 200}) {
    SCOPED_TRACE(scale);
    Skin s(scale);
    // Both sizes divide evenly at these scales, for example 750 by 575 at 125 %, so plain integer
    // arithmetic is exact here.
    ASSERT_EQ(s.pm.GetCanvas().width, 600 * scale / 100);
    ASSERT_EQ(s.pm.GetCanvas().height, 460 * scale / 100);
    // Install button: pixels come from the sprite's cells, normal then disabled.
    const Picture& btn = s.Sprite(L"Image/BtnInstall.svg",
                                  (L"Image/BtnInstall@" + std::to_wstring(scale) + L".svg").c_str(), scale);
    RECT r = s.C(L"BtnInstall")->GetPos();
    EXPECT_EQ(r.right - r.left, ScaleInt(216, scale));
    // One sample point, used as an offset both into the sprite's cell and from the button's corner
    // on the canvas. This works because the cell is drawn pixel for pixel.
    int dx = ScaleInt(30, scale), dy = ScaleInt(6, scale);
    uint32_t normal = btn.px[size_t(dy) * btn.width + dx];
    // The sample must be opaque; a translucent pixel would be blended with the background and
    // could not be compared directly.
    EXPECT_EQ(normal >> 24, 255u);
    EXPECT_EQ(s.At(r.left + dx, r.top + dy), normal);
    s.C(L"BtnInstall")->SetEnabled(false);
    s.pm.Paint();
    // Cells are 216 wide and lie side by side, so 648 = 3 * 216 is the start of the fourth one,
    // the disabled state.
    uint32_t disabled = btn.px[size_t(dy) * btn.width + ScaleInt(648, scale) + dx];
    // If both cells had the same colour here, the next check would pass without the button having
    // changed.
    EXPECT_NE(disabled, normal);
    EXPECT_EQ(s.At(r.left + dx, r.top + dy), disabled);
    // Check box: the selected cell, then the normal one after unticking.
    const Picture& chk = s.Sprite(L"Image/CheckLicence.svg",
                                  (L"Image/CheckLicence@" + std::to_wstring(scale) + L".svg").c_str(), scale);
    // Side of one cell in the sprite: 14, 18, 21, 25 and 28 pixels over the five scales.
    int cell = scale == 125 ? 18 : scale == 175 ? 25 : ScaleInt(14, scale);
    RECT c = s.C(L"CheckLicence")->GetPos();
    IRect dest = ScaleRect(IRect{0, 1, 14, 15}, scale);
    int ox = cell * 3 / 10, oy = cell * 3 / 4;  // inside the box, off the tick
    // Reads the sample point in cell k. Cell 3 is the ticked state and cell 0 the normal one.
    auto sprite = [&](int k) { return chk.px[size_t(oy) * chk.width + k * cell + ox]; };
    EXPECT_EQ(s.At(c.left + dest.left + ox, c.top + dest.top + oy), sprite(3));
    static_cast<COptionUI*>(s.C(L"CheckLicence"))->Selected(false, false);
    s.pm.Paint();
    EXPECT_NE(sprite(0), sprite(3));
    EXPECT_EQ(s.At(c.left + dest.left + ox, c.top + dest.top + oy), sprite(0));
    // Progress: the fill covers value / maximum of the bar.
    auto* tab = static_cast<CTabLayoutUI*>(s.C(L"TabMain"));
    // The bar is on another page, so that page is selected and painted before the position and
    // pixels are read.
    tab->SelectItem(1, false);
    auto* bar = static_cast<CProgressUI*>(s.C(L"ProgressInstall"));
    bar->SetValue(37);
    bar->SetValue(101);  // out of range: ignored
    EXPECT_EQ(bar->GetValue(), 37);
    s.pm.Paint();
    RECT p = bar->GetPos();
    // Multiplies before dividing, as 37 / 100 alone would be 0. A bar from 100 to 400 would have
    // its edge at 100 + 300 * 37 / 100 = 211. The samples are taken d pixels to either side, which
    // leaves room for rounding at the edge.
    int fill = p.left + (p.right - p.left) * 37 / 100, y = (p.top + p.bottom) / 2, d = ScaleInt(4, scale);
    // Tells the fill from the track by how far green exceeds red, so grey gives 0 and fails. The
    // casts keep the difference signed; unsigned, a reddish pixel would wrap to a huge number and
    // count as green.
    auto green = [](uint32_t px) { return int((px >> 8) & 0xFF) - int((px >> 16) & 0xFF) > 40; };
    EXPECT_TRUE(green(s.At(fill - d, y)));
    EXPECT_FALSE(green(s.At(fill + d, y)));
    // A sample near each end shows that the fill grows from the left and that the rest of the bar
    // stays unfilled.
    EXPECT_TRUE(green(s.At(p.left + d * 2, y)));
    EXPECT_FALSE(green(s.At(p.right - d * 2, y)));
  }
}

}  // namespace
