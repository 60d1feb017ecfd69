// Install folder: the normal form is a drive path below the root, with one
// separator kind and no relative or empty components, within the limit, and
// it is its own normal form; a folder is always at or above itself.
#include "fuzzcommon.h"
#include "portable/boxanswer.h"
#include "portable/installpath.h"

FUZZ_SANITIZER_DEFAULTS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Cursor in(data, size);
  const uint32_t box_type = in.U32();
  const int answer = zin::DefaultBoxAnswer(box_type);
  FUZZ_CHECK(answer >= 1 && answer <= 11);

  std::u16string text = fuzz::Text16(in.rest(), in.left()), folder;
  if (zin::NormalizeInstallPath(text, &folder) != zin::InstallPathFault::kNone) return 0;
  FUZZ_CHECK(folder.size() >= 4 && folder.size() <= zin::kInstallPathMax);
  FUZZ_CHECK(folder[0] >= u'A' && folder[0] <= u'Z' && folder[1] == u':' && folder[2] == u'\\');
  FUZZ_CHECK(folder.find(u'/') == std::u16string::npos);
  FUZZ_CHECK(folder.back() != u'\\' && folder.back() != u'.' && folder.back() != u' ');
  FUZZ_CHECK(folder.find(u"\\\\") == std::u16string::npos);
  FUZZ_CHECK(folder.find(u"\\.\\") == std::u16string::npos);
  FUZZ_CHECK(folder.find(u"\\..\\") == std::u16string::npos);
  std::u16string again;
  FUZZ_CHECK(zin::NormalizeInstallPath(folder, &again) == zin::InstallPathFault::kNone);
  FUZZ_CHECK(again == folder);
  FUZZ_CHECK(zin::IsWellKnownOrAbove(folder, {folder}));
  FUZZ_CHECK(!zin::IsWellKnownOrAbove(folder, {folder + u"x"}));
  return 0;
}
