// Undo steps of an install: programs the host runs, newest first, when the
// install is rolled back (a service the script registered, a shell
// extension). Kept as text in the install's transaction folder, one step a
// line: the program's full path, a tab, its parameters, CR LF.
// Portable: no Win32 calls, so it builds natively for tests and fuzzing.
#pragma once
#include <string>
#include <vector>

namespace zin {

struct UndoStep {
  std::u16string program;  // a full path: drive letter or \\server\share
  std::u16string params;
};

// The step's line, or false with the reason: a program that is not a full
// path (it would be looked up in the search order) or a text with a control
// character (a tab or line break would change what the line says).
bool UndoStepLine(const UndoStep& step, std::u16string* line, std::string* why);

// The steps of the file's text in the order written; a last line without
// CR LF (a write cut short by a kill) is left out, as is any line that does
// not read as a step (it is counted in *skipped).
std::vector<UndoStep> ParseUndoSteps(const std::u16string& text, size_t* skipped);

}  // namespace zin
