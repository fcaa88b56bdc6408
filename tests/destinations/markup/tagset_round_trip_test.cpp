// Tagsets compiled from their statements by the template compiler, stored,
// and restored by the markup module's reader: settings and events arrive as
// written, triggers bind along the parent chain, and the listing of a
// restored tagset compiles to the same bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/destinations/markup/markup_fixture.h"
#include "yol/include/tagset_vocabulary.h"

using namespace testing_support;

namespace {

class TagsetRoundTrip : public MarkupStoreTest {
 protected:
  // Restores with the declarations kept, as an edit does, so that the
  // listing shows them.
  Object* restored_for_listing(const std::string& name) {
    Object* probe = make("template");
    *template_data(probe)->yol.trace |= kEditRestoreBit;
    Status s = -1;
    Object* r = restore(name, 0, &s);
    *template_data(probe)->yol.trace &= ~kEditRestoreBit;
    EXPECT_EQ(s, 0) << log_;
    return r;
  }
  // A tagset's statements from tests/destinations/markup/tagsets/.
  static std::string source_file(const std::string& file) {
    std::ifstream in(std::string(YOL_SOURCE_DIR) + "/tests/destinations/markup/tagsets/" + file);
    EXPECT_TRUE(in.good()) << file;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string attribute_text(Object* t, int16_t id) {
    AttributeItem it = item_of(id, ty::handle);
    if (failed(send(t, sel::get_attrs, it)) || it.type != ty::handle) return {};
    return text_of(static_cast<StringHandle>(it.v.ptr));
  }
};

constexpr const char* kParent =
    "OUTPUT_TYPE='xml' MAP='<>' MAPSUB='/[lt]/[gt]/' SPLIT='|' LOG_NOTE='kept' INDENT=2;"
    "DEFINE EVENT x; PUT 'x of the parent' NL; END;"
    "DEFINE EVENT top; FILE=pages; START: TRIGGER x; PUT label; FINISH: PUT '</top>' NL; END;";
constexpr const char* kChild =
    "PARENT=Parent; STACKED_COLUMNS HIERARCHICAL_DATA=yes;"
    "DEFINE EVENT x; FILE=frame; PUT 'x of the child' / IF cmp($a, 'b'); END;"
    "DEFINE EVENT doc; START: TRIGGER top START; DO / WHILE ^ exists($n); SET $n 'y'; CONTINUE; ELSE; STOP; DONE;"
    " PUTVARS EVENT href toc_level width colwidth; FINISH: TRIGGER top FINISH; TRIGGER gone; END;";

TEST_F(TagsetRoundTrip, CompiledTagsetsRestoreWithTheirSettingsAndBindings) {
  ASSERT_NE(compile("Parent", kParent), nullptr);
  ASSERT_NE(compile("Child", kChild), nullptr);
  Status s = -1;
  Object* t = restore("Child", 0, &s);
  ASSERT_EQ(s, 0) << log_;
  ASSERT_NE(t, nullptr);

  // Triggers bind the nearest definition: the child's x, the parent's top.
  const EventData* doc = data_of_event(t, "doc");
  ASSERT_NE(doc, nullptr);
  std::vector<EventCommand*> start = commands(doc->start);
  ASSERT_EQ(start.size(), 8u);
  EXPECT_EQ(start[0]->type, evcmd::trigger);
  EXPECT_EQ(start[0]->phase, 1);
  EXPECT_EQ(start[0]->target, event_of(t, "top"));
  EXPECT_EQ(start[0]->target_file, 3);  // pages
  EXPECT_NE(start[0]->target_has_sections, 0);
  const EventData* top = data_of_event(t, "top");
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->start.count, 2);
  EXPECT_EQ(commands(top->start)[0]->target, event_of(t, "x"));
  EXPECT_EQ(commands(top->start)[0]->target_file, 4);  // the child's x writes to the frame
  // The flow links of the loop: do, set, continue, else, stop, done.
  ASSERT_NE(start[1]->condition, nullptr);
  EXPECT_EQ(start[1]->condition->type, evcond::while_);
  EXPECT_EQ(start[1]->condition->negated, 1);
  EXPECT_EQ(start[1]->jump, start[4]);
  EXPECT_EQ(start[1]->back, start[6]);
  EXPECT_EQ(start[6]->jump, start[1]);
  EXPECT_EQ(start[3]->jump, start[1]);
  EXPECT_EQ(start[4]->back, start[1]);
  EXPECT_EQ(start[5]->jump, start[6]);
  // PUTVARS names its variables by their statement keywords.
  std::vector<int32_t> variables;
  for (const EventArgument* a = start[7]->first; a; a = a->next)
    if (a->kind == evarg::event_variable) variables.push_back(a->value);
  EXPECT_EQ(variables, (std::vector<int32_t>{tv::url, tv::toclevel, tv::colwidth, tv::colwidth}));
  std::vector<EventCommand*> finish = commands(doc->finish);
  ASSERT_EQ(finish.size(), 2u);
  EXPECT_EQ(finish[0]->phase, 2);
  EXPECT_EQ(finish[1]->target, nullptr);  // gone: no such event, the command does nothing

