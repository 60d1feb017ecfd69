// The install's undo steps on disk (<install folder>\Uninst.tx\undo) and
// their run on rollback.
#pragma once
#include <string>

namespace zin {

// Appends a step, written through to disk before it returns (the step must
// survive a kill of the installer right after). False with the reason.
bool AddUndoStep(const std::wstring& install_folder, const std::wstring& program, const std::wstring& params,
                 std::string* why);

// Runs the folder's steps newest first, each waited for (at most two
// minutes), each logged, then removes the step file. Returns the number run.
// Call before the install's own files are put back or removed: a step runs a
// program of the install ("ZelvoService.exe --uninstall").
int RunUndoSteps(const std::wstring& install_folder);

// The install completed: its steps are not needed any more (the step file
// goes, and Uninst.tx with it when nothing else is in it).
void DropUndoSteps(const std::wstring& install_folder);

}  // namespace zin
