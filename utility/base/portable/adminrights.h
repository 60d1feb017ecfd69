// Whether a run may go on with the rights it has. Every install of the
// product is per-machine (the install folder below Program Files, the
// uninstall entry in HKLM): without administrator rights it would fail
// part-way, so it ends before anything is written. Portable: no Win32 calls.
#pragma once

namespace zin {

enum class AdminMembership {
  kMember,     // the token's Administrators group is enabled
  kNotMember,  // absent, or present for deny only (a filtered or restricted token)
  kUnknown,    // the check itself failed
};

enum class RightsDecision {
  kGoOn,
  kEndQuietly,  // one log line, the access-denied exit code
  kEndWithBox,  // the same, and a box that says why
};

// per_machine: the run writes where only administrators may. quiet: the run
// shows no box (silent or unattended). A check that failed lets the run go
// on: a write that is then refused ends it with the same code.
RightsDecision DecideRights(AdminMembership membership, bool per_machine, bool quiet);

}  // namespace zin
