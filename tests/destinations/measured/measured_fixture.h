// A measured document made without an adapter, bound to a tagset compiled
// from its statements (the markup tests' trace tagset by default, which
// writes every event with its variables), whose file the tests read back.
#pragma once
#include <string>
#include <vector>

#include "destinations/measured/document/document.h"
#include "destinations/measured/quvmeas.h"
#include "tests/destinations/markup/table_fixture.h"

#include "host/core/narrowing.h"

namespace testing_support {

// The trace tagset: every event with its variables and the state record's
// fields (read through expressions, where the record's resolver answers).
inline constexpr const char* kMeasuredTrace =
    "OUTPUT_TYPE='xml' DEFAULT_EVENT='trace';"
    "DEFINE EVENT trace; START: PUT EVENT_NAME ' ' STATE ':'; PUTVARS EVENT ' ' _name_ '=' _value_;"
    " EVAL $mode @meas_mode; EVAL $r @meas_red; EVAL $g @meas_green; EVAL $b @meas_blue; EVAL $f @meas_font;"
    " PUT ' mode=' $mode ' rgb=' $r '/' $g '/' $b ' font=' $f; PUT NL;"
    " FINISH: PUT EVENT_NAME ' ' STATE ':'; PUTVARS EVENT ' ' _name_ '=' _value_; PUT NL; END;";

class MeasuredFileTest : public MarkupFileTest {
 protected:
  void SetUp() override {
    MarkupFileTest::SetUp();
    host_register_module("quvmeas", quvmeas);
    host_catalog_route("measured", "", "quvmeas");
  }
  // A measured document of the tagset compiled from `statements`.
  Object* open_measured(std::string_view statements = kMeasuredTrace) {
    EXPECT_NE(compile("tagsets.t", statements), nullptr);
    path_ = (dir_ / "m.txt").string();
    std::vector<AttributeItem> items = {item_text(attr::tagset, "t"), item_text(attr::file_path, path_),
                                        item_i32(attr::markup_file_kind, 1)};
    EXPECT_EQ(host_new_inst("measured", "document", &doc_, nullptr, size32(items.size()), items.data()),
              0)
        << log_;
    return doc_;
  }
  MeasuredDocData* data() { return meas_doc(doc_); }
  // The lines of the file that begin with an event's name and a blank (or
  // with the given text, when it holds a blank itself: "addcolor start:").
  static std::vector<std::string> lines_of(const std::string& text, const std::string& event) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = text.find('\n', at);
      const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      const std::string prefix = event.find(' ') == std::string::npos ? event + " " : event;
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return out;
  }
  // The lines the start list of an event wrote (the trace's start list ends
  // with the state fields; a standalone event runs its finish list too).
  static std::vector<std::string> starts_of(const std::string& text, const std::string& event) {
    std::vector<std::string> out;
    for (const std::string& line : lines_of(text, event))
      if (line.find(" mode=") != std::string::npos) out.push_back(line);
    return out;
  }
};

}  // namespace testing_support
