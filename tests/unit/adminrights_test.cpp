#include "portable/adminrights.h"

#include <gtest/gtest.h>

namespace {

using zin::AdminMembership;
using zin::RightsDecision;

TEST(AdminRights, OnlyAPerMachineRunWithoutTheGroupEnds) {
  const struct {
    AdminMembership membership;
    bool per_machine;
    bool quiet;
    RightsDecision want;
  } cases[] = {
      {AdminMembership::kMember, true, true, RightsDecision::kGoOn},
      {AdminMembership::kMember, true, false, RightsDecision::kGoOn},
      // Deny-only or absent group: the run ends before it writes.
      {AdminMembership::kNotMember, true, true, RightsDecision::kEndQuietly},
      {AdminMembership::kNotMember, true, false, RightsDecision::kEndWithBox},
      // A check that failed is no reason to refuse: a refused write still ends the run.
      {AdminMembership::kUnknown, true, true, RightsDecision::kGoOn},
      {AdminMembership::kUnknown, true, false, RightsDecision::kGoOn},
      // Nothing per-machine to write: no rights needed.
      {AdminMembership::kNotMember, false, true, RightsDecision::kGoOn},
      {AdminMembership::kNotMember, false, false, RightsDecision::kGoOn},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zin::DecideRights(c.membership, c.per_machine, c.quiet), c.want)
        << static_cast<int>(c.membership) << " per_machine=" << c.per_machine << " quiet=" << c.quiet;
  }
}

}  // namespace
