// Cases first found by the native fuzz targets, checked again in the real
// toolkit under the platform: the dialog builder over damaged layouts, ZIP
// names with backslashes, nine-slice corners below zero.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "portable/raster.h"
#include "portable/zipreader.h"
#include "uilib.h"

using namespace skinui;

namespace {

// Writes the low byte first, since ZIP fields are little-endian: 0x4b50 becomes the bytes 50 4b.
// Put32 builds on this by writing the low half before the high one.
void Put16(std::vector<uint8_t>& v, uint16_t x) { v.push_back(uint8_t(x)), v.push_back(uint8_t(x >> 8)); }
void Put32(std::vector<uint8_t>& v, uint32_t x) { Put16(v, uint16_t(x)), Put16(v, uint16_t(x >> 16)); }

// A ZIP of stored entries.
std::vector<uint8_t> StoredZip(const std::vector<std::pair<std::string, std::string>>& files) {
  // z takes the local headers and data while dir gathers the matching central records in the same
  // pass. The directory follows the entries in a ZIP, so dir is joined on only after the loop.
  std::vector<uint8_t> z, dir;
  for (const auto& f : files) {
    const std::string& name = f.first;
    const std::string& data = f.second;
    uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()));
    // Taken before the local header is written, because the central record must point at that
    // header's first byte. An entry with an 11-byte name and 3 bytes of data fills 30 + 11 + 3
    // bytes, so the next one starts at 44.
    uint32_t off = uint32_t(z.size());
    Put32(z, 0x04034b50); Put16(z, 20); Put16(z, 0); Put16(z, 0); Put32(z, 0); Put32(z, crc);
    // The method is 0 (stored), so the compressed and uncompressed sizes are the same number.
    Put32(z, uint32_t(data.size())); Put32(z, uint32_t(data.size()));
    Put16(z, uint16_t(name.size())); Put16(z, 0);
    z.insert(z.end(), name.begin(), name.end());
    z.insert(z.end(), data.begin(), data.end());
    Put32(dir, 0x02014b50); Put16(dir, 20); Put16(dir, 20); Put16(dir, 0); Put16(dir, 0); Put32(dir, 0);
    Put32(dir, crc); Put32(dir, uint32_t(data.size())); Put32(dir, uint32_t(data.size()));
    Put16(dir, uint16_t(name.size())); Put16(dir, 0); Put16(dir, 0); Put16(dir, 0); Put16(dir, 0);
    Put32(dir, 0); Put32(dir, off);
    dir.insert(dir.end(), name.begin(), name.end());
  }
  // Must be read before dir is appended, or the end record would point behind the directory
  // instead of at its start.
  uint32_t dir_off = uint32_t(z.size());
  z.insert(z.end(), dir.begin(), dir.end());
  Put32(z, 0x06054b50); Put16(z, 0); Put16(z, 0); Put16(z, uint16_t(files.size()));
  Put16(z, uint16_t(files.size())); Put32(z, uint32_t(dir.size())); Put32(z, dir_off); Put16(z, 0);
  return z;
}

// Opening and closing tags match, so the text stays well-formed at any depth and only the nesting
// itself is put to the test.
std::string Nested(const char* tag, int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += std::string("<") + tag + ">";
  s += "<Label name=\"deep\"/>";
  for (int i = 0; i < depth; ++i) s += std::string("</") + tag + ">";
  return s;
}

struct LayoutCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // "Layout/Layout.xml" first
  const wchar_t* error;                                    // nullptr: builds
  const wchar_t* or_error = nullptr;                       // another name the error may give
};

}  // namespace

