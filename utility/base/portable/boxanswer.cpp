#include "portable/boxanswer.h"

namespace zin {

int DefaultBoxAnswer(uint32_t type) {
  // Button ids of each set (MB_OK ... MB_CANCELTRYCONTINUE), in display order.
  static const int kSets[7][3] = {
      {1, 0, 0},    // OK
      {1, 2, 0},    // OK, Cancel
      {3, 4, 5},    // Abort, Retry, Ignore
      {6, 7, 2},    // Yes, No, Cancel
      {6, 7, 0},    // Yes, No
      {4, 2, 0},    // Retry, Cancel
      {2, 10, 11},  // Cancel, Try Again, Continue
  };
  uint32_t set = type & 0xF;
  if (set >= 7) set = 0;
  uint32_t index = (type >> 8) & 0xF;
  if (index >= 3 || kSets[set][index] == 0) index = 0;
  return kSets[set][index];
}

}  // namespace zin
