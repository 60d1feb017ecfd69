// Names and texts the installer shares with callers, scripts, skins and tests.
// They are fixed as spelled here, misspellings included: never correct them.
#pragma once
#include <windows.h>

#include "exitcodes.h"

// Command-line options (launchers and the silent-install callers pass these).
constexpr char16_t kListenOption[] = u"InstallListenWnd";
constexpr char16_t kSilentOption[] = u"InstallSlience";
constexpr char16_t kUnattendedOption[] = u"InstallUnattended";

// Messages: the listener's "installation done" and the worker's own.
constexpr UINT WM_LISTENER_INSTALL_DONE = 3014;
constexpr UINT WM_INSTALL_WORKER_DONE = 11032;

// Exit codes of runs that installed nothing: the window could not be made
// (the same code as a layout the toolkit cannot build); the installer's own
// file is damaged.
constexpr int kExitNoWindow = 1;
constexpr int kExitDamaged = zin::kExitFailed;

// The box of an installer whose own file is damaged (a run with a silent or
// unattended option logs the reason instead).
constexpr wchar_t kDamagedText[] = L"安装程序已损坏，无法安装。请重新下载安装程序。";  // installer.damaged.text
constexpr wchar_t kDamagedCaption[] = L"错误";
// The box of a run without administrator rights (a quiet run logs it instead).
constexpr wchar_t kNeedAdminText[] = L"安装需要管理员权限。请以管理员身份重新运行安装程序。";  // installer.need_admin.text

// Resources packaging writes into the installer.
constexpr wchar_t kLuaResourceType[] = L"LUA";
constexpr wchar_t kGlobalVarChunk[] = L"GLOBAL_VAR.LUAC";
constexpr wchar_t kInstallChunk[] = L"INSTSCRIPT.LUAC";
constexpr wchar_t kPayloadResourceType[] = L"_7Z";
constexpr wchar_t kPayloadResource[] = L"APP.7Z";
constexpr wchar_t kSkinResourceType[] = L"ZIP";
constexpr WORD kSkinResourceId = 249;
// RT_RCDATA texts (UTF-16, no terminator) built into each installer: the product's registry key
// path and the statistics dispatch host handed to the statistics module.
constexpr wchar_t kProductKeyResource[] = L"PRODUCTKEY";
constexpr wchar_t kStatHostResource[] = L"STATHOST";

// The window class other installers and the tests look for, and the skin's layout.
constexpr wchar_t kWindowClass[] = L"CDlgInstall";
constexpr wchar_t kSkinLayout[] = L"Layout/Layout.xml";

// The log in the temporary folder, and the single-instance mutex (the
// application id is appended unless the scripts name their own).
constexpr wchar_t kLogFileName[] = L"Install.log";
constexpr wchar_t kDefaultMutexName[] = L"Global\\{A043B702-166A-4FB8-9733-E2BC4713F36F}";

// Texts users see, as the default language (zh-CN) has them: the language
// tables carry them by these keys; a program without tables shows these.
constexpr wchar_t kWindowTitleText[] = L"{product}安装";                         // window.title
constexpr wchar_t kQuitText[] = L"您确定要退出安装程序？";                        // box.quit.text
constexpr wchar_t kQuitTitle[] = L"提醒";                                         // box.quit.title
constexpr wchar_t kPathInvalidText[] = L"安装路径非法，请重新修改！";             // box.path_invalid.text
constexpr wchar_t kBackupInvalidText[] = L"备份路径非法，请重新修改！";           // box.backup_invalid.text
constexpr wchar_t kErrorTitle[] = L"错误";                                        // box.error.title
constexpr wchar_t kNoticeTitle[] = L"提示";                                       // box.notice.title
constexpr wchar_t kFreeSpaceText[] =                                              // free_space.text
    L"磁盘剩余可用空间不足,安装程序需要{mb}MB的空间来完成安装！";
constexpr wchar_t kProgressText[] = L"安装中...  ({percent}\xFF05)";             // progress.label

// Record texts the tests match.
constexpr wchar_t kRecGlobalVarFailed[] = L"DoResLua failed, GLOBAL_VAR.LUAC";
constexpr wchar_t kRecInstallChunkFailed[] = L"DoResLua failed, INSTSCRIPT.LUAC";
constexpr wchar_t kRecSilentSet[] = L"global_ss_install==true ~!\r\n";
constexpr wchar_t kRecSilentStart[] = L"start ss install!";

// Script event functions.
constexpr char kEventBeforeInit[] = "ZINSE_BeforeInit";
constexpr char kEventBeforeInstall[] = "ZINSE_BeforeInstall";
constexpr char kEventOnInstall[] = "ZINSE_OnInstall";
constexpr char kEventBeforeComplete[] = "ZINSE_BeforeComplete";
constexpr char kEventAfterComplete[] = "ZINSE_AfterComplete";

// Script globals the installer reads or sets (configuration scripts set them).
constexpr char kGlobalAppId[] = "global_app_id";
constexpr char kGlobalProductName[] = "global_product_name";
constexpr char kGlobalInstallPath[] = "global_install_path";
constexpr char kGlobalRegSubKey[] = "global_reg_sub_key";
constexpr char kGlobalInstallPathOld[] = "InstallPath";
constexpr char kGlobalInstallFolderMade[] = "global_install_folder_made";
constexpr char kGlobalInstallBasePath[] = "global_install_basepath";
constexpr char kGlobalMutexGuid[] = "global_install_mutex_guid";
constexpr char kGlobalNeedDiskSpace[] = "global_need_disk_space";
constexpr char kGlobalEnableSilent[] = "global_enable_ss_install";
constexpr char kGlobalSilent[] = "global_ss_install";
constexpr char kGlobalStartupCheckVisible[] = "global_startup_check_visable";
constexpr char kGlobalStartupCheck[] = "global_startup_check";
constexpr char kGlobalLicenceUrl[] = "global_licence_url";
constexpr char kGlobalBackupPath[] = "BackUpPath";
constexpr char kGlobalProgressElapse[] = "global_install_progress_elapse";
constexpr char kGlobalProgressPos[] = "global_install_progress_pos";
constexpr char kGlobalShowCompleteWindow[] = "global_show_completewindow";
constexpr char kGlobalMainAppName[] = "global_main_app_name";
constexpr char kGlobalStartParameter[] = "global_start_parameter";
constexpr char kGlobalStartViaExplorer[] = "global_startuseexplorer_level";
