// The journal of an install transaction: every change an install makes in
// its folder and in the registry, written ahead of the change, so that a
// failed or killed run can be rolled back (or its commit finished) by the
// next run. Portable: data in, data out.
//
// File "Uninst.tx\journal" in the install folder; the files an install
// replaces wait in "Uninst.tx" until the commit. UTF-8 text, one step a
// line, each ended by CR LF; record fields as in installrecord.h:
//
//   ZINSTALL-JOURNAL 1
//   I <state>                 the install folder: "n" created by this run
//   P <levels>                folders above it created by this run
//   N <D or F record fields>  about to create it; nothing was there
//   R <k> <F record fields>   about to replace it: the new file is written
//                             as "~zin<k>.tmp" in the same folder, the old
//                             one moved to "Uninst.tx\<k>", then the new
//                             one renamed into place
//   X <k> <F record fields>   about to remove it (the scripts' delete): the
//                             file is moved to "Uninst.tx\<k>" instead
//   K <D or F record fields>  there already and left as it is (recorded only)
//   G <view> <root> <key> <name> <old>
//                             a registry value about to be set or deleted:
//                             view "32", "64" or "-", root HKLM, HKCU, HKCR
//                             or HKU, key and name as hex of their UTF-8,
//                             old "-" when there was none, else
//                             <type>:<hex of the data>
//   Y <view> <root> <key>     a registry key about to be created
//   U <kind> <arg>...         an undo step of the scripts, arguments as hex
//                             of their UTF-8 (run on rollback, last first)
//   C                         the commit: everything new is in place
//
// Without C the transaction rolls back: steps undone from the last to the
// first. With C the commit is finished: old files the new record does not
// name are removed (unless changed since), the record replaced, the moved
// files and the journal deleted. A last line without CR LF is the tail of a
// killed write: its change was never started, and it is left out.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "installrecord.h"

namespace zin {
namespace installjournal {

constexpr const char16_t kTxFolderName[] = u"Uninst.tx";
constexpr const char16_t kJournalName[] = u"journal";
constexpr const char kHeader[] = "ZINSTALL-JOURNAL 1";

struct RegistryValue {
  std::u16string view;  // u"32", u"64" or u"-"
  std::u16string root;  // u"HKLM", u"HKCU", u"HKCR", u"HKU"
  std::u16string key;
  std::u16string name;
  bool existed = false;
  uint32_t type = 0;
  std::string data;  // the old bytes as stored
};

enum class StepKind { kFolder, kParents, kNew, kReplace, kRemove, kKeep, kValue, kKey, kUndo, kCommit };

struct Step {
  StepKind kind = StepKind::kCommit;
  bool folder_existed = true;    // kFolder
  unsigned levels = 0;           // kParents
  uint32_t aside = 0;            // kReplace, kRemove
  installrec::Entry entry;       // kNew, kReplace, kRemove, kKeep
  RegistryValue value;           // kValue, kKey (key only)
  std::u16string undo_kind;      // kUndo
  std::vector<std::u16string> undo_args;
};

std::string HeaderLine();
std::string FolderLine(bool existed);
std::string ParentsLine(unsigned levels);
// Empty when the entry's path is not a safe relative path.
std::string NewLine(const installrec::Entry& e);
std::string ReplaceLine(uint32_t aside, const installrec::Entry& e);
std::string RemoveLine(uint32_t aside, const installrec::Entry& e);
std::string KeepLine(const installrec::Entry& e);
std::string ValueLine(const RegistryValue& v);
std::string KeyLine(const RegistryValue& v);
// Empty when kind is empty or holds a space or a control character.
std::string UndoLine(const std::u16string& kind, const std::vector<std::u16string>& args);
std::string CommitLine();

// The temporary name of a replacing file and the moved-aside name of the
// file it replaces, both from the step's number; in the transaction's
// folder, the name the replacing file is written under before it takes the
// replaced one's place.
std::u16string TempName(uint32_t aside);
std::u16string AsideName(uint32_t aside);
std::u16string SwapName(uint32_t aside);

struct Parsed {
  bool ok = false;
  bool committed = false;
  std::vector<Step> steps;  // in journal order, C left out
  size_t bad_line = 0;
  std::string error;
};
Parsed ParseJournal(std::string_view text);

// The install record the transaction leaves: its I and P lines and, in
// journal order, one entry per path (N, R and K steps; the last step of a
// path wins, and an X step takes the path out). Text, ready to be written.
std::string NewRecord(const Parsed& journal);

// What the commit removes of the installed version: the files of old that
// now does not name, and the folders old recorded as created (state "n")
// that now does not name, deepest first after the files. Paths compared as
// the platform does (case-insensitively, "/" as "\").
std::vector<installrec::Entry> Dropped(const std::vector<installrec::Entry>& old,
                                       const std::vector<installrec::Entry>& now);

}  // namespace installjournal
}  // namespace zin