TEST(FuzzFindings, DamagedLayoutsFailCleanly) {
  // The two nesting cases bracket the builder's limit: 40 levels must still build, while 100 must
  // fail and name the nested tag.
  const LayoutCase cases[] = {
      {"includes itself", {{"Layout/Layout.xml", "<Window><Include source=\"Layout/Layout.xml\"/></Window>"}},
       L"Layout/Layout.xml"},
      {"include cycle of two",
       {{"Layout/Layout.xml", "<Window><Container><Include source=\"a.xml\"/></Container></Window>"},
        {"a.xml", "<Window><Include source=\"b.xml\"/></Window>"},
        {"b.xml", "<Window><Include source=\"a.xml\"/></Window>"}},
       L"a.xml", L"b.xml"},  // whichever reaches the nesting limit
      {"include without source", {{"Layout/Layout.xml", "<Window><Container><Include/><Label/></Container></Window>"}},
       L"Include"},
      {"nesting too deep", {{"Layout/Layout.xml", "<Window>" + Nested("Container", 100) + "</Window>"}},
       L"Container"},
      {"root from an include, then a missing include",
       {{"Layout/Layout.xml", "<Window><Include source=\"a.xml\"/><Container><Include source=\"nope.xml\"/></Container></Window>"},
        {"a.xml", "<Window><Label/><Button/></Window>"}},
       L"nope.xml"},
      {"deep but within the limit", {{"Layout/Layout.xml", "<Window>" + Nested("VerticalLayout", 40) + "</Window>"}},
       nullptr},
      {"two roots, the first from an include",
       {{"Layout/Layout.xml", "<Window><Include source=\"a.xml\"/><Container/></Window>"},
        {"a.xml", "<Window><Label name=\"first\"/></Window>"}},
       nullptr},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> zip = StoredZip(c.files);
    // Set through the class, so the archive is in place before pm and b exist. zip is declared
    // ahead of them and outlives both.
    ASSERT_TRUE(CPaintManagerUI::SetResourceZip(zip.data(), unsigned(zip.size()), L""));
    CPaintManagerUI pm;
    CDialogBuilder b;
    CControlUI* root = b.Create(L"Layout/Layout.xml", nullptr, &pm);
    if (c.error) {
      EXPECT_EQ(root, nullptr);
      // The whole error text must equal one of the accepted names.
      EXPECT_TRUE(b.GetError() == c.error || (c.or_error && b.GetError() == c.or_error))
          << std::string(b.GetError().begin(), b.GetError().end());
    } else {
      // A null root ends the test here. Otherwise the test owns the built tree and deletes it
      // while pm still exists.
      ASSERT_NE(root, nullptr);
      EXPECT_TRUE(b.GetError().empty());
      delete root;
    }
  }
}

TEST(FuzzFindings, ZipEntryStoredWithBackslashes) {
  // One name has a backslash between folder and file, the other starts with one; both must be
  // found by their plain forms below.
  std::vector<uint8_t> zip = StoredZip({{"Image\\a.png", "png"}, {"\\font.xml", "<Window/>"}});
  ZipReader r;
  ASSERT_EQ(r.Open(zip.data(), zip.size()), ZipError::kOk);
  std::vector<uint8_t> out;
  EXPECT_EQ(r.ReadFile("Image/a.png", &out), ZipError::kOk);
  EXPECT_EQ(std::string(out.begin(), out.end()), "png");
  EXPECT_EQ(r.ReadFile("IMAGE\\A.PNG", &out), ZipError::kOk);
  EXPECT_EQ(r.ReadFile("font.xml", &out), ZipError::kOk);
  // A name as listed by entries() must itself work as a lookup key, whatever was done to the
  // stored spelling.
  for (const ZipEntry& e : r.entries()) EXPECT_NE(r.Find(e.name), nullptr) << e.name;
}

TEST(FuzzFindings, NegativeCornersDrawLikeNone) {
  Picture pic;
  pic.width = pic.height = 6;
  // Gives 36 distinct opaque colours, so a wrongly sampled pixel shows up. The largest step, 35,
  // gives 0xFFAF6923: no channel carries into the next.
  for (int i = 0; i < 36; ++i) pic.px.push_back(0xFF000000u | uint32_t(i * 0x050301));
  auto draw = [&](const IRect& corner) {
    Picture canvas;
    canvas.width = canvas.height = 16;
    canvas.px.assign(256, 0);
    // The target leaves a one-pixel border of the 16 x 16 canvas free. As the whole canvas is
    // compared, pixels written outside the target count too.
    DrawPicture(canvas.view(), pic, IRect{0, 0, 6, 6}, IRect{1, 1, 15, 15}, corner, IRect{0, 0, 16, 16});
    return canvas.px;
  };
  EXPECT_EQ(draw(IRect{-3, -3, -3, -3}), draw(IRect{}));
  // Each side is judged by itself: -2 and -9 must act as 0 while both 2s keep their effect.
  EXPECT_EQ(draw(IRect{-2, 2, -9, 2}), draw(IRect{0, 2, 0, 2}));
}
