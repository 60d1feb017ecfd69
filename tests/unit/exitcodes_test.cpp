#include "exitcodes.h"

#include <gtest/gtest.h>

namespace {

// Deployment tools map these numbers to their responses: they never change.
TEST(ExitCodes, FixedNumbersAndTheCodeOfAWriteError) {
  const struct {
    unsigned long error;
    unsigned code;
  } cases[] = {
      {32, 32},      // sharing violation: a held file
      {33, 32},      // lock violation
      {1224, 32},    // a mapped file
      {112, 112},    // disk full
      {39, 112},     // handle disk full
      {5, 5},        // access denied
      {1223, 1602},  // a write stopped by a cancel
      {2, 0},        // no code of its own: the run's 1603
      {0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(zin::ExitCodeOfError(c.error), c.code) << c.error;
  EXPECT_EQ(zin::kExitFailed, 1603u);
  EXPECT_EQ(zin::kExitAnotherInstall, 1618u);
  EXPECT_EQ(zin::kExitRebootNeeded, 3010u);
}

}  // namespace
