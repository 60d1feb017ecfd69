// Language tables: the table and bundle parsers and the skin's text references.
#include "fuzzcommon.h"
#include "portable/langtable.h"

// One input is read as a table, a bundle and a text reference in turn; whatever the first two
// accept must survive writing and rereading.
FUZZ_SANITIZER_DEFAULTS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  zin::TextTable table;
  if (zin::ParseTextTable(text, &table, &error)) {
    // What a table holds is written and read back unchanged.
    zin::TextBundle b;
    b.order = {"en-US"};
    b.tables["en-US"] = table;
    zin::TextBundle back;
    FUZZ_CHECK(zin::ReadBundle(zin::WriteBundle(b), &back, &error));
    FUZZ_CHECK(back.tables == b.tables);
    FUZZ_CHECK(zin::CheckTextTable(table, table, "en-US").empty());
  } else {
    // A rejected table must leave a message and no entries.
    FUZZ_CHECK(!error.empty() && table.empty());
  }
  zin::TextBundle bundle;
  if (zin::ReadBundle(text, &bundle, &error)) {
    // Equal sizes rule out repeats: order "a", "a" would count 2 against one table key.
    FUZZ_CHECK(!bundle.order.empty() && bundle.order.size() == bundle.tables.size());
    zin::TextBundle again;
    FUZZ_CHECK(zin::ReadBundle(zin::WriteBundle(bundle), &again, &error));
    FUZZ_CHECK(again.order == bundle.order && again.tables == bundle.tables);
  }
  std::string key;
  std::map<std::string, std::string> values;
  if (zin::ParseTextReference(text, &key, &values)) FUZZ_CHECK(!key.empty());
  // The product value contains its own placeholder, so rescanning inserted text would never end;
  // the result is dropped, as only finishing cleanly matters.
  zin::FillText(text, {{"product", "{product}"}, {"mb", ""}});
  return 0;
}
