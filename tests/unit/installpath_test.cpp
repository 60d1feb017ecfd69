#include "portable/installpath.h"

#include <gtest/gtest.h>

#include "portable/boxanswer.h"

namespace {

using zin::InstallPathFault;

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? char(c) : '?';
  return out;
}

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

struct Case {
  std::u16string text;
  InstallPathFault fault;
  std::u16string folder;  // the normal form when acceptable
};

TEST(InstallPath, NormalForm) {
  const Case cases[] = {
      {u"D:\\Apps\\Zelvo", InstallPathFault::kNone, u"D:\\Apps\\Zelvo"},
      // Forward slashes, repeated and trailing separators, one spelling.
      {u"D:/Apps/Zelvo", InstallPathFault::kNone, u"D:\\Apps\\Zelvo"},
      {u"D:\\\\Apps//\\Zelvo\\\\\\", InstallPathFault::kNone, u"D:\\Apps\\Zelvo"},
      {u"d:\\Apps\\Zelvo/", InstallPathFault::kNone, u"D:\\Apps\\Zelvo"},
      // "." dropped, ".." removes the component before it, never above the drive.
      {u"D:\\Apps\\.\\Old\\..\\Zelvo\\.", InstallPathFault::kNone, u"D:\\Apps\\Zelvo"},
      {u"D:\\..\\..\\Zelvo", InstallPathFault::kNone, u"D:\\Zelvo"},
      {u"D:\\Apps\\..", InstallPathFault::kDriveRoot, u""},
      // Blanks around the text are not part of it; inner spaces and Chinese are.
      {u"  C:\\Program Files (x86)\\Zelvo 看图 \t", InstallPathFault::kNone,
       u"C:\\Program Files (x86)\\Zelvo 看图"},
      {u"C:\\中文 目录\\Zelvo", InstallPathFault::kNone, u"C:\\中文 目录\\Zelvo"},
      {u"C:\\Apps\\Zelvo.v2", InstallPathFault::kNone, u"C:\\Apps\\Zelvo.v2"},
      {u"C:\\Apps\\CONSOLE", InstallPathFault::kNone, u"C:\\Apps\\CONSOLE"},
      // Empty, relative, drive-relative, current-drive, share and device paths.
      {u"", InstallPathFault::kEmpty, u""},
      {u" \t ", InstallPathFault::kEmpty, u""},
      {u"Apps\\Zelvo", InstallPathFault::kNotDrivePath, u""},
      {u".\\Zelvo", InstallPathFault::kNotDrivePath, u""},
      {u"D:", InstallPathFault::kNotDrivePath, u""},
      {u"D:Apps\\Zelvo", InstallPathFault::kNotDrivePath, u""},
      {u"\\Apps\\Zelvo", InstallPathFault::kNotDrivePath, u""},
      {u"\\\\server\\share\\Zelvo", InstallPathFault::kNotDrivePath, u""},
      {u"\\\\?\\C:\\Zelvo", InstallPathFault::kNotDrivePath, u""},
      {u"1:\\Zelvo", InstallPathFault::kNotDrivePath, u""},
      // Drive roots in any spelling.
      {u"D:\\", InstallPathFault::kDriveRoot, u""},
      {u"D:/", InstallPathFault::kDriveRoot, u""},
      {u"D:\\.\\\\", InstallPathFault::kDriveRoot, u""},
      // Names Windows reads differently or not at all.
      {u"D:\\Apps\\Zelvo:stream", InstallPathFault::kBadName, u""},
      {u"D:\\Apps\\Zel*vo", InstallPathFault::kBadName, u""},
      {u"D:\\Apps\\\"Zelvo\"", InstallPathFault::kBadName, u""},
      {u"D:\\Apps\\Zel\x0001vo", InstallPathFault::kBadName, u""},
      {u"D:\\Apps \\Zelvo", InstallPathFault::kBadName, u""},
      {u"D:\\Apps\\Zelvo.", InstallPathFault::kBadName, u""},
      {u"D:\\Apps\\...\\Zelvo", InstallPathFault::kBadName, u""},
      {u"D:\\Apps\\NUL", InstallPathFault::kBadName, u""},
      {u"D:\\Apps\\nul.txt\\Zelvo", InstallPathFault::kBadName, u""},
      {u"D:\\Apps\\com1", InstallPathFault::kBadName, u""},
      {u"D:\\Apps\\LPT9.log", InstallPathFault::kBadName, u""},
  };
  for (const Case& c : cases) {
    std::u16string folder = u"untouched";
    InstallPathFault f = zin::NormalizeInstallPath(c.text, &folder);
    EXPECT_EQ(int(f), int(c.fault)) << Narrow(c.text);
    EXPECT_EQ(folder, c.fault == InstallPathFault::kNone ? c.folder : u"untouched") << Narrow(c.text);
  }
}

