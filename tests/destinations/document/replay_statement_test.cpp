// The document procedure's REPLAY statement read from its text and run on a
// recording document: the path list it resolves (against the current
// directory), the levels, the title flags and the destinations it asks for.
#include <string>
#include <vector>

#include "destinations/document/procedure/proc_state.h"
#include "document_fixture.h"
#include "host/services/procedure_frame.h"
#include "host/parsing/tokens.h"

namespace document_test {
namespace {

// What the recording document was asked to replay.
struct Asked {
  std::vector<std::string> paths;         // one per element: "<document>:<path>"
  std::vector<std::string> destinations;  // the names, after the warning flag when DEST= was given
  bool warn = false;
  int32_t depth = -2;
  int32_t titles = -1, footnotes = -1;
  int32_t calls = 0;
  std::vector<int16_t> ids;  // the items' ids in order
};
Asked& asked() {
  static Asked a;
  return a;
}
Object*& recording_document() {
  static Object* d = nullptr;
  return d;
}

Status record_replay(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  Asked& a = asked();
  ++a.calls;
  Items in(n, items);
  if (n > 0 && items[0].type == ty::list)
    for (uint16_t i = 0; i + 1 < items[0].v.counted.len; i += 2) {
      const AttributeItem& document = items[0].p.items[i];
      const std::string which = document.v.obj == recording_document() ? "current" : "other";
      a.paths.push_back(which + ":" + std::string(items[0].p.items[i + 1].text_view()));
    }
  for (int32_t i = 0; i < n; ++i) a.ids.push_back(items[i].id);
  a.depth = in.i32(attr::depth_limit, -2);
  a.titles = in.flag(attr::titles_kept) ? 1 : 0;
  a.footnotes = in.flag(attr::system_footnotes) ? 1 : 0;
  if (const AttributeItem* list = in.find(attr::replay_destinations); list && list->type == ty::list)
    for (uint16_t i = 0; i < list->v.counted.len; ++i) {
      const AttributeItem& it = list->p.items[i];
      if (it.id == attr::warn_unmatched_destination) a.warn = true;
      else a.destinations.push_back(std::string(it.text_view()));
    }
  return 0;
}

class ReplayStatement : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    asked() = Asked{};
    testing_support::add_test_class({"TEST", "REPLAYED", "BASE.OBJECT", 16, {{sel::replay, record_replay, 1}}, {}});
    ASSERT_EQ(host_new_inst("test", "replayed", &recording_document(), nullptr), 0);
    host_set_procedure_source("replay.yol");
  }
  void TearDown() override {
    if (recording_document()) host_delete(recording_document());
    recording_document() = nullptr;
    DocumentTest::TearDown();
  }
  // REPLAY with the statement's words after it, run with `document` current
  // in `directory`; the status of the run (1 when it failed).
  Status replay(const std::string& words, bool current = true, const std::string& directory = "\\") {
    Tokenizer tokens("REPLAY " + words);
    docproc::ProcState s;
    s.tokens = &tokens;
    s.document = current ? recording_document() : nullptr;
    s.document_name = current ? "WORK.DOC1" : "";
    std::string level;
    for (char ch : directory.substr(1) + "\\") {
      if (ch != '\\') {
        level += ch;
      } else if (!level.empty()) {
        s.directory.push_back({level, 0, false});
        level.clear();
      }
    }
    docproc::run_statements(s);
    s.document = nullptr;  // the test's own
    return docproc::exit_code(s) == 0 ? 0 : 1;
  }
};

TEST_F(ReplayStatement, DestinationsAreNamedAsTheServerKnowsThem) {
  const struct {
    const char* words;
    std::vector<std::string> destinations;
    bool warn;
  } cases[] = {
      {"/ DEST=(LISTING OUTPUT(ID=3) HTML(name));", {"MONOSPACE", "DS(3)", "HTML(name)"}, true},
      {"/ DEST=rtf;", {"RTF"}, true},
      {";", {}, false},
  };
  for (const auto& c : cases) {
    asked() = Asked{};
    ASSERT_EQ(replay(c.words), 0) << c.words << log_;
    EXPECT_EQ(asked().calls, 1) << c.words;
    EXPECT_EQ(asked().destinations, c.destinations) << c.words;
    EXPECT_EQ(asked().warn, c.warn) << c.words;
    // No path: the current directory, every level.
    EXPECT_EQ(asked().paths, (std::vector<std::string>{"current:\\"})) << c.words;
    EXPECT_EQ(asked().depth, -1) << c.words;
    // Seven items in one order, whatever was given.
    EXPECT_EQ(asked().ids, (std::vector<int16_t>{attr::positional, attr::depth_limit, attr::titles_kept,
                                                  attr::system_footnotes, attr::template_name, attr::open_dataset,
                                                  attr::replay_destinations}))
        << c.words;
  }
}

TEST_F(ReplayStatement, PathsAreResolvedFromTheCurrentDirectory) {
  ASSERT_EQ(replay("\\A\\B, ^^\\C, x#2, 'Odd name'n / LEVELS=2 ACTIVETITLE ACTIVEFOOTN;", true, "\\D\\E"), 0) << log_;
  EXPECT_EQ(asked().paths, (std::vector<std::string>{"current:\\A\\B", "current:\\D\\C", "current:\\D\\E\\x#2",
                                                     "current:\\D\\E\\'Odd name'n"}));
  EXPECT_EQ(asked().depth, 1);
  EXPECT_EQ(asked().titles, 1);
  EXPECT_EQ(asked().footnotes, 1);
  asked() = Asked{};
  // "^^" never climbs above the root.
  ASSERT_EQ(replay("^^\\^^\\A / LEVELS=ALL;", true, "\\D"), 0) << log_;
  EXPECT_EQ(asked().paths, (std::vector<std::string>{"current:\\A"}));
  EXPECT_EQ(asked().depth, -1);
  EXPECT_EQ(asked().titles, 0);
}

TEST_F(ReplayStatement, WhatCannotBeReplayedIsNamedWhereItStands) {
  EXPECT_EQ(replay("\\A;", false), 1);
  EXPECT_NE(log_.find("replay.yol line 1 column 8: No document is current"), std::string::npos) << log_;
  log_.clear();
  for (const char* words : {"/ LEVELS=0;", "/ BOGUS;", "/ DEST=(LISTING;"}) {
    EXPECT_EQ(replay(words), 1) << words;
    EXPECT_NE(log_.find("line 1"), std::string::npos) << words << log_;
    EXPECT_NE(log_.find("column"), std::string::npos) << words << log_;
    log_.clear();
  }
  EXPECT_EQ(asked().calls, 0);
}

}  // namespace
}  // namespace document_test