  // The settings the document reads, the parent's where the child has none.
  EXPECT_EQ(attribute_text(t, attr::output_type), "xml") << log_;
  EXPECT_EQ(attribute_text(t, attr::tagset_split), "|");
  EXPECT_EQ(attribute_text(t, attr::tagset_log_note), "kept");
  AttributeItem stacked = item_flag(attr::stacked_columns, 0);
  ASSERT_EQ(send(t, sel::get_attrs, stacked), 0);
  EXPECT_NE(stacked.p.flag, 0);
  EXPECT_EQ(log_.find("ERROR"), std::string::npos) << log_;
}

// Three levels from source files: every trigger binds the definition nearest
// to the tagset restored, whichever level the triggering event comes from.
TEST_F(TagsetRoundTrip, AThreeLevelChainBindsTheNearestDefinitions) {
  ASSERT_NE(compile("ChainBase", source_file("chain_base.tpl")), nullptr);
  ASSERT_NE(compile("ChainMiddle", source_file("chain_middle.tpl")), nullptr);
  ASSERT_NE(compile("ChainTop", source_file("chain_top.tpl")), nullptr);
  Status s = -1;
  Object* t = restore("ChainTop", 0, &s);
  ASSERT_EQ(s, 0) << log_;
  ASSERT_NE(t, nullptr);
  const std::vector<EventCommand*> doc = commands(data_of_event(t, "doc")->start);
  ASSERT_EQ(doc.size(), 3u);
  EXPECT_EQ(doc[1]->target, event_of(t, "head"));  // the middle's
  EXPECT_EQ(doc[2]->target, event_of(t, "body"));  // the top's
  EXPECT_NE(doc[2]->target_has_sections, 0);
  EXPECT_EQ(commands(data_of_event(t, "doc")->finish)[0]->target, event_of(t, "body"));
  const std::vector<EventCommand*> row = commands(data_of_event(t, "row")->start);
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0]->target, event_of(t, "cell"));  // the top's, which writes to the contents
  EXPECT_EQ(row[0]->target_file, 2);
  // The nearest definitions are the ones the tagset gives by name.
  EXPECT_EQ(text_of(data_of_event(t, "head")->start.first->first->text), "middle head");
  EXPECT_EQ(text_of(data_of_event(t, "body")->start.first->first->text), "top body start");
  EXPECT_EQ(attribute_text(t, attr::default_event), "catchall");
  EXPECT_EQ(log_.find("ERROR"), std::string::npos) << log_;
}

TEST_F(TagsetRoundTrip, TheListingOfARestoredTagsetCompilesToTheSameBytes) {
  const std::pair<const char*, const char*> cases[] = {{"Parent", kParent}, {"Child", kChild}};
  for (const auto& [name, statements] : cases) {
    SCOPED_TRACE(name);
    ASSERT_NE(compile(name, statements), nullptr);
  }
  for (const auto& [name, statements] : cases) {
    SCOPED_TRACE(name);
    Object* r = restored_for_listing(name);
    ASSERT_NE(r, nullptr);
    const std::string source = listing(r, 596) + " " + listing(r, 0);
    const std::string again = std::string(name) + "Again";
    ASSERT_NE(compile(again, source), nullptr) << source;
    EXPECT_EQ(stored(again), stored(name)) << source;
    EXPECT_EQ(stored(again, "_strings_"), stored(name, "_strings_")) << source;
  }
}

}  // namespace
