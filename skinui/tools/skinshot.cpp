// skinshot PACKAGE PAGE SCALE OUT.png [options]
// Builds the layout of a skin package, selects a page of TabMain, lays it
// out at a scale in percent and writes the painted window bitmap as PNG,
// through the same paint pass as the window.
//   PAGE: 0, 1, 2 or the page's control name
//   --layout NAME       layout entry (default Layout/Layout.xml)
//   --disable NAME      SetEnabled(false) on a control
//   --select NAME=0|1   COptionUI::Selected without notification
//   --progress NAME=V   CProgressUI::SetValue
//   --text NAME=TEXT    SetText
//   --hot NAME          paint the control in its hot state
//   --focus NAME        give the control the focus
//   --blank-texts       SetText("") on every control (a render without any text)
//   --rects OUT.tsv     after the paint, one line per control of the accessibility
//                       list, as the window tests read it: name, text, role, state
//                       (hex), value, x,y,w,h
//   --image NAME        instead of a page: OUT.png is the picture the toolkit makes
//                       of an image name at the scale (an SVG rendered at its
//                       factor); PAGE is ignored
//   --lang BUNDLE TAG   the skin's "%{key}" texts from table TAG of a compiled
//                       language bundle (as the installer carries it), and the
//                       pictures of language TAG where the package has them
//                       (give it before --image)
//   --value NAME=TEXT   a value for the texts' "{NAME}" placeholders (product)
//   --fit OUT.tsv       after the paint, one line per control with a text: name ("-": none),
//                       text, the text's extent in its font (w,h) and the room its
//                       rectangle leaves inside the text padding (w,h)
//   --bench             print build, paint and hover-repaint times
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <map>

#include "gdip.h"
#include "portable/imagestring.h"
#include "portable/langtable.h"
#include "strconv.h"
#include "uilib.h"
#include "uiutil.h"
#include "winhandles.h"

using namespace skinui;

namespace {

double Now() {
  LARGE_INTEGER f, t;
  ::QueryPerformanceFrequency(&f);
  ::QueryPerformanceCounter(&t);
  return double(t.QuadPart) * 1000.0 / double(f.QuadPart);
}

bool ReadAll(const wchar_t* path, std::vector<uint8_t>* out) {
  zin::UniqueFile f(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f) return false;
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(f.get(), &size) || size.QuadPart > (256 << 20)) return false;
  out->resize(size_t(size.QuadPart));
  DWORD read = 0;
  return out->empty() || (::ReadFile(f.get(), out->data(), DWORD(out->size()), &read, nullptr) && read == out->size());
}

void Fail(const char* what) {
  std::fprintf(stderr, "skinshot: %s\n", what);
  std::exit(2);
}

bool SplitArg(const std::wstring& s, std::wstring* name, std::wstring* value) {
  size_t eq = s.find(L'=');
  if (eq == std::wstring::npos) return false;
  *name = s.substr(0, eq);
  *value = s.substr(eq + 1);
  return true;
}

// The skin's table texts, as the installer window resolves them.
class TableTexts : public IQueryControlText {
 public:
  const zin::TextTable* table = nullptr;
  std::map<std::string, std::string> values;
  LPCWSTR QueryControlText(LPCWSTR text, LPCWSTR) override {
    std::string key;
    std::map<std::string, std::string> given;
    if (!table || !zin::ParseTextReference(zin::WideToUtf8(text), &key, &given)) return nullptr;
    for (const auto& v : values) given.emplace(v.first, v.second);
    auto hit = table->find(key);
    held_.push_back(zin::Utf8ToWide(zin::FillText(hit == table->end() ? key : hit->second, given)));
    return held_.back().c_str();
  }

