/*
 * Asks the user's consent and feedback for an uninstall through plain message boxes and one form,
 * then reports the result. The form has no resource behind it: its template is laid out in a byte
 * buffer, and the dialog procedure fills a Feedback that lives on the stack of the function
 * showing it. Answers reach the caller through out parameters, which are written only when the
 * function returns true.
 */
#include "uninstdialogs.h"

#include <windows.h>

#include <vector>

#include "boxfont.h"
#include "unattended.h"

namespace {

constexpr int kReasonFirst = 101;
// The position is the answer: the number reported is the index plus one, so reordering the texts
// changes what a reported number means. kReasonCount must match the entries, and the check boxes
// take the ids 101 to 104.
const wchar_t* const kReasons[] = {L"不好用", L"有更好的替代软件", L"占用资源太多", L"其他原因"};
constexpr int kReasonCount = 4;
constexpr int kSuggestion = 201;
constexpr int kContact = 202;

// Builds a dialog template in memory (DLGTEMPLATE followed by DLGITEMTEMPLATEs).
class DialogTemplate {
 public:
  // The item count follows the Item calls.
  DialogTemplate(const wchar_t* title, const wchar_t* face, short cx, short cy) {
    Align(4);
    DLGTEMPLATE t = {};
    t.style = DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.cx = cx;
    t.cy = cy;
    Append(&t, sizeof t);
    Word(0);  // no menu
    Word(0);  // default class
    Text(title);
    // DS_SETFONT makes the size and the face name part of the template; without that style these
    // fields must not be here.
    Word(9);  // font size
    Text(face);
  }
  void Item(WORD cls, const wchar_t* text, WORD id, DWORD style, short x, short y, short cx, short cy) {
    // Each item must start on a DWORD boundary, and the texts before it can end on any even
    // offset: 50 bytes are padded to 52.
    Align(4);
    DLGITEMTEMPLATE it = {};
    it.style = style | WS_CHILD | WS_VISIBLE;
    it.x = x; it.y = y; it.cx = cx; it.cy = cy;
    it.id = id;
    Append(&it, sizeof it);
    Word(0xFFFF);
    Word(cls);
    Text(text);
    Word(0);  // no creation data
    // The header is found again through data() because the appends may have moved the buffer. For
    // the same reason get() is to be called after the last Item.
    ++reinterpret_cast<DLGTEMPLATE*>(buf_.data())->cdit;
  }
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(buf_.data()); }

 private:
  void Append(const void* p, size_t n) {
    const BYTE* b = static_cast<const BYTE*>(p);
    buf_.insert(buf_.end(), b, b + n);
  }
  void Word(WORD w) { Append(&w, sizeof w); }
  void Text(const wchar_t* s) { Append(s, (wcslen(s) + 1) * sizeof(wchar_t)); }
  void Align(size_t a) { while (buf_.size() % a) buf_.push_back(0); }
  std::vector<BYTE> buf_;
};

constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082;

std::wstring ItemText(HWND dlg, int id) {
  HWND h = GetDlgItem(dlg, id);
  int n = GetWindowTextLengthW(h);
  // One character more than the text, for the terminator GetWindowTextW writes; the resize below
  // drops it again.
  std::wstring s(n + 1, L'\0');
  GetWindowTextW(h, &s[0], n + 1);
  s.resize(n);
  return s;
}

