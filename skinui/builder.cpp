// CDialogBuilder: control tree from a layout XML in the package.
#include <pugixml.hpp>

#include <cwchar>

#include "uilib.h"
#include "uiutil.h"

namespace skinui {
namespace {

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

bool LoadXml(const std::wstring& name, pugi::xml_document* doc) {
  std::vector<uint8_t> bytes;
  if (!CPaintManagerUI::LoadResource(name, &bytes) || bytes.empty()) return false;
  return doc->load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
}

void AddFonts(const pugi::xml_node& parent, CPaintManagerUI* pm) {
  for (pugi::xml_node f : parent.children()) {
    if (!Is(f.name(), L"Font")) continue;
    TFontInfo info;
    int id = f.attribute(L"id").as_int(-1);
    info.face = f.attribute(L"name").as_string(L"微软雅黑");
    info.size = f.attribute(L"size").as_int(12);
    info.bold = ParseBool(f.attribute(L"bold").as_string(L"false"));
    info.underline = ParseBool(f.attribute(L"underline").as_string(L"false"));
    info.italic = ParseBool(f.attribute(L"italic").as_string(L"false"));
    info.shared = ParseBool(f.attribute(L"shared").as_string(L"false"));
    if (id < 0) continue;
    pm->AddFont(id, info);
    if (ParseBool(f.attribute(L"default").as_string(L"false")) && id != 0) pm->AddFont(0, info);
  }
}

class Builder {
 public:
  Builder(IDialogBuilderCallback* cb, CPaintManagerUI* pm, IQueryControlText* q)
      : cb_(cb), pm_(pm), query_(q) {}

  CControlUI* Parse(const pugi::xml_node& node, CContainerUI* parent, std::wstring* error) {
    CControlUI* first = nullptr;
    for (pugi::xml_node n : node.children()) {
      if (n.type() != pugi::node_element) continue;
      const wchar_t* tag = n.name();
      if (Is(tag, L"Include")) {
        std::wstring src = n.attribute(L"source").as_string();
        pugi::xml_document inc;
        if (!LoadXml(src, &inc)) {
          *error = src;
          return nullptr;
        }
        pugi::xml_node r = inc.document_element();
        AddFonts(r, pm_);
        CControlUI* c = Parse(r, parent, error);
        if (!error->empty()) return nullptr;
        if (!first) first = c;
        continue;
      }
      if (Is(tag, L"Font") || Is(tag, L"Default") || Is(tag, L"Image")) continue;
      CControlUI* c = MakeControl(tag, cb_);
      if (!c) continue;
      for (pugi::xml_attribute a : n.attributes()) c->SetAttribute(a.name(), a.value());
      if (query_ && !c->GetText().empty()) {
        if (LPCWSTR t = query_->QueryControlText(c->GetText().c_str(), c->GetClass())) c->SetText(t);
      }
      if (c->IsClass(L"ContainerUI")) {
        Parse(n, static_cast<CContainerUI*>(c), error);
        if (!error->empty()) {
          delete c;
          return nullptr;
        }
      }
      if (parent) parent->Add(c);
      if (!first) first = c;
      if (!parent) break;  // one root
    }
    return first;
  }

 private:
  IDialogBuilderCallback* cb_;
  CPaintManagerUI* pm_;
  IQueryControlText* query_;
};

CControlUI* BuildFrom(pugi::xml_document& doc, IDialogBuilderCallback* cb, CPaintManagerUI* pm,
                      IQueryControlText* q, std::wstring* error) {
  pugi::xml_node root = doc.document_element();
  if (!root || !Is(root.name(), L"Window")) return nullptr;
  if (pm) {
    for (pugi::xml_attribute a : root.attributes()) pm->SetAttribute(a.name(), a.value());
    AddFonts(root, pm);
  }
  Builder b(cb, pm, q);
  std::wstring missing;
  CControlUI* c = b.Parse(root, nullptr, &missing);
  if (!missing.empty()) {
    *error = missing;
    delete c;
    return nullptr;
  }
  return c;
}

}  // namespace

CControlUI* CDialogBuilder::Create(const std::wstring& xml_name, IDialogBuilderCallback* cb,
                                   CPaintManagerUI* pm, IQueryControlText* q) {
  m_error.clear();
  pugi::xml_document doc;
  if (!LoadXml(xml_name, &doc)) {
    m_error = xml_name;
    return nullptr;
  }
  CControlUI* c = BuildFrom(doc, cb, pm, q, &m_error);
  if (!c && m_error.empty()) m_error = xml_name;
  return c;
}

CControlUI* CDialogBuilder::CreateFromText(const std::wstring& xml_text, IDialogBuilderCallback* cb,
                                           CPaintManagerUI* pm, IQueryControlText* q) {
  m_error.clear();
  pugi::xml_document doc;
  if (!doc.load_string(xml_text.c_str())) {
    m_error = L"(text)";
    return nullptr;
  }
  CControlUI* c = BuildFrom(doc, cb, pm, q, &m_error);
  if (!c && m_error.empty()) m_error = L"(text)";
  return c;
}

}  // namespace skinui
