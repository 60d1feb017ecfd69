// Text tables: one per language, the texts users see, by key. Portable: no
// Win32 calls.
//
// A table file is UTF-8 (a byte-order mark is allowed), one entry a line:
//
//   # a comment (the first non-blank character of the line is '#')
//   install_button = Install now
//   running_ask = {product} is running.\nOK closes it, Cancel ends the setup.
//
// The key is lower-case letters, digits, '_' and '.'; spaces around '=' and at
// the ends of the value are dropped. In a value "\n" is a line feed, "\r" a
// carriage return, "\t" a
// tab, "\s" a space (to keep one at an end) and "\\" a backslash; any other
// backslash is an error. "{name}" (lower-case letters, digits, '_') is a
// placeholder the caller fills in; any other brace is plain text.
//
// The compiled form that packaging writes into the programs (a bundle) holds
// several tables, each after a line "[tag]", in the publisher's order.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zin {

using TextTable = std::map<std::string, std::string>;

struct TextBundle {
  std::vector<std::string> order;  // language tags, the publisher's first one first
  std::map<std::string, TextTable> tables;
};

// A language tag as table files are named: "zh-CN", "en-US", "pt-BR", "sr-Latn-RS".
bool IsLanguageTag(const std::string& tag);

// Parses one table file. On a bad line returns false, *error naming the line
// ("line 4: ...") and out left as it was.
bool ParseTextTable(const std::string& text, TextTable* out, std::string* error);

// The problems of table against reference, one line each naming the key:
// a key of reference it lacks, a key reference does not know, a value whose
// placeholders differ from the reference's. Empty: the table is complete.
std::vector<std::string> CheckTextTable(const TextTable& table, const TextTable& reference,
                                        const std::string& reference_name);

// The placeholder names a text uses.
std::set<std::string> PlaceholdersOf(const std::string& text);

// text with each "{name}" of values replaced; other placeholders stay as they are.
std::string FillText(const std::string& text, const std::map<std::string, std::string>& values);

// A skin's reference to a table text: the whole attribute value is
// "%{key}" or "%{key|name=value|...}" (values given by the skin, such as a
// name filled in when the package is made). In a value "\|", "\}" and "\\"
// stand for '|', '}' and '\'; any other backslash is itself.
// False for any other text, which stays as it is.
bool ParseTextReference(const std::string& text, std::string* key, std::map<std::string, std::string>* values);
// A value as a reference holds it: '\', '|' and '}' escaped with '\'.
std::string EscapeReferenceValue(const std::string& value);

// The compiled form and back. ReadBundle refuses a bundle with no table, a
// tag twice or a bad line, with *error set and out left as it was.
std::string WriteBundle(const TextBundle& bundle);
bool ReadBundle(const std::string& data, TextBundle* out, std::string* error);

}  // namespace zin
