// The layout walk of the dialog builder over a small package of XML
// documents, with the attribute readers the controls use (rectangles, image
// strings and the DPI image rule). The input is a list of documents split at
// "\n#doc\n": "Layout/Layout.xml", "font.xml", then "d2.xml", "d3.xml", ...
// Every control made is either in the returned tree or freed; an unreadable
// include fails the build.
#include <map>
#include <set>

#include "fuzzcommon.h"
#include "portable/imagestring.h"
#include "portable/layoutxml.h"

FUZZ_SANITIZER_DEFAULTS

namespace skinui {
// The fuzz target's stand-in for a control.
class CControlUI {
 public:
  explicit CControlUI(bool container) : container(container) {}
  bool container;
  bool added = false;
  std::vector<CControlUI*> children;
};
}  // namespace skinui

namespace {

using skinui::CControlUI;

std::u16string U16(const wchar_t* s) {
  std::u16string r;
  for (; *s; ++s) r.push_back(char16_t(*s));  // the layout's names are below U+10000 in practice
  return r;
}

bool EndsWithNoCase(const wchar_t* s, const wchar_t* suffix) {
  size_t a = wcslen(s), b = wcslen(suffix);
  return a >= b && skinui::LayoutNameIs(s + a - b, suffix);
}

class Sink : public skinui::ILayoutSink {
 public:
  explicit Sink(std::map<std::wstring, std::string> files) : files_(std::move(files)) {}
  ~Sink() override { FUZZ_CHECK(live_.empty()); }

  bool LoadResource(const std::wstring& name, std::vector<uint8_t>* bytes) override {
    ++loads_;
    auto it = files_.find(name);
    if (it == files_.end()) return false;
    bytes->assign(it->second.begin(), it->second.end());
    return true;
  }
  void WindowAttribute(const wchar_t* name, const wchar_t* value) override { Attribute(name, value); }
  void AddFont(int id, const skinui::LayoutFont& f) override {
    FUZZ_CHECK(id >= 0);
    (void)f;
  }
  CControlUI* CreateControl(const wchar_t* tag) override {
    static const wchar_t* kLeaves[] = {L"Control", L"Label", L"Text", L"Button", L"Option",
                                       L"RichEdit", L"Edit", L"Progress"};
    static const wchar_t* kContainers[] = {L"Container", L"VerticalLayout", L"HorizontalLayout",
                                           L"TabLayout"};
    for (const wchar_t* k : kContainers)
      if (skinui::LayoutNameIs(tag, k)) return Make(true);
    for (const wchar_t* k : kLeaves)
      if (skinui::LayoutNameIs(tag, k)) return Make(false);
    return nullptr;
  }
  void SetAttribute(CControlUI* c, const wchar_t* name, const wchar_t* value) override {
    FUZZ_CHECK(live_.count(c) && !c->added);
    Attribute(name, value);
  }
  void AttributesDone(CControlUI* c) override { FUZZ_CHECK(live_.count(c)); }
  bool IsContainer(CControlUI* c) override { return c->container; }
  void Add(CControlUI* parent, CControlUI* child) override {
    FUZZ_CHECK(live_.count(parent) && live_.count(child));
    FUZZ_CHECK(parent->container && !child->added && parent != child);
    child->added = true;
    parent->children.push_back(child);
  }
  void Destroy(CControlUI* c) override {
    FUZZ_CHECK(live_.count(c));
    for (CControlUI* k : c->children) Destroy(k);
    live_.erase(c);
    delete c;
  }
  size_t live() const { return live_.size(); }
  bool IsLive(CControlUI* c) const { return live_.count(c) != 0; }
  size_t loads() const { return loads_; }

 private:
  CControlUI* Make(bool container) {
    CControlUI* c = new CControlUI(container);
    live_.insert(c);
    return c;
  }
  // What the controls do with the values: rectangles and image strings.
  void Attribute(const wchar_t* name, const wchar_t* value) {
    std::u16string v = U16(value);
    skinui::IRect r;
    if (skinui::ParseRect(v, &r)) skinui::ScaleRect(r, 175);
    if (EndsWithNoCase(name, L"image")) {
      skinui::ImageString s = skinui::ParseImageString(v);
      for (int scale : {100, 150, 175}) {
        skinui::ImageChoice c = skinui::ChooseImage(s, scale, [&](const std::u16string& n) {
          return files_.count(std::wstring(n.begin(), n.end())) != 0;
        });
        if (skinui::HasSvgExtension(c.name)) skinui::SvgNameAndFactor(c.name);
      }
    }
  }

  std::map<std::wstring, std::string> files_;
  std::set<CControlUI*> live_;
  size_t loads_ = 0;
};

// Number of controls in a tree; each appears once.
size_t Count(CControlUI* c, std::set<CControlUI*>& seen) {
  FUZZ_CHECK(seen.insert(c).second);
  size_t n = 1;
  for (CControlUI* k : c->children) n += Count(k, seen);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string all(reinterpret_cast<const char*>(data), size);
  std::map<std::wstring, std::string> files;
  const std::string sep = "\n#doc\n";
  size_t start = 0;
  for (int k = 0;; ++k) {
    size_t end = all.find(sep, start);
    std::string doc = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::wstring name = k == 0 ? L"Layout/Layout.xml" : k == 1 ? L"font.xml" : L"d" + std::to_wstring(k) + L".xml";
    files[name] = doc;
    if (end == std::string::npos) break;
    start = end + sep.size();
  }

  Sink sink(files);
  pugi::xml_document doc;
  if (!skinui::LoadLayoutXml(sink, L"Layout/Layout.xml", &doc)) return 0;
  std::wstring error;
  CControlUI* root = skinui::BuildLayout(doc, sink, &error);
  if (root) {
    FUZZ_CHECK(error.empty());
    FUZZ_CHECK(sink.IsLive(root) && !root->added);
    std::set<CControlUI*> seen;
    // Every control made is in the tree: nothing is left unowned.
    FUZZ_CHECK(Count(root, seen) == sink.live());
    sink.Destroy(root);
  } else {
    FUZZ_CHECK(sink.live() == 0);
  }
  return 0;
}
