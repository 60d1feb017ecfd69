// The walk of a layout XML document: the root Window's attributes, its font
// table, Include elements and the control tree, handed to a sink that makes
// the controls. Pure logic on pugixml (wide-character mode).
#pragma once
#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace skinui {

class CControlUI;  // only handled by pointer here

struct LayoutFont {
  std::wstring face;
  int size = 12;
  bool bold = false, underline = false, italic = false, shared = false;
};

// ASCII case-insensitive equality of element and attribute names.
bool LayoutNameIs(const wchar_t* a, const wchar_t* b);
// A layout boolean: "true" in any case, or "1".
bool LayoutBool(const wchar_t* v);

class ILayoutSink {
 public:
  virtual ~ILayoutSink() = default;
  // The bytes of a package entry; false when it cannot be read.
  virtual bool LoadResource(const std::wstring& name, std::vector<uint8_t>* bytes) = 0;
  virtual void WindowAttribute(const wchar_t* name, const wchar_t* value) = 0;
  virtual void AddFont(int id, const LayoutFont& font) = 0;
  // A new control for an element, nullptr when the tag is unknown.
  virtual CControlUI* CreateControl(const wchar_t* tag) = 0;
  virtual void SetAttribute(CControlUI* c, const wchar_t* name, const wchar_t* value) = 0;
  // All attributes of the element are set.
  virtual void AttributesDone(CControlUI* c) = 0;
  virtual bool IsContainer(CControlUI* c) = 0;
  // The parent owns the child from then on.
  virtual void Add(CControlUI* parent, CControlUI* child) = 0;
  // Frees a control not added anywhere, with its children.
  virtual void Destroy(CControlUI* c) = 0;
};

// Reads and parses a package entry; false when it is missing, empty or not XML.
bool LoadLayoutXml(ILayoutSink& sink, const std::wstring& name, pugi::xml_document* doc);

// The control tree of a document whose root element is Window (its
// attributes and fonts go to the sink first), or nullptr. When an Include
// cannot be read, *error names it and the result is nullptr.
CControlUI* BuildLayout(const pugi::xml_document& doc, ILayoutSink& sink, std::wstring* error);

}  // namespace skinui