TEST(InstallPath, LengthLimit) {
  // "D:\" + name: the limit counts the normal form, not what was typed.
  const size_t limit = zin::kInstallPathMax;
  const struct {
    size_t length;
    InstallPathFault fault;
  } cases[] = {
      {limit - 1, InstallPathFault::kNone}, {limit, InstallPathFault::kNone},
      {limit + 1, InstallPathFault::kTooLong}, {259, InstallPathFault::kTooLong},
      {260, InstallPathFault::kTooLong},       {261, InstallPathFault::kTooLong},
  };
  for (const auto& c : cases) {
    std::u16string text = u"D:\\" + Repeat(u'a', c.length - 3), folder;
    EXPECT_EQ(int(zin::NormalizeInstallPath(text, &folder)), int(c.fault)) << c.length;
  }
  // Separators that collapse bring a long text within the limit.
  std::u16string folder;
  std::u16string text = u"D:\\" + Repeat(u'a', limit - 3) + Repeat(u'\\', 40);
  EXPECT_EQ(int(zin::NormalizeInstallPath(text, &folder)), int(InstallPathFault::kNone));
  EXPECT_EQ(folder.size(), limit);
}

TEST(InstallPath, WellKnownOrAbove) {
  const std::vector<std::u16string> known = {u"C:\\WINDOWS", u"C:\\PROGRAM FILES (X86)",
                                             u"C:\\USERS\\ME\\APPDATA\\LOCAL", u""};
  const struct {
    const char16_t* folder;
    bool refused;
  } cases[] = {
      {u"C:\\Windows", true},
      {u"c:/windows/", true},
      {u"C:\\Program Files (x86)", true},
      {u"C:\\Users", true},                  // above a well-known folder
      {u"C:\\Users\\me\\AppData", true},
      {u"C:\\", true},
      {u"C:\\Program Files (x86)\\Zelvo", false},
      {u"C:\\Users\\me\\AppData\\Local\\Zelvo", false},
      {u"C:\\Win", false},                   // a prefix of a name is not above it
      {u"D:\\Windows", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zin::IsWellKnownOrAbove(c.folder, known), c.refused) << Narrow(c.folder);
}

TEST(BoxAnswer, DefaultButton) {
  const struct {
    uint32_t type;
    int answer;
  } cases[] = {
      {0x0, 1},                 // MB_OK
      {0x10 | 0x0, 1},          // icons do not matter
      {0x1, 1},                 // MB_OKCANCEL: OK
      {0x1 | 0x100, 2},         // second button: Cancel
      {0x10031, 1},             // the script's "program running" question: OK
      {0x2, 3},                 // MB_ABORTRETRYIGNORE: Abort
      {0x2 | 0x200, 5},         // third button: Ignore
      {0x3 | 0x100, 7},         // MB_YESNOCANCEL, second: No
      {0x4, 6},                 // MB_YESNO: Yes
      {0x4 | 0x200, 6},         // no third button: the first
      {0x5 | 0x100, 2},         // MB_RETRYCANCEL, second: Cancel
      {0x6 | 0x200, 11},        // MB_CANCELTRYCONTINUE, third: Continue
      {0x4 | 0x300, 6},         // fourth button of two: the first
      {0x7, 1},                 // unknown set: OK
  };
  for (const auto& c : cases) EXPECT_EQ(zin::DefaultBoxAnswer(c.type), c.answer) << std::hex << c.type;
}

}  // namespace