 private:
  std::vector<std::wstring> held_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: skinshot PACKAGE PAGE SCALE OUT.png [options]\n");
    return 2;
  }
  std::vector<uint8_t> zip;
  if (!ReadAll(argv[1], &zip)) Fail("cannot read the package");
  int scale = _wtoi(argv[3]);
  if (scale < 50 || scale > 400) Fail("scale out of range");
  std::wstring layout = L"Layout/Layout.xml";
  bool bench = false;
  const wchar_t* rects = nullptr;
  const wchar_t* fit = nullptr;
  zin::TextBundle bundle;
  TableTexts texts;
  for (int i = 5; i < argc; ++i) {
    if (wcscmp(argv[i], L"--layout") == 0 && i + 1 < argc) layout = argv[++i];
    if (wcscmp(argv[i], L"--bench") == 0) bench = true;
    if (wcscmp(argv[i], L"--rects") == 0 && i + 1 < argc) rects = argv[++i];
    if (wcscmp(argv[i], L"--fit") == 0 && i + 1 < argc) fit = argv[++i];
    if (wcscmp(argv[i], L"--value") == 0 && i + 1 < argc) {
      std::wstring name, value;
      if (!SplitArg(argv[++i], &name, &value)) Fail("--value wants NAME=TEXT");
      texts.values[zin::WideToUtf8(name)] = zin::WideToUtf8(value);
    }
    if (wcscmp(argv[i], L"--lang") == 0 && i + 2 < argc) {
      std::vector<uint8_t> data;
      std::string error;
      if (!ReadAll(argv[i + 1], &data)) Fail("cannot read the language bundle");
      if (!zin::ReadBundle(std::string(data.begin(), data.end()), &bundle, &error)) Fail(error.c_str());
      auto t = bundle.tables.find(zin::WideToUtf8(argv[i + 2]));
      if (t == bundle.tables.end()) Fail("the bundle has no such language");
      texts.table = &t->second;
      CPaintManagerUI::SetImageLanguage(argv[i + 2]);
      i += 2;
    }
    if (wcscmp(argv[i], L"--image") == 0 && i + 1 < argc) {
      if (!CPaintManagerUI::SetResourceZip(zip.data(), unsigned(zip.size()), L"")) Fail("not a usable ZIP package");
      CPaintManagerUI pm;
      pm.InitOffscreen();
      pm.SetDPI(MulDiv(scale, 96, 100));
      if (pm.GetScale() != scale) Fail("scale is not a whole DPI");
      // The name the toolkit's image rule gives at this scale (an SVG: name@scale.svg).
      ImageChoice c = ChooseImage(ParseImageString(U16(argv[i + 1])), scale, [](const std::u16string& n) {
        return CPaintManagerUI::ResourceExists(W(n));
      }, U16(CPaintManagerUI::GetImageLanguage()));
      const TImageInfo* info = pm.GetImage(W(c.name));
      if (!info || !info->ok) Fail("image cannot be made");
      if (!SavePng(info->pic, argv[4])) Fail("cannot write the PNG");
      std::printf("%dx%d\n", info->pic.width, info->pic.height);
      CPaintManagerUI::Term();
      return 0;
    }
  }

  double t0 = Now();
  if (!CPaintManagerUI::SetResourceZip(zip.data(), unsigned(zip.size()), L"")) Fail("not a usable ZIP package");
  CPaintManagerUI pm;
  pm.InitOffscreen();
  CDialogBuilder builder;
  CControlUI* root = builder.Create(layout, nullptr, &pm, &texts);
  if (!root) {
    std::fprintf(stderr, "skinshot: layout cannot be built: %s\n", zin::WideToUtf8(builder.GetError()).c_str());
    return 1;
  }
  pm.AttachDialog(root);
  pm.SetDPI(MulDiv(scale, 96, 100));
  if (pm.GetScale() != scale) Fail("scale is not a whole DPI");

  auto find = [&](const std::wstring& n) {
    CControlUI* c = pm.FindControl(n);
    if (!c) {
      std::fprintf(stderr, "skinshot: no control %s\n", zin::WideToUtf8(n).c_str());
      std::exit(2);
    }
    return c;
  };
  // Page.
  auto* tab = static_cast<CTabLayoutUI*>(pm.FindControl(L"TabMain"));
  std::wstring page = argv[2];
  if (tab && tab->IsClass(L"TabLayoutUI")) {
    if (page.size() == 1 && page[0] >= L'0' && page[0] <= L'9') tab->SelectItem(_wtoi(page.c_str()), false);
    else tab->SelectItem(find(page), false);
  }
  for (int i = 5; i < argc; ++i) {
    std::wstring opt = argv[i], name, value;
    std::wstring arg = i + 1 < argc ? argv[i + 1] : L"";
    if (opt == L"--disable") find(arg)->SetEnabled(false), ++i;
    else if (opt == L"--select" && SplitArg(arg, &name, &value)) {
      CControlUI* c = find(name);
      if (c->IsClass(L"OptionUI")) static_cast<COptionUI*>(c)->Selected(value == L"1", false);
      ++i;
    } else if (opt == L"--progress" && SplitArg(arg, &name, &value)) {
      CControlUI* c = find(name);
      if (c->IsClass(L"ProgressUI")) static_cast<CProgressUI*>(c)->SetValue(_wtoi(value.c_str()));
      ++i;
    } else if (opt == L"--text" && SplitArg(arg, &name, &value)) {
      find(name)->SetText(value);
      ++i;
    } else if (opt == L"--hot") {
      TEventUI e;
      e.Type = UIEVENT_MOUSEENTER;
      CControlUI* c = find(arg);
      e.pSender = c;
      c->DoEvent(e);
      ++i;
    } else if (opt == L"--focus") {
      pm.SetFocus(find(arg));
      ++i;
    } else if (opt == L"--blank-texts") {
      std::function<void(CControlUI*)> blank = [](CControlUI* c) { c->SetText(L""); };
      root->ForEach(blank);
    } else if (opt == L"--layout" || opt == L"--rects" || opt == L"--fit" || opt == L"--value") {
      ++i;
    } else if (opt == L"--lang") {
      i += 2;
    }
  }
  double t1 = Now();
  pm.Paint(true);
  double t2 = Now();
  const PixelView& v = pm.GetCanvas();
  Picture pic;
  pic.width = v.width;
  pic.height = v.height;
  pic.px.assign(v.px, v.px + size_t(v.width) * v.height);
  if (!SavePng(pic, argv[4])) Fail("cannot write the PNG");
  std::printf("%dx%d\n", v.width, v.height);
  if (rects) {
    FILE* out = _wfopen(rects, L"wb");
    if (!out) Fail("cannot write the control list");
    for (CControlUI* c : pm.AccessibleControls()) {
      const RECT& r = c->GetPos();
      std::fprintf(out, "%s\t%s\t%ld\t%lx\t\t%ld,%ld,%ld,%ld\n", zin::WideToUtf8(c->GetName()).c_str(),
                   zin::WideToUtf8(c->GetText()).c_str(), long(c->GetAccRole()), long(c->GetAccState()), r.left,
                   r.top, r.right - r.left, r.bottom - r.top);
    }
    std::fclose(out);
  }
  if (fit) {
    FILE* out = _wfopen(fit, L"wb");
    if (!out) Fail("cannot write the extents");
    std::function<void(CControlUI*)> each = [&](CControlUI* c) {
      // An edit scrolls its text: only labels, buttons and options must hold theirs.
      if (!c->IsVisible() || c->GetText().empty() || !c->IsClass(L"LabelUI") || c->IsClass(L"RichEditUI")) return;
      auto* label = static_cast<CLabelUI*>(c);
      SIZE ext = pm.MeasureText(c->GetText(), label->GetFont());
      RECT pad = label->GetTextPadding();
      const RECT& r = c->GetPos();
      // "-" for a control without a name: no field of the line is empty.
      std::fprintf(out, "%s\t%s\t%ld,%ld\t%ld,%ld\n", c->GetName().empty() ? "-" : zin::WideToUtf8(c->GetName()).c_str(),
                   zin::WideToUtf8(c->GetText()).c_str(), long(ext.cx), long(ext.cy),
                   long(r.right - r.left - pad.left - pad.right), long(r.bottom - r.top - pad.top - pad.bottom));
    };
    root->ForEach(each);
    std::fclose(out);
  }
  if (bench) {
    // Repaint of the whole window, then a hover change on the install button.
    double full = 0, hover = 0;
    const int n = 10;
    for (int k = 0; k < n; ++k) {
      double a = Now();
      pm.Paint(true);
      full += Now() - a;
    }
    if (CControlUI* b = pm.FindControl(L"BtnInstall")) {
      for (int k = 0; k < n; ++k) {
        TEventUI e;
        e.Type = (k % 2) ? UIEVENT_MOUSELEAVE : UIEVENT_MOUSEENTER;
        e.pSender = b;
        b->DoEvent(e);
        double a = Now();
        pm.Paint();
        hover += Now() - a;
      }
    }
    std::printf("scale=%d build+layout_ms=%.2f first_paint_ms=%.2f repaint_ms=%.2f hover_repaint_ms=%.2f\n",
                scale, t1 - t0, t2 - t1, full / n, hover / n);
  }
  CPaintManagerUI::Term();
  return 0;
}
