// The undo steps a rolled-back install runs for the scripts, by kind.
#include "installtx.h"

#include "cvybaselog.h"
#include "strconv.h"

namespace zin {
namespace tx {

// No kind is known yet: an unknown step is logged and counted as done, so
// that it never holds a rollback back.
bool RunUndoStep(const std::u16string& kind, const std::vector<std::u16string>& args,
                 std::wstring* why) {
  (void)args;
  (void)why;
  ZIN_LOG("rollback: undo step of unknown kind {} skipped", WideToUtf8(W(kind)));
  return true;
}

}  // namespace tx
}  // namespace zin
