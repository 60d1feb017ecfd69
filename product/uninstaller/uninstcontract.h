// Names the uninstaller shares with the uninstall entry, the install scripts'
// data files and the uninstall script. Fixed as spelled here, misspellings
// included: never correct them.
#pragma once

// Command-line switches (the uninstall entry passes /S for a quiet run; the
// original passes /zininstalldir to its private copy).
constexpr wchar_t kSilentSwitch[] = L"/S";
constexpr wchar_t kSilentSwitchLower[] = L"/s";
constexpr wchar_t kInstallDirSwitch[] = L"/zininstalldir";

// Files in the install folder: the uninstaller itself and its data files
// (configuration, then the uninstall chunk).
constexpr wchar_t kUninstallerName[] = L"Uninstall.exe";
constexpr wchar_t kConfigData[] = L"Uninst.dar0";
constexpr wchar_t kUninstallData[] = L"Uninst.dar1";
constexpr char kConfigChunk[] = "Uninst.dar0";
constexpr char kUninstallChunk[] = "Uninst.dar1";

// Script event functions.
constexpr char kEventBeforeInit[] = "ZINSE_BeforeInit";
constexpr char kEventOnUninstall[] = "ZINSE_OnUninstall";
constexpr char kEventFeedBack[] = "ZINSE_FeedBack";
constexpr char kEventAfterUninstall[] = "ZINSE_AfterUnintall";

// Script globals read from the configuration or set for the uninstall script.
constexpr char kGlobalProductName[] = "global_product_name";
constexpr char kGlobalUninstSubKey[] = "global_uninst_sub_key";
constexpr char kGlobalRegSubKey[] = "global_reg_sub_key";
constexpr char kGlobalFeedbackUrl[] = "global_Uninstall_ReasonURL";
constexpr char kGlobalUninstallPath[] = "_Uninstall_Path";
constexpr char kGlobalKeepUserSetting[] = "ChkUserSetting";
constexpr char kGlobalClearUserData[] = "ClearUserData";
constexpr char kGlobalReasons[] = "ReasonID";
constexpr char kGlobalSuggestion[] = "tbSuggest";
constexpr char kGlobalContact[] = "tbContact";

// Set by an uninstall that went by the install record: what stays in the
// install folder on purpose (one path a line), and how many folder levels,
// the install folder first, the install made (removed at reboot when empty).
constexpr char kGlobalByRecord[] = "UninstallByRecordRun";
constexpr char kGlobalKept[] = "UninstallKept";
constexpr char kGlobalFolderLevels[] = "UninstallFolderLevels";
