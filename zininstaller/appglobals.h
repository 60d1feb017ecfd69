// Process-wide state owned by the entry point.
#pragma once
#include <windows.h>

#include <string>

#include "contract.h"
#include "portable/commandline.h"

// Handle value of the window told when installation has finished (0: none).
extern UINT32 g_listen_wnd;
// The plain log path: temporary folder + "Install.log".
extern std::wstring g_log_path;
// Application id after the mutex rule (0 when the scripts named the mutex).
extern int g_app_id;
extern zin::CommandLineMap g_command_line;

// The installation has completed (AfterComplete is reached): an unattended
// run now ends with 0.
void MarkRunCompleted();

// The windowed run; returns when the installer window has closed. False when
// the window could not be created (nothing was installed).
bool RunWindowed();
