/*
 * Builds a control tree from layout XML, making every control through the ILayoutSink it is given.
 * BuildLayout checks the root, passes on the window attributes and the fonts, and then lets Walker
 * descend through the elements and the includes. The sink loads include files by name, and their
 * controls join the tree where the include stands. A non-empty error string is the sign of
 * failure: each level sees it, destroys what no parent owns yet and returns null.
 */
#include "layoutxml.h"

namespace skinui {
namespace {

wchar_t Fold(wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; }

void AddFonts(const pugi::xml_node& parent, ILayoutSink& sink) {
  for (pugi::xml_node f : parent.children()) {
    if (!LayoutNameIs(f.name(), L"Font")) continue;
    LayoutFont info;
    int id = f.attribute(L"id").as_int(-1);
    info.face = f.attribute(L"name").as_string(L"微软雅黑");
    info.size = f.attribute(L"size").as_int(12);
    info.bold = LayoutBool(f.attribute(L"bold").as_string(L"false"));
    info.underline = LayoutBool(f.attribute(L"underline").as_string(L"false"));
    info.italic = LayoutBool(f.attribute(L"italic").as_string(L"false"));
    info.shared = LayoutBool(f.attribute(L"shared").as_string(L"false"));
    // A font with no id, or a negative one, cannot be referred to and is skipped.
    if (id < 0) continue;
    sink.AddFont(id, info);
    // Id 0 serves as the default font, so a font marked default is registered a second time under
    // it, unless 0 is already its own id.
    if (LayoutBool(f.attribute(L"default").as_string(L"false")) && id != 0) sink.AddFont(0, info);
  }
}

// Containers and includes nested deeper than this fail the layout (the walk
// recurses once per level).
constexpr int kMaxDepth = 64;

class Walker {
 public:
  explicit Walker(ILayoutSink& sink) : sink_(sink) {}

  // Returns the first control of this level. With a parent, the controls are added to it; without
  // one, the caller owns the result. Null alone does not mean failure, since a level may be empty,
  // so callers test error.
  CControlUI* Parse(const pugi::xml_node& node, CControlUI* parent, std::wstring* error) {
    CControlUI* first = nullptr;
    for (pugi::xml_node n : node.children()) {
      if (n.type() != pugi::node_element) continue;
      const wchar_t* tag = n.name();
      if (LayoutNameIs(tag, L"Include")) {
        std::wstring src = n.attribute(L"source").as_string();
        pugi::xml_document inc;
        // An include of itself (directly or not) ends at the nesting limit.
        if (depth_ >= kMaxDepth || !LoadLayoutXml(sink_, src, &inc)) {
          *error = src.empty() ? std::wstring(L"Include") : src;
          return Fail(first, parent);
        }
        pugi::xml_node r = inc.document_element();
        // The include's fonts are registered before its controls are created.
        AddFonts(r, sink_);
        ++depth_;
        CControlUI* c = Parse(r, parent, error);
        --depth_;
        if (!error->empty()) return Fail(first, parent);
        if (!first) first = c;
        else if (!parent && c) sink_.Destroy(c);  // a second root is dropped
        continue;
      }
      if (LayoutNameIs(tag, L"Font") || LayoutNameIs(tag, L"Default") || LayoutNameIs(tag, L"Image"))
        continue;
      CControlUI* c = sink_.CreateControl(tag);
      // A tag for which the sink makes no control is skipped with everything inside it.
      if (!c) continue;
      for (pugi::xml_attribute a : n.attributes()) sink_.SetAttribute(c, a.name(), a.value());
      sink_.AttributesDone(c);
      if (sink_.IsContainer(c)) {
        // The limit is checked before descending. c has no parent yet at this point, so it must be
        // destroyed here, as after a failed child walk.
        if (depth_ >= kMaxDepth) {
          *error = tag;
          sink_.Destroy(c);
          return Fail(first, parent);
        }
        ++depth_;
        Parse(n, c, error);
        --depth_;
        if (!error->empty()) {
          sink_.Destroy(c);
          return Fail(first, parent);
        }
      }
      // A control joins its parent only after its attributes and its whole subtree are done.
      if (parent) sink_.Add(parent, c);
      else if (first) sink_.Destroy(c);  // a second root is dropped
      if (!first) first = c;
      if (!parent) break;  // one root
    }
    return first;
  }

 private:
  // Ends a failed level: a root made so far belongs to nobody but us.
  CControlUI* Fail(CControlUI* first, CControlUI* parent) {
    // With a parent, first has already been added to it, so destroying it here would free it
    // twice.
    if (first && !parent) sink_.Destroy(first);
    return nullptr;
  }

  ILayoutSink& sink_;
  int depth_ = 0;  // containers and includes open around the current element
};

}  // namespace

bool LayoutNameIs(const wchar_t* a, const wchar_t* b) {
  for (;; ++a, ++b) {
    if (Fold(*a) != Fold(*b)) return false;
    // Both characters are equal here, so one check for the terminator covers both strings. A name
    // that is only a prefix of the other fails on the line above.
    if (!*a) return true;
  }
}

// Accepts "true" in any letter case or exactly "1"; any other text is false.
bool LayoutBool(const wchar_t* v) {
  return LayoutNameIs(v, L"true") || (v[0] == L'1' && v[1] == 0);
}

bool LoadLayoutXml(ILayoutSink& sink, const std::wstring& name, pugi::xml_document* doc) {
  std::vector<uint8_t> bytes;
  if (!sink.LoadResource(name, &bytes) || bytes.empty()) return false;
  // load_buffer works on its own copy, so bytes may go out of scope while doc lives on.
  return doc->load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
}

// Null with error untouched means the root is not a Window or holds no control. On failure in the
// walk, error names the include or the tag that stopped it. The caller owns the returned root.
CControlUI* BuildLayout(const pugi::xml_document& doc, ILayoutSink& sink, std::wstring* error) {
  pugi::xml_node root = doc.document_element();
  if (!root || !LayoutNameIs(root.name(), L"Window")) return nullptr;
  for (pugi::xml_attribute a : root.attributes()) sink.WindowAttribute(a.name(), a.value());
  AddFonts(root, sink);
  Walker w(sink);
  std::wstring missing;
  CControlUI* c = w.Parse(root, nullptr, &missing);
  if (!missing.empty()) {
    *error = missing;
    if (c) sink.Destroy(c);
    return nullptr;
  }
  return c;
}

}  // namespace skinui
