// The document-event protocol of GENDOC.DOCUMENT: brackets, the table chain,
// cells, stacked values, captions, associations and the failed flag.
#include "gendoc_fixture.h"

namespace testing_support {
namespace {

// A failure other than st::reported. Set as a table's answer, it makes the document log an error
// itself, which st::reported does not.
constexpr Status kFailure = st::make(0x80122077u);

// One event with its items, and the status and stack depth expected once it has been answered.
struct Step {
  int32_t selector;
  std::vector<AttributeItem> items;
  Status status;
  int32_t depth;  // of the environment stack afterwards
};

// The steps run in order on one document, so each depth depends on the steps before it.
struct Script {
  const char* name;
  std::vector<Step> steps;
};

// Marks a cell that opens no environment. The start and the end must both carry it: in the first
// script a marked pair leaves the depth at 1, while an unmarked end takes it from 2 to 1.
AttributeItem no_bracket() { return item_i32(attr::no_bracket, 1); }
AttributeItem named(const char* element) { return item_text(attr::style, element); }

class DocumentEvents : public GendocTest {};

// Depth counts the environments saved beneath the current one, not the open ones. That is why
// doc_start leaves 0 although the document then has an environment, and why table_start, which
// saves the document's, gives 1.
TEST_F(DocumentEvents, ScriptsKeepTheStackAndTheTableChain) {
  // In the first script the bracketed cell goes from 1 to 2 and back, format_cell opens and closes
  // within one event and so shows 1, and table_end returns to 0. Rows add no level. In the second
  // script the table events arrive with no table open and must answer 0 without touching the
  // stack.
  const Script scripts[] = {
      {"cells without brackets keep the depth",
       {{sel::doc_start, {named("Body")}, 0, 0},
        {sel::table_start, {}, 0, 1},
        {sel::row_start, {}, 0, 1},
        {sel::cell_start, {no_bracket(), named("DataCell")}, 0, 1},
        {sel::cell_end, {no_bracket()}, 0, 1},
        {sel::cell_start, {named("DataCell")}, 0, 2},
        {sel::cell_end, {}, 0, 1},
        {sel::format_cell, {named("HeaderCell")}, 0, 1},
        {sel::row_end, {}, 0, 1},
        {sel::table_end, {}, 0, 0}}},
      {"events without a table do nothing",
       {{sel::doc_start, {named("Body")}, 0, 0},
        {sel::cell_start, {named("DataCell")}, 0, 0},
        {sel::cell_end, {}, 0, 0},
        {sel::row_start, {}, 0, 0},
        {sel::colspec, {}, 0, 0},
        {sel::head_start, {}, 0, 0},
        {sel::modify_row, {}, 0, 0}}},
      {"paragraphs and associations nest",
       {{sel::doc_start, {named("Body")}, 0, 0},
        {sel::association_start, {}, 0, 1},
        {sel::paragraph_start, {named("UserText")}, 0, 2},
        {sel::paragraph_end, {}, 0, 1},
        {sel::format_paragraph, {named("UserText")}, 0, 1},
        {sel::association_end, {}, 0, 0},
        {sel::doc_end, {}, 0, 0}}},
  };
  for (const Script& script : scripts) {
    // A fresh document for each script, because a script may stop with its document still started,
    // as the second one does.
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
  // Checked once after all scripts, so table events sent without a table must also be silent in
  // the log.
  EXPECT_EQ(host_log_error_count(), 0) << log_;
}

// The document points at the innermost open table. A nested start puts a new table in front of the
// outer one, and its end must bring the outer one back, or later rows would go to a deleted table.
TEST_F(DocumentEvents, NestedTableIsCurrentUntilItsEnd) {
  Object* doc = document();
  ASSERT_EQ(send(doc, sel::doc_start, {named("Body")}), 0);
  ASSERT_EQ(send(doc, sel::table_start), 0);
  Object* outer = gendoc_data(doc)->table;
  ASSERT_EQ(send(doc, sel::table_start), 0);
  Object* inner = gendoc_data(doc)->table;
  ASSERT_NE(inner, outer);

  // The latest creation recorded is the inner table's. Starting from -1 tells a missing nested
  // item from one that says 0.
  const Call* made = recorder().last("table-new", sel::new_);
  ASSERT_NE(made, nullptr);
  int32_t nested = -1;
  for (const auto& it : made->items)
    if (it.id == attr::nested) nested = it.v.i32;
  EXPECT_EQ(nested, 1);

  ASSERT_EQ(send(doc, sel::row_start), 0);
  // The receiver shows which table the document passed the row to: the inner one while it is open,
  // the outer one after the inner end.
  EXPECT_EQ(recorder().last("table", sel::row_start)->receiver, inner);
  ASSERT_EQ(send(doc, sel::table_end), 0);
  EXPECT_EQ(gendoc_data(doc)->table, outer);
  ASSERT_EQ(send(doc, sel::row_start), 0);
  EXPECT_EQ(recorder().last("table", sel::row_start)->receiver, outer);
  ASSERT_EQ(send(doc, sel::table_end), 0);
  // The chain is empty after the outermost end, and both tables have been deleted, not just
  // unhooked.
  EXPECT_EQ(gendoc_data(doc)->table, nullptr);
  EXPECT_EQ(recorder().tables_deleted, 2);
  host_delete(doc);
}

// One failing table_end sets the failed flag, and from then on the events listed below answer
// st::reported without doing their work.
TEST_F(DocumentEvents, AfterOneFailureEveryFlagTestingEventRefuses) {
  Object* doc = document();
  ASSERT_EQ(send(doc, sel::doc_start, {named("Body")}), 0);
  ASSERT_EQ(send(doc, sel::table_start), 0);
  // The recorder gives this status when the table receives table_end, so the failure comes from
  // the table and the document has to handle it.
  recorder().table_answers[sel::table_end] = kFailure;
  EXPECT_EQ(send(doc, sel::table_end), st::reported);
  EXPECT_EQ(gendoc_data(doc)->failed, 1);
  EXPECT_EQ(host_log_error_count(), 1) << log_;

  // Starts, ends, table parts, captions and end_run are all tried. Ends refuse as well, so a
  // failed document cannot be unwound by sending the missing end events.
  for (int32_t selector : {sel::table_start, sel::row_start, sel::cell_start, sel::cell_end, sel::format_cell,
                           sel::paragraph_start, sel::env_start, sel::env_end, sel::caption_start,
                           sel::association_start, sel::end_run, sel::head_start, sel::colspec})
    EXPECT_EQ(send(doc, selector, {named("DataCell")}), st::reported) << selector;
  // Thirteen refusals add nothing to the log; the count is still that of the first failure.
  EXPECT_EQ(host_log_error_count(), 1) << "logged once";
  // Stacked values test no flag: the text still goes to the subclass.
  EXPECT_EQ(send(doc, sel::stacked_value_start), 0);
  EXPECT_EQ(recorder().count("doc", sel::format_text), 1);
  host_delete(doc);
}

// The marks on the first and last values decide where breaks go: three values have two gaps, so
// two break_line calls. The cell and the three values carry four texts in all, yet format_text is
// called twice.
TEST_F(DocumentEvents, ThreeStackedValuesMakeTwoLineBreaks) {
  Object* doc = document();
  ASSERT_EQ(send(doc, sel::doc_start, {named("Body")}), 0);
  ASSERT_EQ(send(doc, sel::table_start), 0);
  ASSERT_EQ(send(doc, sel::stacked_cell_start, {item_text(attr::cell_text, "first"), named("DataCell")}), 0);
  const AttributeItem first = item_i32(attr::first_stacked_value, 1);
  const AttributeItem last = item_i32(attr::last_stacked_value, 1);
  // Each pair gives the extra item for a value's start and for its end. An item with id 0 matches
  // neither mark, so the middle value goes out as neither first nor last.
  for (auto [start, end] : {std::pair{first, item_i32(0, 0)}, std::pair{item_i32(0, 0), item_i32(0, 0)},
                            std::pair{item_i32(0, 0), last}}) {
    ASSERT_EQ(send(doc, sel::stacked_value_start, {start, item_text(attr::cell_text, "v")}), 0);
    ASSERT_EQ(send(doc, sel::stacked_value_end, {end}), 0);
  }
  ASSERT_EQ(send(doc, sel::stacked_cell_end), 0);
  EXPECT_EQ(recorder().count("doc", sel::break_line), 2);
  EXPECT_EQ(recorder().count("doc", sel::format_text), 2);
  // The stacked cell has closed its bracket, which leaves the table's level.
  EXPECT_EQ(depth(doc), 1);
  host_delete(doc);
}

// format_caption is a whole caption in one event: it starts, writes and ends it. Afterwards
// in_caption is back to 0 while caption_ended stays set for what follows.
TEST_F(DocumentEvents, CaptionsAndAssociationsKeepTheirMarks) {
  Object* doc = document();
  ASSERT_EQ(send(doc, sel::doc_start, {named("Body")}), 0);
  ASSERT_EQ(send(doc, sel::format_caption,
                 {item_text(attr::cell_text, "Caption"), item_text(attr::caption_position, "T"),
                  item_i32(attr::caption_value, 5)}),
            0);
  // The pointer is kept across the later events, which change the same data in place.
  DocumentData* d = gendoc_data(doc);
  EXPECT_EQ(d->caption_ended, 1);
  EXPECT_EQ(d->in_caption, 0);
  EXPECT_EQ(d->caption_position, 'T');
  const Call* end = recorder().last("doc", sel::caption_end);
  ASSERT_NE(end, nullptr);
  // The caption's text and position are used up before the end; the value is the one item that
  // caption_end receives.
  ASSERT_EQ(end->items.size(), 1u);
  EXPECT_EQ(end->items[0].id, attr::caption_value);
  EXPECT_EQ(end->items[0].v.i32, 5);

  ASSERT_EQ(send(doc, sel::association_start), 0);
  EXPECT_EQ(d->in_association, 1);
  ASSERT_EQ(send(doc, sel::association_end), 0);
  // The mark left by the caption is gone once the association ends, so it does not carry over into
  // the next association.
  EXPECT_EQ(d->caption_ended, 0);
  EXPECT_EQ(d->in_association, 0);
  host_delete(doc);
}

// Section starts treat a failing table differently from table_end: the event answers 0 and the
// failed flag stays clear, so the document can go on.
TEST_F(DocumentEvents, FailingSectionEventsAnswerZeroButAreLogged) {
  Object* doc = document();
  ASSERT_EQ(send(doc, sel::doc_start, {named("Body")}), 0);
  ASSERT_EQ(send(doc, sel::table_start), 0);
  // Two different failures are set, yet one error is expected. The plain failure is logged, while
  // st::reported says that the error was already logged and must not be logged again.
  recorder().table_answers[sel::head_start] = kFailure;
  recorder().table_answers[sel::body_start] = st::reported;
  EXPECT_EQ(send(doc, sel::head_start), 0);
  EXPECT_EQ(send(doc, sel::body_start), 0);
  EXPECT_EQ(host_log_error_count(), 1) << log_;
  EXPECT_EQ(gendoc_data(doc)->failed, 0);
  host_delete(doc);
}

TEST_F(DocumentEvents, BracketAnswersTheEnvironmentAndItsRecord) {
  Object* doc = document();
  // The last two items go in empty. The bracket writes its answers into this very array, even
  // though it reaches the array through a continuation.
  AttributeItem out[3] = {named("UserText"), item_obj_out(attr::environment), item_list(attr::resolved, nullptr, 0)};
  // The call passes two items, but the second leads on to the three in out, so the bracket reads
  // four.
  AttributeItem open[2] = {item_i32(attr::element_kind, sel::paragraph_start), gen_continue(3, out)};
  ASSERT_EQ(wobmth(doc, nullptr, sel::env_start, 2, open), 0);
  DocumentData* d = gendoc_data(doc);
  EXPECT_EQ(out[1].v.obj, d->environment);
  // The caller gets the document's own record pointer, not a copy of the record.
  EXPECT_EQ(out[2].p.items, d->record);
  ASSERT_NE(d->record, nullptr);
  // A record is indexed by slot number, so a value is read without searching for its id.
  EXPECT_EQ(d->record[envslot::font_family].text_view(), "Courier");
  EXPECT_EQ(d->element_name.view(), "UserText");
  host_delete(doc);
}

// After every bracket the caller's out items, the document and the manager
// agree on the current environment, its record and its name, down to the end
// of the outermost bracket, which leaves none.
TEST_F(DocumentEvents, EveryBracketAnswersTheCallersOutItems) {
  Object* doc = document();
  DocumentData* d = gendoc_data(doc);
  // The state expected after one bracket. For an end, the name is that of the enclosing
  // environment which becomes current again, not of the one that closed.
  struct Step {
    int32_t selector;
    const char* style;  // null: no style item
    const char* name;
    bool record;
  };
  // Three levels are opened, the innermost is closed, opened and closed again, and then all are
  // unwound. Reopening DataCell checks that an environment used before is answered as fully as a
  // new one.
  const Step steps[] = {
      {sel::env_start, "Body", "Body", true},         {sel::env_start, "UserText", "UserText", true},
      {sel::env_start, "DataCell", "DataCell", true}, {sel::env_end, nullptr, "UserText", true},
      {sel::env_start, "DataCell", "DataCell", true}, {sel::env_end, nullptr, "UserText", true},
      {sel::env_end, nullptr, "Body", true},          {sel::env_end, nullptr, "", false},
  };
  for (const Step& step : steps) {
    // The array has the same shape for starts and ends; an end just leaves the first entry out of
    // the call.
    AttributeItem items[4] = {named(step.style ? step.style : ""), item_obj_out(attr::environment),
                              item_list(attr::resolved, nullptr, 0), item_text(attr::element_name_out, {})};
    const bool styled = step.style != nullptr;
    // An end starts at the second entry and passes three items, so it carries no style. The out
    // items keep indexes 1 to 3 either way.
    ASSERT_EQ(wobmth(doc, nullptr, step.selector, styled ? 4 : 3, styled ? items : items + 1), 0) << step.name;
    EXPECT_EQ(d->environment, manager_of(doc)->current) << step.name;
    EXPECT_EQ(d->record != nullptr, step.record) << step.name;
    EXPECT_EQ(d->element_name.view(), step.name);
    EXPECT_EQ(items[1].v.obj, d->environment) << step.name;
    EXPECT_EQ(items[2].p.items, d->record) << step.name;
    EXPECT_EQ(items[3].text_view(), step.name);
  }
  host_delete(doc);
}

}  // namespace
}  // namespace testing_support

namespace testing_support {
namespace {

// A list that continues into itself is read a bounded number of times.
TEST_F(DocumentEvents, ContinuationChainsEnd) {
  // The second entry is filled in afterwards, because the continuation needs the address of the
  // array it sits in.
  AttributeItem cyclic[2] = {item_text(attr::style, "DataCell"), item_i32(0, 0)};
  cyclic[1] = gen_continue(2, cyclic);
  int32_t seen = 0;
  gen_each_item(2, cyclic, [&](AttributeItem&) { ++seen; });
  // Each pass reads the style once and then meets the continuation. The first pass needs no
  // continuation followed, hence one more than the limit.
  EXPECT_EQ(seen, kMaxContinuations + 1);

  Object* doc = document();
  ASSERT_EQ(send(doc, sel::doc_start, {item_text(attr::style, "Body")}), 0);
  ASSERT_EQ(send(doc, sel::table_start), 0);
  // Rereading the list does no harm to a bracket: it keeps the same style and answers 0.
  EXPECT_EQ(wobmth(doc, nullptr, sel::cell_start, 2, cyclic), 0);
  EXPECT_EQ(gendoc_data(doc)->element_name.view(), "DataCell");
  EXPECT_EQ(wobmth(doc, nullptr, sel::cell_end, 2, cyclic), 0);
  host_delete(doc);
}

}  // namespace
}  // namespace testing_support
