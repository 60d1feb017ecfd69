// The switches deployment tools pass: "/S" (silent and unattended), "/D=path"
// (the install folder, the raw rest of the line), "/LOG=file" (a copy of the
// log) and "/?" (the list of switches).
#pragma once
#include <string>

#include "portable/commandline.h"

constexpr char16_t kQuietOption[] = u"S";
constexpr char16_t kFolderOption[] = u"D=";
constexpr char16_t kLogOption[] = u"LOG=";
constexpr char16_t kHelpOption[] = u"?";

// "/S", or "/InstallUnattended" with the value true (any case).
bool WantsUnattended(const zin::CommandLineMap& m);
// Silent by the command line: "/InstallSlience true" (any case) or an unattended run.
bool WantsSilent(const zin::CommandLineMap& m);

// Writes text to the console the installer was started from (its standard
// output, or the parent's console); false when there is none.
bool WriteToConsole(const std::wstring& text, bool error_stream);

// "/?": the list of switches, on the console or in a box, in the run's language.
void ShowSwitches();

// "/LOG=file": the log's lines also go to that file. False, after the log
// line that says why, when it cannot be opened: *failure then holds what
// ReportLogCopyFailure tells the user (once the run's language is chosen).
struct LogCopyFailure {
  std::wstring file, reason;
};
bool OpenLogCopy(const zin::CommandLineMap& m, LogCopyFailure* failure);
// The message of a log file that cannot be opened: on the console, or in a
// box (in an unattended run the log has it).
void ReportLogCopyFailure(const LogCopyFailure& failure);

// "/D=path" given: the folder in *folder.
bool FolderFromCommandLine(const zin::CommandLineMap& m, std::wstring* folder);
