// CDialogBuilder: control tree from a layout XML in the package.
#include <pugixml.hpp>

#include <cwchar>

#include "portable/layoutxml.h"
#include "uilib.h"
#include "uiutil.h"

namespace skinui {
namespace {

// The callback is asked only for tags not listed here, so it can add controls but not replace a
// built-in one. The result is null when nobody knows the tag; otherwise the caller owns the new
// control.
CControlUI* MakeControl(const wchar_t* tag, IDialogBuilderCallback* cb) {
  if (Is(tag, L"Control")) return new CControlUI;
  if (Is(tag, L"Container")) return new CContainerUI;
  if (Is(tag, L"VerticalLayout")) return new CVerticalLayoutUI;
  if (Is(tag, L"HorizontalLayout")) return new CHorizontalLayoutUI;
  if (Is(tag, L"TabLayout")) return new CTabLayoutUI;
  if (Is(tag, L"Label") || Is(tag, L"Text")) return new CLabelUI;
  if (Is(tag, L"Button")) return new CButtonUI;
  if (Is(tag, L"Option")) return new COptionUI;
  if (Is(tag, L"RichEdit") || Is(tag, L"Edit")) return new CRichEditUI;
  if (Is(tag, L"Progress")) return new CProgressUI;
  return cb ? cb->CreateControl(tag) : nullptr;
}

// The toolkit's side of the layout walk: real controls, the paint manager's
// window attributes and fonts, the package's entries.
class Sink : public ILayoutSink {
 public:
  // Borrowed pointers, each of which may be null; the sink lives only for one build.
  Sink(IDialogBuilderCallback* cb, CPaintManagerUI* pm, IQueryControlText* q)
      : cb_(cb), pm_(pm), query_(q) {}

  bool LoadResource(const std::wstring& name, std::vector<uint8_t>* bytes) override {
    return CPaintManagerUI::LoadResource(name, bytes);
  }
  void WindowAttribute(const wchar_t* name, const wchar_t* value) override {
    if (pm_) pm_->SetAttribute(name, value);
  }
  void AddFont(int id, const LayoutFont& f) override {
    if (!pm_) return;
    TFontInfo info;
    info.face = f.face;
    info.size = f.size;
    info.bold = f.bold;
    info.underline = f.underline;
    info.italic = f.italic;
    info.shared = f.shared;
    pm_->AddFont(id, info);
  }
  CControlUI* CreateControl(const wchar_t* tag) override { return MakeControl(tag, cb_); }
  void SetAttribute(CControlUI* c, const wchar_t* name, const wchar_t* value) override {
    c->SetAttribute(name, value);
  }
  // Offers text and tooltip to the query, which may swap a reference for the real wording; a null
  // answer keeps the layout's own. Without a query, references stay as written.
  void AttributesDone(CControlUI* c) override {
    if (query_ && !c->GetText().empty()) {
      if (LPCWSTR t = query_->QueryControlText(c->GetText().c_str(), c->GetClass())) c->SetText(t);
    }
    if (query_ && !c->GetToolTip().empty()) {
      if (LPCWSTR t = query_->QueryControlText(c->GetToolTip().c_str(), c->GetClass())) c->SetToolTip(t);
    }
  }
  bool IsContainer(CControlUI* c) override { return c->IsClass(L"ContainerUI"); }
  void Add(CControlUI* parent, CControlUI* child) override {
    // The cast holds only for controls that passed IsContainer: CContainerUI and the layouts
    // derived from it answer to that class name. From here the parent owns the child.
    static_cast<CContainerUI*>(parent)->Add(child);
  }
  // Deleting a container deletes its children too, so a control that already has a parent must not
  // be passed.
  void Destroy(CControlUI* c) override { delete c; }

 private:
  IDialogBuilderCallback* cb_;
  CPaintManagerUI* pm_;
  IQueryControlText* query_;
};

}  // namespace

// On failure the result is null and m_error holds BuildLayout's message, or the layout's name when
// it gave none.
CControlUI* CDialogBuilder::Create(const std::wstring& xml_name, IDialogBuilderCallback* cb,
                                   CPaintManagerUI* pm, IQueryControlText* q) {
  m_error.clear();
  Sink sink(cb, pm, q);
  pugi::xml_document doc;
  if (!LoadLayoutXml(sink, xml_name, &doc)) {
    m_error = xml_name;
    return nullptr;
  }
  CControlUI* c = BuildLayout(doc, sink, &m_error);
  if (!c && m_error.empty()) m_error = xml_name;
  return c;
}

// Only the layout comes from memory; resources it refers to are still loaded from the package
// through the sink. "(text)" takes the place of a file name in errors. Passing wide text to
// load_string needs pugixml built in its wchar_t mode.
CControlUI* CDialogBuilder::CreateFromText(const std::wstring& xml_text, IDialogBuilderCallback* cb,
                                           CPaintManagerUI* pm, IQueryControlText* q) {
  m_error.clear();
  pugi::xml_document doc;
  if (!doc.load_string(xml_text.c_str())) {
    m_error = L"(text)";
    return nullptr;
  }
  Sink sink(cb, pm, q);
  CControlUI* c = BuildLayout(doc, sink, &m_error);
  if (!c && m_error.empty()) m_error = L"(text)";
  return c;
}

}  // namespace skinui
