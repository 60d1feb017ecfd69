// The drive whose Program Files folder a driver is installed below.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "portable/programfilesdrive.h"

namespace {

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST(ProgramFilesDrive, Table) {
  struct Case {
    std::vector<std::u16string> drives;
    std::u16string program_files;
    std::set<std::u16string> existing;
    std::u16string want;
    size_t tries;  // candidates asked about, in drive order from the second
  } cases[] = {
      // One fixed drive: as expanded, even where another drive has the folder.
      {{u"C:"}, u"C:\\Program Files\\", {u"D:\\Program Files\\"}, u"C:\\Program Files\\", 0},
      // Several: the first after the first that has it.
      {{u"C:", u"D:", u"E:"}, u"C:\\Program Files\\", {u"D:\\Program Files\\"},
       u"D:\\Program Files\\", 1},
      {{u"C:", u"D:", u"E:"}, u"C:\\Program Files\\", {u"E:\\Program Files\\"},
       u"E:\\Program Files\\", 2},
      {{u"C:", u"D:", u"E:"}, u"C:\\Program Files\\",
       {u"D:\\Program Files\\", u"E:\\Program Files\\"}, u"D:\\Program Files\\", 1},
      // The first drive is never a candidate, whichever drive the folder is on.
      {{u"C:", u"D:"}, u"D:\\Program Files\\", {u"C:\\Program Files\\"},
       u"D:\\Program Files\\", 1},
      {{u"C:", u"D:"}, u"D:\\Program Files\\", {u"D:\\Program Files\\"},
       u"D:\\Program Files\\", 1},
      // None has it: as expanded.
      {{u"C:", u"D:", u"E:"}, u"C:\\Program Files\\", {}, u"C:\\Program Files\\", 2},
      // No fixed drive.
      {{}, u"C:\\Program Files\\", {u"C:\\Program Files\\"}, u"C:\\Program Files\\", 0},
      // Empty expansion, or too short to start with a drive.
      {{u"C:", u"D:"}, u"", {u"D:"}, u"", 0},
      {{u"C:", u"D:"}, u"\\", {u"D:"}, u"\\", 0},
      // Exactly a drive: the candidate is the other drive itself.
      {{u"C:", u"D:"}, u"C:", {u"D:"}, u"D:", 1},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> asked;
    auto exists = [&](const std::u16string& p) {
      asked.push_back(p);
      return c.existing.count(p) > 0;
    };
    const std::string what = Narrow(c.program_files) + " on " + std::to_string(c.drives.size());
    EXPECT_EQ(Narrow(zin::ProgramFilesOnOtherDrive(c.drives, c.program_files, exists)),
              Narrow(c.want))
        << what;
    ASSERT_EQ(asked.size(), c.tries) << what;
    for (size_t i = 0; i < asked.size(); ++i)
      EXPECT_EQ(Narrow(asked[i]), Narrow(c.drives[i + 1] + c.program_files.substr(2))) << what;
  }
}

}  // namespace