INT_PTR CALLBACK FeedbackProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dlg, DWLP_USER, l);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(w) == IDOK) {
        Feedback* f = reinterpret_cast<Feedback*>(GetWindowLongPtrW(dlg, DWLP_USER));
        for (int i = 0; i < kReasonCount; ++i) {
          if (IsDlgButtonChecked(dlg, kReasonFirst + i) == BST_CHECKED) {
            if (!f->reasons.empty()) f->reasons += L",";
            // Boxes 1 and 3 checked give "1,3"; none checked leaves the string empty.
            f->reasons += std::to_wstring(i + 1);
          }
        }
        f->suggestion = ItemText(dlg, kSuggestion);
        f->contact = ItemText(dlg, kContact);
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      // Esc and the caption's close button arrive as IDCANCEL too, so they count as skipping.
      if (LOWORD(w) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

bool AskUninstall(const std::wstring& product, UninstallChoices* choices) {
  std::wstring q = L"确定要卸载 " + product + L" 吗？";
  if (zin::ShowMessageBox(nullptr, q, L"卸载", MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) != IDYES)
    return false;
  std::wstring d = L"是否同时删除 " + product + L" 的用户数据（设置和缓存）？";
  // No is the default button here, so pressing Enter keeps the user data.
  choices->clear_user_data =
      zin::ShowMessageBox(nullptr, d, L"卸载", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
  return true;
}

bool AskFeedback(const std::wstring& product, Feedback* feedback) {
  std::wstring title = product + L" - 卸载反馈";
  // The face of the form: one that has the glyphs of all its texts.
  std::wstring all = title + L"请告诉我们您卸载的原因（可选）：您的建议：联系方式（可选）：发送跳过";
  for (const wchar_t* r : kReasons) all += r;
  std::wstring face = L"Microsoft YaHei";
  if (!zin::GdiFamilyCovers(face, all)) {
    face = zin::BoxFontFamily(all);
    if (face.empty()) face = L"MS Shell Dlg";
  }
  DialogTemplate t(title.c_str(), face.c_str(), 240, 196);
  t.Item(kStatic, L"请告诉我们您卸载的原因（可选）：", 0xFFFF, SS_LEFT, 8, 8, 224, 10);
  // The rows start at 22, 35, 48 and 61; the last ends at 72, just above the label at 78. A fifth
  // reason would overlap it.
  for (int i = 0; i < kReasonCount; ++i)
    t.Item(kButton, kReasons[i], static_cast<WORD>(kReasonFirst + i), BS_AUTOCHECKBOX | WS_TABSTOP,
           12, static_cast<short>(22 + i * 13), 210, 11);
  t.Item(kStatic, L"您的建议：", 0xFFFF, SS_LEFT, 8, 78, 224, 10);
  // ES_WANTRETURN lets Enter start a new line here instead of pressing the default button.
  t.Item(kEdit, L"", kSuggestion, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_BORDER | WS_TABSTOP | WS_VSCROLL,
         8, 90, 224, 44);
  t.Item(kStatic, L"联系方式（可选）：", 0xFFFF, SS_LEFT, 8, 140, 224, 10);
  t.Item(kEdit, L"", kContact, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 152, 224, 13);
  t.Item(kButton, L"发送", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 118, 174, 54, 15);
  t.Item(kButton, L"跳过", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 178, 174, 54, 15);
  Feedback f;
  INT_PTR r = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.get(), nullptr, FeedbackProc,
                                      reinterpret_cast<LPARAM>(&f));
  // Covers a skipped form and also one that could not be created, which returns -1.
  if (r != IDOK) return false;
  // A form sent with nothing filled in counts as no feedback.
  if (f.reasons.empty() && f.suggestion.empty() && f.contact.empty()) return false;
  *feedback = f;
  return true;
}

void ShowDone(const std::wstring& product, bool removed, const std::wstring& kept_folder) {
  std::wstring text = removed ? product + L" 已成功从您的电脑中卸载。"
                              : product + L" 未能完全卸载，请重启电脑后再试。";
  // Independent of the result: the note about kept files follows either text.
  if (!kept_folder.empty())
    text += L"\r\n\r\n文件夹 " + kept_folder + L" 中有不是本产品安装的文件，已保留该文件夹及这些文件。";
  zin::ShowMessageBox(nullptr, text, L"卸载", MB_OK | (removed ? MB_ICONINFORMATION : MB_ICONWARNING));
}
