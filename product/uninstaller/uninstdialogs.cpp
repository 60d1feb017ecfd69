#include "uninstdialogs.h"

#include <windows.h>

#include <vector>

#include "boxfont.h"
#include "uitexts.h"
#include "unattended.h"

namespace {

constexpr int kReasonFirst = 101;
// The reasons' keys and, for a program without tables, their default texts.
const char* const kReasonKeys[] = {"uninstall.feedback.reason1", "uninstall.feedback.reason2",
                                   "uninstall.feedback.reason3", "uninstall.feedback.reason4"};
const wchar_t* const kReasons[] = {L"不好用", L"有更好的替代软件", L"占用资源太多", L"其他原因"};
constexpr int kReasonCount = 4;

std::wstring Text(const char* key, const wchar_t* fallback, const std::wstring& product = {}) {
  return zin::UiText(key, fallback, {{"product", product}});
}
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
    Word(9);  // font size
    Text(face);
  }
  void Item(WORD cls, const wchar_t* text, WORD id, DWORD style, short x, short y, short cx, short cy) {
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
            f->reasons += std::to_wstring(i + 1);
          }
        }
        f->suggestion = ItemText(dlg, kSuggestion);
        f->contact = ItemText(dlg, kContact);
        EndDialog(dlg, IDOK);
        return TRUE;
      }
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
  std::wstring title = Text("uninstall.title", L"卸载");
  std::wstring q = Text("uninstall.confirm.text", L"确定要卸载 {product} 吗？", product);
  if (zin::ShowMessageBox(nullptr, q, title, MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) != IDYES)
    return false;
  std::wstring d = Text("uninstall.clear_data.text", L"是否同时删除 {product} 的用户数据（设置和缓存）？", product);
  choices->clear_user_data =
      zin::ShowMessageBox(nullptr, d, title, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
  return true;
}

bool AskFeedback(const std::wstring& product, Feedback* feedback) {
  std::wstring title = Text("uninstall.feedback.title", L"{product} - 卸载反馈", product);
  const std::wstring prompt = Text("uninstall.feedback.prompt", L"请告诉我们您卸载的原因（可选）：");
  const std::wstring suggestion = Text("uninstall.feedback.suggestion", L"您的建议：");
  const std::wstring contact = Text("uninstall.feedback.contact", L"联系方式（可选）：");
  const std::wstring send = Text("uninstall.feedback.send", L"发送"), skip = Text("uninstall.feedback.skip", L"跳过");
  std::wstring reasons[kReasonCount];
  for (int i = 0; i < kReasonCount; ++i) reasons[i] = Text(kReasonKeys[i], kReasons[i]);
  // The face of the form: one that has the glyphs of all its texts.
  std::wstring all = title + prompt + suggestion + contact + send + skip;
  for (const std::wstring& r : reasons) all += r;
  std::wstring face = L"Microsoft YaHei";
  if (!zin::GdiFamilyCovers(face, all)) {
    face = zin::BoxFontFamily(all);
    if (face.empty()) face = L"MS Shell Dlg";
  }
  DialogTemplate t(title.c_str(), face.c_str(), 240, 196);
  t.Item(kStatic, prompt.c_str(), 0xFFFF, SS_LEFT, 8, 8, 224, 10);
  for (int i = 0; i < kReasonCount; ++i)
    t.Item(kButton, reasons[i].c_str(), static_cast<WORD>(kReasonFirst + i),
           BS_AUTOCHECKBOX | WS_TABSTOP, 12, static_cast<short>(22 + i * 13), 210, 11);
  t.Item(kStatic, suggestion.c_str(), 0xFFFF, SS_LEFT, 8, 78, 224, 10);
  t.Item(kEdit, L"", kSuggestion, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_BORDER | WS_TABSTOP | WS_VSCROLL,
         8, 90, 224, 44);
  t.Item(kStatic, contact.c_str(), 0xFFFF, SS_LEFT, 8, 140, 224, 10);
  t.Item(kEdit, L"", kContact, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 152, 224, 13);
  t.Item(kButton, send.c_str(), IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 118, 174, 54, 15);
  t.Item(kButton, skip.c_str(), IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 178, 174, 54, 15);
  Feedback f;
  INT_PTR r = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.get(), nullptr, FeedbackProc,
                                      reinterpret_cast<LPARAM>(&f));
  if (r != IDOK) return false;
  if (f.reasons.empty() && f.suggestion.empty() && f.contact.empty()) return false;
  *feedback = f;
  return true;
}

void ShowDone(const std::wstring& product, bool removed, const std::wstring& kept_folder) {
  std::wstring text = removed ? Text("uninstall.done.text", L"{product} 已成功从您的电脑中卸载。", product)
                              : Text("uninstall.failed.text", L"{product} 未能完全卸载，请重启电脑后再试。", product);
  if (!kept_folder.empty())
    text += L"\r\n\r\n" + zin::UiText("uninstall.kept_folder.text",
                                      L"文件夹 {path} 中有不是本产品安装的文件，已保留该文件夹及这些文件。",
                                      {{"path", kept_folder}});
  zin::ShowMessageBox(nullptr, text, Text("uninstall.title", L"卸载"),
                      MB_OK | (removed ? MB_ICONINFORMATION : MB_ICONWARNING));
}
