// GENDOC.ODA through the class system: style choice and its fallbacks,
// document creation and renewal, anchors and reference names, titles as a
// frameless table, paging, the end of a destination, and a view made by
// add_output.
#include <gtest/gtest.h>

#include "adapter_fixture.h"
#include "host/services/results.h"
#include "yol/include/output_paths.h"

using namespace testing_support;

namespace {

using Adapter = AdapterTest;

// Gives the name of the style the adapter holds at this moment, or empty text when it holds none,
// so a test can compare the result without a null check first. The style data keeps only a handle
// to the name, which the string manager passed in turns into text.
std::string style_name(Object* a, Object* strings) {
  Object* style = genoda_data(a)->oda.interface_object;
  if (!style) return "";
  return yolgstr_copy(strings, data_of<StyleData>(style, style->cls)->name);
}

// One request for styles and its outcome. The lookups are the exact names asked for, in order, so
// an extra or missing lookup fails as much as a wrong one. An empty message list means that no
// M225 may be logged.
struct StyleCase {
  const char* name;
  const char* package;
  std::vector<const char*> styles;  // style names, in the request's order
  std::vector<std::string> lookups;
  const char* chosen;
  std::vector<std::string> messages;
};

TEST_F(Adapter, StyleIsLookedUpWithFallbacksThatNeverStopTheDestination) {
  const StyleCase cases[] = {
      {"none, generic", "tgen", {}, {"Styles.Default"}, "Styles.Default", {"M225 [] [Styles.Default]"}},
      {"none, printer", "printer", {}, {"Styles.Printer"}, "Styles.Printer", {"M225 [] [Styles.Printer]"}},
      {"short name", "tgen", {"Blue"}, {"Blue", "Styles.Blue"}, "Styles.Blue", {}},
      {"two names: the last first", "tgen", {"Plain", "Nope"}, {"Nope", "Styles.Nope", "Plain"}, "Plain", {}},
      {"unknown", "tgen", {"Nope"}, {"Nope", "Styles.Nope", "Styles.Default"}, "Styles.Default",
       {"M225 [Nope] [Nope]", "M225 [Nope] [Styles.Default]"}},
      {"the default asked for", "tgen", {"Default"}, {"Default", "Styles.Default"}, "Styles.Default", {}},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Lookups and log gather across cases, so both start empty here. The adapter is new for each
    // case too, since a style left from an earlier presentation would change the fallback.
    style_lookups().clear();
    log_.clear();
    Object* a = adapter(c.package);
    std::vector<AttributeItem> options;
    // Each name becomes an item of its own under the same attribute, so the order of the items is
    // all that ranks them. With Plain then Nope, the adapter tries Nope, then Styles.Nope, then
    // finds Plain and never asks for the default.
    for (const char* s : c.styles) options.push_back(item_text(attr::style, s));
    EXPECT_EQ(present(a, options), 0);
    EXPECT_EQ(style_lookups(), c.lookups);
    EXPECT_EQ(style_name(a, strings_), c.chosen);
    for (const std::string& m : c.messages) EXPECT_NE(log_.find(m), std::string::npos) << m;
    // This binds only where no message is expected: there the log must be free of M225. For the
    // other cases the loop above does the checking.
    EXPECT_EQ(log_.find("M225"), c.messages.empty() ? std::string::npos : log_.find("M225"));
    EXPECT_NE(data(a)->document, nullptr);
  }
}

TEST_F(Adapter, WithoutAnyStyleTheDestinationRunsWithoutOneAfterMessage226) {
  // With no known styles even the lookup of the default fails. The presentation must still return
  // 0 and start the document, and only the interface object stays null.
  known_styles().clear();
  Object* a = adapter();
  EXPECT_EQ(present(a), 0);
  EXPECT_NE(log_.find("M226"), std::string::npos);
  EXPECT_EQ(data(a)->oda.interface_object, nullptr);
  EXPECT_EQ(lines("doc doc_start"), std::vector<std::string>{"doc doc_start 380=\"Body\""});
}

TEST_F(Adapter, FirstPresentationCreatesAndStartsTheDocumentAndALaterOneRenewsIt) {
  Object* a = adapter();
  ASSERT_EQ(present(a, {item_text(attr::style, "Plain"), item_text(attr::text, "Hello")}), 0);
  EXPECT_EQ(joined(), golden("presentation_first.txt"));
  // Emptying the trace between the two presentations keeps the creation events out of the second
  // golden text, which then holds the renewal alone.
  trace_lines().clear();
  ASSERT_EQ(present(a, {item_text(attr::style, "Nope")}), 0);
  // The previous style stays, and the message names both.
  EXPECT_NE(log_.find("M225 [Nope] [Plain]"), std::string::npos);
  EXPECT_EQ(style_name(a, strings_), "Plain");
  EXPECT_EQ(joined(), golden("presentation_renew.txt"));
}

TEST_F(Adapter, ADocumentThatAsksNotToRestartIsNotStartedAgain) {
  Object* a = adapter();
  ASSERT_EQ(present(a), 0);
  trace_lines().clear();
  // The recording document will now answer renew with 1. The adapter takes this as a request not
  // to be started again, not as a failure: present still returns 0, renew is sent once and
  // doc_start not at all.
  document_answers()[sel::renew] = 1;
  ASSERT_EQ(present(a), 0);
  EXPECT_TRUE(lines("doc doc_start").empty());
  EXPECT_EQ(lines("doc renew").size(), 1u);
}

TEST_F(Adapter, AStyleGivenAsAnObjectIsCopied) {
  Object* given = nullptr;
  ASSERT_EQ(make_style(strings_, "Mine", &given), 0);
  made_.push_back(given);
  Object* a = adapter();
  ASSERT_EQ(present(a, {item_obj(attr::style, given)}), 0);
  // The suffix in the name shows that the adapter holds a copy and not the object passed in. A
  // style given as an object is also never looked up by name.
  EXPECT_EQ(style_name(a, strings_), "Mine copy");
  EXPECT_TRUE(style_lookups().empty());
}

// An anchor and the reference names that follow from it. Trailing digits count as the number and
// the rest as the stem, so abc7 goes on to abc8. An anchor made of digits alone has no stem to
// split off, so 123 is kept whole and becomes 1231. A refused or absent anchor on a new adapter
// leaves IDX.
struct AnchorCase {
  const char* anchor;
  bool refused;
  const char* first;  // the reference name after presentation
  const char* next;   // after make_ref with 195
};

TEST_F(Adapter, AnchorsAreCheckedAndReferenceNamesNumbered) {
  const AnchorCase cases[] = {
      {nullptr, false, "IDX", "IDX1"},    {"abc7", false, "abc7", "abc8"},     {"123", false, "123", "1231"},
      {"a(b", true, "IDX", "IDX1"},       {"a\"b", true, "IDX", "IDX1"},       {"it's", true, "IDX", "IDX1"},
      {"a b", true, "IDX", "IDX1"},       {"Report", false, "Report", "Report1"},
  };
  for (const AnchorCase& c : cases) {
    SCOPED_TRACE(c.anchor ? c.anchor : "(none)");
    log_.clear();
    Object* a = adapter();
    std::vector<AttributeItem> options;
    if (c.anchor) options.push_back(item_text(attr::anchor, c.anchor));
    ASSERT_EQ(present(a, options), 0);
    // Comparing the two truth values checks both directions: a refused anchor must log M530, and
    // an accepted one must not.
    EXPECT_EQ(log_.find("M530") != std::string::npos, c.refused);
    EXPECT_EQ(data(a)->reference_name.view(), c.first);
    ASSERT_EQ(send(a, sel::make_ref, item_i32(attr::advance_number, 1)), 0);
    EXPECT_EQ(data(a)->reference_name.view(), c.next);
    auto* doc = data_of<RecordingDocument>(data(a)->document, data(a)->document->cls);
    EXPECT_EQ(doc->reference.view(), c.next);  // the document is given the name too
  }
}

TEST_F(Adapter, ARefusedAnchorKeepsThePreviousOne) {
  Object* a = adapter();
  ASSERT_EQ(present(a, {item_text(attr::anchor, "first")}), 0);
  // The refusal does not make the presentation fail: it returns 0, logs M530 and sets bad_anchor.
  // As an accepted anchor is already there, the next reference is first1 and not IDX1, the name a
  // new adapter would fall back to.
  ASSERT_EQ(present(a, {item_text(attr::anchor, "se(cond")}), 0);
  EXPECT_NE(log_.find("M530 [se(cond]"), std::string::npos);
  EXPECT_EQ(data(a)->bad_anchor, 1);
  ASSERT_EQ(send(a, sel::make_ref, item_i32(attr::advance_number, 1)), 0);
  EXPECT_EQ(data(a)->reference_name.view(), "first1");
}

TEST_F(Adapter, SetAnchorSplitsTrailingDigits) {
  Object* a = started();
  const std::pair<const char*, const char*> cases[] = {{"Sec12", "Sec13"}, {"42", "421"}, {"x", "x1"}};
  // The cases run on one adapter, so each set_anchor must replace both the stem and the number
  // left by the case before. After Sec13, the anchor 42 has to give 421, with nothing of Sec in
  // it.
  for (auto [anchor, next] : cases) {
    ASSERT_EQ(send(a, sel::set_anchor, item_text(attr::positional, anchor)), 0);
    ASSERT_EQ(send(a, sel::make_ref, item_i32(attr::advance_number, 1)), 0);
    EXPECT_EQ(data(a)->reference_name.view(), next) << anchor;
  }
}

// ---- titles ----

AttributeItem title_list(std::vector<Object*>& titles) {
  // The item borrows the vector's storage and copies no titles, so the vector must outlive the
  // send and must not grow in between. The length is narrowed to 16 bits.
  AttributeItem it = item_of(attr::positional, 26);
  it.v.counted.len = static_cast<uint16_t>(titles.size());
  it.p.ptr = titles.data();
  return it;
}

TEST_F(Adapter, TwelveTitlesWriteTenRowsAndEmptyEntriesDoNotCount) {
  Object* a = started();
  data(a)->page_pending = 0;
  std::vector<Object*> titles;
  // The null entry comes first on purpose. If it took up one of the ten rows, the last string
  // written would be Title 9; as it does not count, the rows run from Title 1 to Title 10, and
  // titles 11 and 12 are dropped without an error.
  titles.push_back(nullptr);
  for (int i = 1; i <= 12; ++i) titles.push_back(title("Title " + std::to_string(i)));
  ASSERT_EQ(send(a, sel::title, item_obj(attr::positional, strings_), title_list(titles), item_i32(attr::write_now, 1)),
            0);
  EXPECT_EQ(lines("doc row_start").size(), 10u);
  EXPECT_EQ(lines("doc put_string").front(), "doc put_string =\"Title 1\"");
  EXPECT_EQ(lines("doc put_string").back(), "doc put_string =\"Title 10\"");
  EXPECT_EQ(trace_lines().front(),
            "doc table_start 674=3 278=\"100%\" 1026=0 676=\"void\" 679=\"none\" 673=5");
  EXPECT_EQ(trace_lines().back(), "doc table_end");
}

TEST_F(Adapter, TitlesWithoutWriteNowAreRememberedForTheNextPage) {
  Object* a = started();
  std::vector<Object*> titles = {title("One"), title("Two")};
  ASSERT_EQ(send(a, sel::title, item_obj(attr::positional, strings_), title_list(titles)), 0);
  EXPECT_TRUE(trace_lines().empty());
  // Without write_now the titles only fill slots and nothing reaches the document. The next
  // new_title writes them and sets the count back to 0, so they are not repeated on the page
  // after.
  EXPECT_EQ(data(a)->title_slot_count, 2);
  ASSERT_EQ(send(a, sel::new_title), 0);
  EXPECT_EQ(lines("doc put_string").size(), 2u);
  EXPECT_EQ(data(a)->title_slot_count, 0);
  trace_lines().clear();
  ASSERT_EQ(send(a, sel::new_title), 0);  // nothing left: the empty table still
  EXPECT_EQ(trace_lines().size(), 2u);
}

TEST_F(Adapter, PrintDirectiveTitlesGetTheirLabelInANestedTable) {
  Object* a = started();
  data(a)->page_pending = 0;
  // The three titles cover the forms of the directive: a digit before the z with text after it, no
  // digit and no text, and text without a digit.
  std::vector<Object*> titles = {title("%2zBeware", 'l'), title("%z"), title("%zAB")};
  ASSERT_EQ(send(a, sel::title, item_obj(attr::positional, strings_), title_list(titles), item_i32(attr::write_now, 1)),
            0);
  EXPECT_EQ(joined(), golden("directive_titles.txt"));
}

TEST_F(Adapter, ANoteTitleGoesIntoOneOfTheTenSlotsAndNoOther) {
  Object* a = started();
  data(a)->page_pending = 0;
  std::vector<Object*> one = {title("Note")};
  // Valid positions are 0 to 9, so 10 is the first one too high and -1 is too low. Each is refused
  // with st::reported, and the count checked after the loop shows that a refused note leaves no
  // trace in the slots.
  for (int32_t position : {10, 11, -1}) {
    EXPECT_EQ(send(a, sel::title, item_obj(attr::positional, strings_), title_list(one), item_i32(attr::write_now, 1),
                   item_i32(attr::note_title, 1), item_i32(attr::title_position, position)),
              st::reported)
        << position;
  }
  EXPECT_EQ(data(a)->title_slot_count, 0);
  // Position 9 is the last valid slot. The page is not pending, so the note is written at once,
  // and the slot also keeps the very object that was passed.
  ASSERT_EQ(send(a, sel::title, item_obj(attr::positional, strings_), title_list(one), item_i32(attr::write_now, 1),
                 item_i32(attr::note_title, 1), item_i32(attr::title_position, 9)),
            0);
  EXPECT_EQ(data(a)->title_slots[9], one[0]);
  EXPECT_EQ(lines("doc put_string"), std::vector<std::string>{"doc put_string =\"Note\""});
  // On a page still to start the note waits in its slot, and the title count
  // reaches it: the page's title table shows it.
  data(a)->page_pending = 1;
  std::vector<Object*> other = {title("Later")};
  ASSERT_EQ(send(a, sel::title, item_obj(attr::positional, strings_), title_list(other), item_i32(attr::write_now, 1),
                 item_i32(attr::note_title, 1), item_i32(attr::title_position, 3)),
            0);
  // The count is the slot's index plus one, 3 + 1 = 4, because new_title has to walk that far to
  // meet the note. Slots 0 to 2 are empty and write no string. The earlier note in slot 9 lies
  // beyond the count, so it is not written a second time.
  EXPECT_EQ(data(a)->title_slot_count, 4);
  trace_lines().clear();
  ASSERT_EQ(send(a, sel::new_title), 0);
  EXPECT_EQ(lines("doc put_string"), std::vector<std::string>{"doc put_string =\"Later\""});
}

// ---- paging and the end of a destination ----

OutputInterface plain_output(Object* strings) {
  // Value initialisation leaves the members not set here at null or zero, among them the output
  // and the view name, which a test that needs them fills in itself.
  OutputInterface out{};
  out.string_manager = strings;
  out.scope_count = -1;
  return out;
}

TEST_F(Adapter, APageRequestSetsTheDefaultsAndATermWithoutOutputSendsNoClosingPage) {
  Object* a = started();
  // The two settings arrive as different types, and both must end as whole numbers. The double is
  // cut and not rounded, so 3.9 gives 3. The request itself writes nothing: it stores the defaults
  // and marks a page as pending.
  ASSERT_EQ(send(a, sel::page, item_double(attr::page_setting_1, 3.9), item_i32(attr::page_setting_2, 5)), 0);
  EXPECT_EQ(data(a)->page_default_1, 3);
  EXPECT_EQ(data(a)->page_default_2, 5);
  EXPECT_EQ(data(a)->page_pending, 1);
  ASSERT_EQ(send(a, sel::term), 0);
  EXPECT_TRUE(lines("oda new_page").empty());
  EXPECT_TRUE(lines("doc end_run").empty());
}

TEST_F(Adapter, GenericPagingStartsTheFirstPageAtTheFirstOutputAndTermClosesIt) {
  Object* a = started();
  data(a)->generic_paging = 1;
  OutputInterface out = plain_output(strings_);
  // The first setup finds a page pending and starts it; the second must add no further page. The
  // trace is compared only after term, so the golden text covers the opening and the closing
  // together.
  ASSERT_EQ(send(a, sel::setup, item_ptr(0, &out), item_obj(0, nullptr)), 0);
  ASSERT_EQ(send(a, sel::setup, item_ptr(0, &out), item_obj(0, nullptr)), 0);  // no page pending now
  EXPECT_EQ(data(a)->page_setting_1, 2);
  ASSERT_EQ(send(a, sel::term), 0);
  EXPECT_EQ(joined(), golden("paging_term.txt"));
}

TEST_F(Adapter, ByViewsAreOnlyRecordedBySetup) {
  add_test_class({"TGEN", "BY_VIEW", "YOL.YOL", static_cast<int32_t>(sizeof(YolData)), {}, {}});
  Object* view = nullptr;
  ASSERT_EQ(host_new_inst("tgen", "by_view", &view, nullptr), 0);
  Object* a = started();
  data(a)->generic_paging = 1;
  OutputInterface out = plain_output(strings_);
  // Paging is on and no page has begun, so an ordinary setup would start one here. Because the
  // second item is a BY_VIEW object, the adapter only stores it and sends no new_page.
  ASSERT_EQ(send(a, sel::setup, item_ptr(0, &out), item_obj(0, view)), 0);
  EXPECT_EQ(data(a)->by_view, view);
  EXPECT_TRUE(lines("oda new_page").empty());
  host_delete(view);  // the adapter's reference follows the view
  EXPECT_EQ(data(a)->by_view_ref.object, nullptr);
}

TEST_F(Adapter, AFailedDocumentTurnsGuardedMethodsIntoQuietFailures) {
  Object* a = started();
  auto* doc = data_of<RecordingDocument>(data(a)->document, data(a)->document->cls);
  doc->failed = 1;
  // The log is emptied after the flag is set, so what it holds at the end comes from the four
  // calls alone. Each must return st::reported before it sends anything to the document, and add
  // no message of its own.
  log_.clear();
  OutputInterface out = plain_output(strings_);
  EXPECT_EQ(send(a, sel::setup, item_ptr(0, &out), item_obj(0, nullptr)), st::reported);
  EXPECT_EQ(send(a, sel::put_string, item_text(attr::positional, "x")), st::reported);
  EXPECT_EQ(send(a, sel::page), st::reported);
  EXPECT_EQ(send(a, sel::term), st::reported);
  EXPECT_TRUE(trace_lines().empty());
  EXPECT_TRUE(log_.empty()) << log_;
}

TEST_F(Adapter, EventsAreForwardedToTheDocumentUnchanged) {
  Object* a = started();
  for (int32_t s : {sel::format_text, sel::paragraph_start, sel::paragraph_end, sel::format_paragraph, sel::image,
                    sel::break_line, sel::line, sel::layout_start, sel::layout_end, sel::region, sel::put_string}) {
    trace_lines().clear();
    ASSERT_EQ(send(a, s, item_text(attr::into_set, "t"), item_i32(attr::value_type, 2)), 0);
    // The expected line is built by the same helper from the same two items, so a change in their
    // number, order, id or value would show. The temporary vector lives until the end of the full
    // expression, which keeps its data pointer valid.
    EXPECT_EQ(trace_lines(), std::vector<std::string>{trace_line("doc", s, 2, std::vector<AttributeItem>{
                                                                                item_text(attr::into_set, "t"),
                                                                                item_i32(attr::value_type, 2)}
                                                                                .data())});
  }
}

TEST_F(Adapter, DeleteClosesAndDeletesTheDocument) {
  Object* a = started();
  // The test deletes the adapter itself, so the fixture has to let go of it first. The trace does
  // not belong to the adapter and can still be read afterwards, where it must show a single close.
  forget(a);
  EXPECT_EQ(host_delete(a), 0);
  EXPECT_EQ(lines("doc close").size(), 1u);
}

TEST_F(Adapter, AddOutputMakesTheViewOfTheOutputAfterTheAdapterSetup) {
  Object* a = started();
  ASSERT_EQ(send(a, sel::set_attrs, item_text(attr::adapter_family, "TGEN")), 0);
  Pool* pool = wmrpc(0, 1024, 0, nullptr);
  Object* output = nullptr;
  // The output object is made in a pool of its own, which the test must release. That sets the
  // order at the end: adapter, then output, then pool, since the pool has to outlast the object
  // made in it.
  const AttributeItem in_pool = item_ptr(attr::pool, pool);
  ASSERT_EQ(host_new_inst("base", "object", &output, &in_pool), 0);
  OutputInterface out = plain_output(strings_);
  out.output = output;
  out.view_name = yolstxt(strings_, "VIEW", 4);
  data(a)->generic_paging = 1;
  ASSERT_EQ(send(a, sel::add_output, item_ptr(0, &out)), 0);
  EXPECT_EQ(lines("oda new_page").size(), 1u);  // the adapter's setup ran: the first page
  ASSERT_EQ(send(a, sel::end_output, item_ptr(0, &out)), 0);
  EXPECT_EQ(lines("doc flush_buf").size(), 1u);
  forget(a);
  host_delete(a);
  host_delete(output);
  xmpoold(pool);
}

}  // namespace

