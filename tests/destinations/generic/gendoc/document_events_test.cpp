// The document-event protocol of GENDOC.DOCUMENT: brackets, the table chain,
// cells, stacked values, captions, associations and the failed flag.
#include "gendoc_fixture.h"

namespace testing_support {
namespace {

constexpr Status kFailure = st::make(0x80122077u);

struct Step {
  int32_t selector;
  std::vector<AttributeItem> items;
  Status status;
  int32_t depth;  // of the environment stack afterwards
};

struct Script {
  const char* name;
  std::vector<Step> steps;
};

AttributeItem no_bracket() { return item_i32(gattr::no_bracket, 1); }
AttributeItem named(const char* element) { return item_text(gattr::style, element); }

class DocumentEvents : public GendocTest {};

TEST_F(DocumentEvents, ScriptsKeepTheStackAndTheTableChain) {
  const Script scripts[] = {
      {"cells without brackets keep the depth",
       {{gsel::doc_start, {named("Body")}, 0, 0},
        {gsel::table_start, {}, 0, 1},
        {gsel::row_start, {}, 0, 1},
        {gsel::cell_start, {no_bracket(), named("DataCell")}, 0, 1},
        {gsel::cell_end, {no_bracket()}, 0, 1},
        {gsel::cell_start, {named("DataCell")}, 0, 2},
        {gsel::cell_end, {}, 0, 1},
        {gsel::format_cell, {named("HeaderCell")}, 0, 1},
        {gsel::row_end, {}, 0, 1},
        {gsel::table_end, {}, 0, 0}}},
      {"events without a table do nothing",
       {{gsel::doc_start, {named("Body")}, 0, 0},
        {gsel::cell_start, {named("DataCell")}, 0, 0},
        {gsel::cell_end, {}, 0, 0},
        {gsel::row_start, {}, 0, 0},
        {gsel::colspec, {}, 0, 0},
        {gsel::head_start, {}, 0, 0},
        {gsel::modify_row, {}, 0, 0}}},
      {"paragraphs and associations nest",
       {{gsel::doc_start, {named("Body")}, 0, 0},
        {gsel::association_start, {}, 0, 1},
        {gsel::paragraph_start, {named("UserText")}, 0, 2},
        {gsel::paragraph_end, {}, 0, 1},
        {gsel::format_paragraph, {named("UserText")}, 0, 1},
        {gsel::association_end, {}, 0, 0},
        {gsel::doc_end, {}, 0, 0}}},
  };
  for (const Script& script : scripts) {
    Object* doc = document();
    ASSERT_NE(doc, nullptr) << script.name;
    int32_t i = 0;
    for (Step step : script.steps) {
      EXPECT_EQ(send(doc, step.selector, step.items), step.status) << script.name << " step " << i;
      EXPECT_EQ(depth(doc), step.depth) << script.name << " step " << i;
      ++i;
    }
    EXPECT_EQ(host_delete(doc), 0);
  }
  EXPECT_EQ(host_log_error_count(), 0) << log_;
}

TEST_F(DocumentEvents, NestedTableIsCurrentUntilItsEnd) {
  Object* doc = document();
  ASSERT_EQ(send(doc, gsel::doc_start, {named("Body")}), 0);
  ASSERT_EQ(send(doc, gsel::table_start), 0);
  Object* outer = gendoc_data(doc)->table;
  ASSERT_EQ(send(doc, gsel::table_start), 0);
  Object* inner = gendoc_data(doc)->table;
  ASSERT_NE(inner, outer);

  const Call* made = recorder().last("table-new", sel::new_);
  ASSERT_NE(made, nullptr);
  int32_t nested = -1;
  for (const auto& it : made->items)
    if (it.id == gattr::nested) nested = it.v.i32;
  EXPECT_EQ(nested, 1);

  ASSERT_EQ(send(doc, gsel::row_start), 0);
  EXPECT_EQ(recorder().last("table", gsel::row_start)->receiver, inner);
  ASSERT_EQ(send(doc, gsel::table_end), 0);
  EXPECT_EQ(gendoc_data(doc)->table, outer);
  ASSERT_EQ(send(doc, gsel::row_start), 0);
  EXPECT_EQ(recorder().last("table", gsel::row_start)->receiver, outer);
  ASSERT_EQ(send(doc, gsel::table_end), 0);
  EXPECT_EQ(gendoc_data(doc)->table, nullptr);
  EXPECT_EQ(recorder().tables_deleted, 2);
  host_delete(doc);
}

TEST_F(DocumentEvents, AfterOneFailureEveryFlagTestingEventRefuses) {
  Object* doc = document();
  ASSERT_EQ(send(doc, gsel::doc_start, {named("Body")}), 0);
  ASSERT_EQ(send(doc, gsel::table_start), 0);
  recorder().table_answers[gsel::table_end] = kFailure;
  EXPECT_EQ(send(doc, gsel::table_end), st::reported);
  EXPECT_EQ(gendoc_data(doc)->failed, 1);
  EXPECT_EQ(host_log_error_count(), 1) << log_;

  for (int32_t selector : {gsel::table_start, gsel::row_start, gsel::cell_start, gsel::cell_end, gsel::format_cell,
                           gsel::paragraph_start, gsel::env_start, gsel::env_end, gsel::caption_start,
                           gsel::association_start, gsel::end_run, gsel::head_start, gsel::colspec})
    EXPECT_EQ(send(doc, selector, {named("DataCell")}), st::reported) << selector;
  EXPECT_EQ(host_log_error_count(), 1) << "logged once";
  // Stacked values test no flag: the text still goes to the subclass.
  EXPECT_EQ(send(doc, gsel::stacked_value_start), 0);
  EXPECT_EQ(recorder().count("doc", gsel::format_text), 1);
  host_delete(doc);
}

TEST_F(DocumentEvents, ThreeStackedValuesMakeTwoLineBreaks) {
  Object* doc = document();
  ASSERT_EQ(send(doc, gsel::doc_start, {named("Body")}), 0);
  ASSERT_EQ(send(doc, gsel::table_start), 0);
  ASSERT_EQ(send(doc, gsel::stacked_cell_start, {item_text(gattr::text, "first"), named("DataCell")}), 0);
  const AttributeItem first = item_i32(gattr::first_stacked_value, 1);
  const AttributeItem last = item_i32(gattr::last_stacked_value, 1);
  for (auto [start, end] : {std::pair{first, item_i32(0, 0)}, std::pair{item_i32(0, 0), item_i32(0, 0)},
                            std::pair{item_i32(0, 0), last}}) {
    ASSERT_EQ(send(doc, gsel::stacked_value_start, {start, item_text(gattr::text, "v")}), 0);
    ASSERT_EQ(send(doc, gsel::stacked_value_end, {end}), 0);
  }
  ASSERT_EQ(send(doc, gsel::stacked_cell_end), 0);
  EXPECT_EQ(recorder().count("doc", gsel::break_line), 2);
  EXPECT_EQ(recorder().count("doc", gsel::format_text), 2);
  EXPECT_EQ(depth(doc), 1);
  host_delete(doc);
}

TEST_F(DocumentEvents, CaptionsAndAssociationsKeepTheirMarks) {
  Object* doc = document();
  ASSERT_EQ(send(doc, gsel::doc_start, {named("Body")}), 0);
  ASSERT_EQ(send(doc, gsel::format_caption,
                 {item_text(gattr::text, "Caption"), item_text(gattr::caption_position, "T"),
                  item_i32(gattr::caption_value, 5)}),
            0);
  DocumentData* d = gendoc_data(doc);
  EXPECT_EQ(d->caption_ended, 1);
  EXPECT_EQ(d->in_caption, 0);
  EXPECT_EQ(d->caption_position, 'T');
  const Call* end = recorder().last("doc", gsel::caption_end);
  ASSERT_NE(end, nullptr);
  ASSERT_EQ(end->items.size(), 1u);
  EXPECT_EQ(end->items[0].id, gattr::caption_value);
  EXPECT_EQ(end->items[0].v.i32, 5);

  ASSERT_EQ(send(doc, gsel::association_start), 0);
  EXPECT_EQ(d->in_association, 1);
  ASSERT_EQ(send(doc, gsel::association_end), 0);
  EXPECT_EQ(d->caption_ended, 0);
  EXPECT_EQ(d->in_association, 0);
  host_delete(doc);
}

TEST_F(DocumentEvents, FailingSectionEventsAnswerZeroButAreLogged) {
  Object* doc = document();
  ASSERT_EQ(send(doc, gsel::doc_start, {named("Body")}), 0);
  ASSERT_EQ(send(doc, gsel::table_start), 0);
  recorder().table_answers[gsel::head_start] = kFailure;
  recorder().table_answers[gsel::body_start] = st::reported;
  EXPECT_EQ(send(doc, gsel::head_start), 0);
  EXPECT_EQ(send(doc, gsel::body_start), 0);
  EXPECT_EQ(host_log_error_count(), 1) << log_;
  EXPECT_EQ(gendoc_data(doc)->failed, 0);
  host_delete(doc);
}

TEST_F(DocumentEvents, BracketAnswersTheEnvironmentAndItsRecord) {
  Object* doc = document();
  AttributeItem out[3] = {named("UserText"), item_obj_out(gattr::environment), item_list(gattr::resolved, nullptr, 0)};
  AttributeItem open[2] = {item_i32(gattr::element_kind, gsel::paragraph_start), gen_continue(3, out)};
  ASSERT_EQ(wobmth(doc, nullptr, gsel::env_start, 2, open), 0);
  DocumentData* d = gendoc_data(doc);
  EXPECT_EQ(out[1].v.obj, d->environment);
  EXPECT_EQ(out[2].p.items, d->record);
  ASSERT_NE(d->record, nullptr);
  EXPECT_EQ(d->record[envslot::font_family].text_view(), "Courier");
  EXPECT_EQ(d->element_name.view(), "UserText");
  host_delete(doc);
}

}  // namespace
}  // namespace testing_support
