#include "portable/adminrights.h"

namespace zin {

RightsDecision DecideRights(AdminMembership membership, bool per_machine, bool quiet) {
  if (!per_machine || membership != AdminMembership::kNotMember) return RightsDecision::kGoOn;
  return quiet ? RightsDecision::kEndQuietly : RightsDecision::kEndWithBox;
}

}  // namespace zin