namespace {

// A by view with room for its line. YolData must stay the first member, and the line must follow
// it directly: the class registers the attribute at the offset sizeof(YolData) with length 64, so
// a field put between them, or another capacity, has to be matched there.
struct ByViewData {
  YolData base;
  InlineText<64> line;
};

TEST_F(Adapter, TheByLineOfTheRecordedByViewIsWrittenCentredWhileBylineIsOn) {
  add_test_class({"TGEN", "BY_VIEW", "YOL.YOL", static_cast<int32_t>(sizeof(ByViewData)), {},
                  {{attr::byline, static_cast<int32_t>(sizeof(YolData)), attraccess::read_write, ty::text, 64, 0, 0}}});
  Object* view = nullptr;
  ASSERT_EQ(host_new_inst("tgen", "by_view", &view, nullptr), 0);
  made_.push_back(view);
  data_of<ByViewData>(view, view->cls)->line.set("Region=North");
  Object* a = started();
  OutputInterface out{};
  out.string_manager = strings_;
  ASSERT_EQ(send(a, sel::setup, item_ptr(0, &out), item_obj(0, view)), 0);
  trace_lines().clear();
  // The adapter takes the text from the view that setup recorded and sends it as one format_text
  // with the C justification. The caller passes no text.
  ASSERT_EQ(send(a, sel::byline, item_i32(attr::page_pending, 0)), 0);
  EXPECT_EQ(trace_lines(), std::vector<std::string>{"doc format_text =\"Region=North\" 2343='C'"});
  // Turning the option off does not make the request an error: the same call on the same view
  // returns 0 and writes nothing.
  ASSERT_EQ(host_option_set("NOBYLINE", ""), 0);
  trace_lines().clear();
  ASSERT_EQ(send(a, sel::byline, item_i32(attr::page_pending, 0)), 0);
  EXPECT_TRUE(trace_lines().empty());
}

}  // namespace
