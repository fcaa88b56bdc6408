// MARKUP.DOCUMENT made without an adapter: it finds its tagset by name (with
// the prefixed name and the default as fall-backs), copies the tagset's
// settings, fills its special characters from MAP and MAPSUB (replacements
// of any length), and runs events through the interpreter's hook with its
// flag stack balanced. Tagsets are compiled from source into the test store
// and restored with the document's own string manager, as the template path
// restores them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "destinations/generic/include/generic_module.h"
#include "destinations/markup/document/document.h"
#include "destinations/markup/document/tagset_choice.h"
#include "host/core/conditions.h"
#include "host/core/letter_case.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "tests/destinations/markup/markup_fixture.h"

using namespace testing_support;

namespace {

struct RunCall {
  std::string name;
  bool finish;
  int32_t depth;
  std::string event_name;
};

class MarkupDocument : public MarkupStoreTest {
 protected:
  void SetUp() override {
    MarkupStoreTest::SetUp();
    host_register_module("quvmrk", quvmrk);
    host_message_define(580, 506, "The tagset %1 was not found; the default tagset is used.");
    host_message_define(580, 507, "The default tagset was not found.");
    host_message_define(580, 515, "MAPSUB holds too few replacements: %1 characters, %3: %4");
    dir_ = std::filesystem::temp_directory_path() /
           ("yol_mupdoc_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    markup_set_tagset_lookup([this](Object*, Object* strings, std::string_view name) {
      return restore_with(std::string(name), strings);
    });
    markup_set_event_runner([this](Object* doc, const EventRun& r) {
      runs_.push_back({std::string(r.name), r.finish, r.flag_depth,
                       std::string(r.slots->value(tv::event_name))});
      (void)doc;
      return 0;
    });
    host_option_set("GENERIC", "");
  }
  void TearDown() override {
    markup_set_tagset_lookup({});
    markup_set_event_runner({});
    std::filesystem::remove_all(dir_);
    MarkupStoreTest::TearDown();
  }

  // A stored tagset restored with the caller's string manager; the caller owns it.
  Object* restore_with(std::string name, Object* strings) {
    asked_.emplace_back(name, 0);
    // Names are found in any case, as the template path finds them.
    for (const std::string& stored : stored_)
      if (lower_case(stored) == lower_case(name)) name = stored;
    if (!stored_.count(name)) return nullptr;
    return restore_stored_tagset(store_, name, strings, paths_);
  }

  Object* document(std::string_view tagset, std::string_view file, Status* status = nullptr) {
    paths_kept_.push_back((dir_ / std::string(file)).string());
    std::vector<AttributeItem> items = {item_text(attr::tagset, tagset), item_text(attr::file_path, paths_kept_.back()),
                                        item_i32(attr::markup_file_kind, 1)};
    Object* doc = nullptr;
    const Status s = host_new_inst("markup", "document", &doc, nullptr, size32(items.size()), items.data());
    if (status) *status = s;
    return doc;
  }

  std::string file(std::string_view name) {
    std::ifstream in(dir_ / std::string(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  static std::string text_attr(Object* doc, int16_t id) {
    AttributeItem it = item_of(id, ty::text);
    if (failed(send(doc, sel::get_attrs, it))) return "?";
    return std::string(it.text_view());
  }
  static int32_t int_attr(Object* doc, int16_t id) {
    AttributeItem it = item_of(id, ty::i32);
    return failed(send(doc, sel::get_attrs, it)) ? -99 : it.v.i32;
  }

  Status event(Object* doc, std::vector<AttributeItem> items) {
    return wobmth(doc, nullptr, sel::event_out, size32(items.size()), items.data());
  }

  std::filesystem::path dir_;
  std::vector<std::string> paths_kept_;
  std::vector<RunCall> runs_;
};

constexpr const char* kCsv =
    "OUTPUT_TYPE='csv' MAP='<&' MAPSUB='/&lt;/&amp;/' INDENT=3 SPLIT='|' DEFAULT_EVENT='fallback'"
    " NOBREAKSPACE='&nbsp;' COPYRIGHT='(c)' REGISTERED_TM='(r)' TRADEMARK='(tm)';"
    "DEFINE EVENT doc; START: PUT 'd'; FINISH: PUT 'e'; END;"
    "DEFINE EVENT line; PUT 'l'; END;"
    "DEFINE EVENT fallback; PUT 'f'; END;";

TEST_F(MarkupDocument, BindsATagsetByNameOnAFileAndCopiesItsSettings) {
  ASSERT_NE(compile("tagsets.t1", kCsv), nullptr);
  Status made = 0;
  Object* doc = document("t1", "t1.csv", &made);
  ASSERT_NE(doc, nullptr) << std::hex << made << " " << log_;
  MarkupDocData* d = markup_doc(doc);
  EXPECT_EQ(d->file_code, 15);
  EXPECT_EQ(d->content_flags, 0x200000);
  EXPECT_EQ(textout::owned_view(d->stream_option), "csv");
  EXPECT_EQ(d->indent_step, 3);
  EXPECT_EQ(text_attr(doc, attr::tagset_name), "t1");
  EXPECT_EQ(text_attr(doc, attr::tagset_split), "|");
  EXPECT_EQ(text_attr(doc, attr::tagset_space), "&nbsp;");
  EXPECT_EQ(int_attr(doc, attr::markup_file_kind), 1);
  EXPECT_EQ(int_attr(doc, attr::file_code), 15);
  // Generic mode: fixed stamps, no zoned texts.
  EXPECT_EQ(text_attr(doc, attr::creation_date), "YYYY-MM-DD");
  EXPECT_EQ(text_attr(doc, attr::long_release_text), "X.XX.XXLXDXXXXXXXX");
  EXPECT_EQ(text_attr(doc, attr::zoned_time), "");
  // Special characters: MAP, then 0x01, 0x02, 0x04, then the blank (the
  // text-output level asks for it).
  ASSERT_EQ(d->special.count, 6);
  EXPECT_EQ(replacement_text(d->special.replacements[0]), "&lt;");
  EXPECT_EQ(replacement_text(d->special.replacements[2]), "(c)");
  EXPECT_EQ(replacement_text(d->special.replacements[4]), "(tm)");
  EXPECT_EQ(d->special.chars[5], ' ');
  EXPECT_NE(d->default_event, nullptr);
  EXPECT_EQ(d->cellspec_event, d->default_event);  // no "cellspec": the default stands in
  // The name was looked up as given, then with the prefix.
  ASSERT_GE(asked_.size(), 2u);
  EXPECT_EQ(asked_[0].first, "t1");
  EXPECT_EQ(asked_[1].first, "tagsets.t1");
  EXPECT_EQ(host_delete(doc), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "t1.csv"));
  EXPECT_EQ(log_.find("ERROR"), std::string::npos) << log_;
}

TEST_F(MarkupDocument, MissingTagsetsFallBackToTheDefault) {
  ASSERT_NE(compile("Tagsets.default", "OUTPUT_TYPE='xml'; DEFINE EVENT x; PUT 'x'; END;"), nullptr);
  // No name binds the default; an unknown name is named in 506, then the default.
  Object* plain = document("", "plain.xml");
  ASSERT_NE(plain, nullptr) << log_;
  EXPECT_EQ(markup_doc(plain)->file_code, 9);
  EXPECT_EQ(host_delete(plain), 0);
  EXPECT_EQ(logged("was not found"), 0) << log_;
  // A name longer than any fixed buffer is looked up whole.
  const std::string long_name(70, 'n');
  Object* doc = document(long_name, "long.xml");
  ASSERT_NE(doc, nullptr) << log_;
  EXPECT_EQ(text_attr(doc, attr::tagset_name), "Tagsets.default");
  EXPECT_EQ(logged("The tagset " + long_name + " was not found"), 1) << log_;
  EXPECT_EQ(asked_[asked_.size() - 2].first, "tagsets." + long_name);
  EXPECT_EQ(host_delete(doc), 0);
}

TEST_F(MarkupDocument, WithoutADefaultTheDocumentIsNotMade) {
  Status s = 0;
  Object* doc = document("nothing", "none.xml", &s);
  EXPECT_EQ(doc, nullptr);
  EXPECT_EQ(s, st::reported);
  EXPECT_EQ(logged("The default tagset was not found."), 1) << log_;
}

// On a ready memory stream the document binds its tagset the same way, and
// the text it writes is cleaned by the tagset's MAP.
TEST_F(MarkupDocument, OnAMemoryStreamTheTagsetsMapCleansTheText) {
  ASSERT_NE(compile("tagsets.t1", kCsv), nullptr);
  Object* stream = nullptr;
  ASSERT_EQ(host_new_inst("yol", "stream_memory", &stream, nullptr), 0);
  AttributeItem items[] = {item_text(attr::tagset, "t1"), item_obj(attr::stream, stream)};
  Object* doc = nullptr;
  ASSERT_EQ(host_new_inst("markup", "document", &doc, nullptr, 2, items), 0) << log_;
  EXPECT_EQ(markup_doc(doc)->file_code, 15);
  // The text-output level's put_string writes the text itself (the markup
  // document's own sends it to the tagset as an event).
  ClassRecord* text_level = nullptr;
  ASSERT_EQ(host_find_class("genio", "document", &text_level), 0);
  AttributeItem text = item_text(0, "a<b&c");
  ASSERT_EQ(wobmth(doc, text_level, sel::put_string, 1, &text), 0) << log_;
  ASSERT_EQ(wobmth(doc, nullptr, sel::close, 0, nullptr), 0) << log_;
  EXPECT_EQ(host_delete(doc), 0);
  ASSERT_EQ(wobmth(stream, nullptr, sel::close, 0, nullptr), 0);
  std::string out(64, '\0');
  AttributeItem r[] = {item_ptr(attr::bytes, out.data()), item_i64(attr::stream_length, 64), item_i64(0, 0)};
  ASSERT_EQ(wobmth(stream, nullptr, sel::read, 3, r), 0);
  out.resize(static_cast<size_t>(r[2].v.i64));
  EXPECT_EQ(out, "a&lt;b&amp;c");
  EXPECT_EQ(host_delete(stream), 0);
}

// A replacement of any length is kept whole and written by the cleaning.
TEST_F(MarkupDocument, LongReplacementsAreKeptWhole) {
  const std::string longer = "\\textbackslash{}\\allowbreak{}\\relax{}";  // 38 bytes
  ASSERT_NE(compile("tagsets.tex", "OUTPUT_TYPE='troff' MAP='\\#' MAPSUB='~" + longer + "~\\#~';"), nullptr);
  Object* doc = document("tex", "t.tr");
  ASSERT_NE(doc, nullptr) << log_;
  MarkupDocData* d = markup_doc(doc);
  EXPECT_EQ(d->file_code, 19);
  ASSERT_GE(d->special.count, 2);
  EXPECT_EQ(replacement_text(d->special.replacements[0]), longer);
  AttributeItem call[] = {item_text(0, "a\\b"), item_i32(attr::clear_first, 1)};
  ASSERT_EQ(wobmth(doc, nullptr, sel::clean_string, 2, call), 0) << log_;
  EXPECT_EQ(std::string(d->clean.bytes, static_cast<size_t>(d->clean.fill)), "a" + longer + "b");
  EXPECT_EQ(host_delete(doc), 0);
}

TEST_F(MarkupDocument, ShortMapsubFailsTheDocument) {
  ASSERT_NE(compile("tagsets.short", "OUTPUT_TYPE='xml' MAP='<>&' MAPSUB='/&lt;/&gt;/';"), nullptr);
  Status s = 0;
  EXPECT_EQ(document("short", "short.xml", &s), nullptr);
  EXPECT_TRUE(failed(s));
  EXPECT_EQ(logged("MAPSUB holds too few replacements: 6 characters"), 1) << log_;
}

TEST_F(MarkupDocument, EventsRunThroughTheHookWithTheFlagStackBalanced) {
  ASSERT_NE(compile("tagsets.t1", kCsv), nullptr);
  Object* doc = document("t1", "ev.csv");
  ASSERT_NE(doc, nullptr) << log_;
  MarkupDocData* d = markup_doc(doc);
  ASSERT_EQ(event(doc, {item_text(0, "doc")}), 0) << log_;
  EXPECT_EQ(d->calls->flags.depth(), 1);
  ASSERT_EQ(event(doc, {item_text(0, "line")}), 0);  // start only: pushes and pops in one call
  ASSERT_EQ(event(doc, {item_text(0, "doc"), item_i32(attr::finish, 1)}), 0);
  EXPECT_EQ(d->calls->flags.depth(), 0);
  // A name the tagset lacks runs the default event under its own name.
  ASSERT_EQ(event(doc, {item_text(0, "missing_one")}), 0);
  EXPECT_EQ(d->calls->flags.depth(), 0);
  ASSERT_EQ(runs_.size(), 4u);
  EXPECT_EQ(runs_[0].name, "doc");
  EXPECT_EQ(runs_[0].depth, 1);
  EXPECT_TRUE(runs_[2].finish);
  EXPECT_EQ(runs_[3].event_name, "missing_one");
  // A document whose tag sub-context is gone writes nothing more.
  ASSERT_NE(d->tag_context, nullptr);
  host_context_mark_dead(d->tag_context, true);
  ASSERT_EQ(event(doc, {item_text(0, "doc")}), 0);
  EXPECT_EQ(runs_.size(), 4u);
  host_context_mark_dead(d->tag_context, false);
  // Without an adapter reset_tagset changes nothing.
  ASSERT_EQ(wobmth(doc, nullptr, sel::reset_tagset, 0, nullptr), 0);
  EXPECT_EQ(text_attr(doc, attr::tagset_name), "t1");
  EXPECT_EQ(host_delete(doc), 0);
}

// Documents share the named sub-contexts: the first one deleted leaves them
// to the other, which still runs its events.
TEST_F(MarkupDocument, ASharedSubContextStaysWhileADocumentUsesIt) {
  ASSERT_NE(compile("tagsets.t1", kCsv), nullptr);
  Object* first = document("t1", "a.csv");
  Object* second = document("t1", "b.csv");
  ASSERT_NE(first, nullptr) << log_;
  ASSERT_NE(second, nullptr) << log_;
  TaskContext* shared = markup_doc(second)->tag_context;
  EXPECT_EQ(markup_doc(first)->tag_context, shared);
  EXPECT_EQ(host_delete(first), 0);
  EXPECT_TRUE(xytrhdl(shared));
  ASSERT_EQ(event(second, {item_text(0, "line")}), 0);
  EXPECT_EQ(runs_.size(), 1u);
  EXPECT_EQ(host_delete(second), 0);
  EXPECT_FALSE(xytrhdl(shared));
}

// The adapter's choice: a name no store holds falls back after 506, to the
// report tagset for the QUVREPORT keyword in any case.
TEST_F(MarkupDocument, TheAdaptersFallBackByKeyword) {
  Object* fake_default = reinterpret_cast<Object*>(0x10);
  Object* fake_report = reinterpret_cast<Object*>(0x20);
  Object* fake_csv = reinterpret_cast<Object*>(0x30);
  std::vector<std::string> asked;
  auto lookup = [&](std::string_view name) -> Object* {
    asked.emplace_back(name);
    if (name == "Tagsets.default") return fake_default;
    if (name == "Tagsets.QuvReport10") return fake_report;
    if (name == "tagsets.csv") return fake_csv;
    return nullptr;
  };
  TagsetChoice c = choose_tagset(lookup, "csv", fallback_tagset("MARKUP"));
  EXPECT_EQ(c.tagset, fake_csv);
  EXPECT_EQ(c.name, "tagsets.csv");
  c = choose_tagset(lookup, "CSV2", fallback_tagset("MARKUP"));
  EXPECT_EQ(c.tagset, fake_default);
  EXPECT_EQ(logged("The tagset CSV2 was not found"), 1) << log_;
  c = choose_tagset(lookup, "nosuch", fallback_tagset("quvreport"));
  EXPECT_EQ(c.tagset, fake_report);
  EXPECT_EQ(c.name, "Tagsets.QuvReport10");
  EXPECT_EQ(fallback_tagset("QUVREPORTS"), "Tagsets.default");
  asked.clear();
  c = choose_tagset([&](std::string_view n) { asked.emplace_back(n); return nullptr; }, "", "Tagsets.default");
  EXPECT_EQ(c.tagset, nullptr);
  EXPECT_EQ(asked, (std::vector<std::string>{"tagsets.default", "tagsets.tagsets.default", "Tagsets.default"}));
  EXPECT_EQ(logged("The default tagset was not found."), 1) << log_;
}

// The document's events run through the tagset interpreter: the statements'
// text goes through the document's cleaning, its buffer and its file.
class MarkupDocumentStatements : public MarkupDocument {
 protected:
  void SetUp() override {
    MarkupDocument::SetUp();
    markup_set_event_runner({});
    host_step_conditions_clear();
  }
  std::string run_and_read(std::string_view file, const std::vector<std::vector<AttributeItem>>& calls) {
    Object* doc = document("t", file);
    EXPECT_NE(doc, nullptr) << log_;
    if (!doc) return "?";
    for (const auto& c : calls) EXPECT_EQ(event(doc, c), 0) << log_;
    EXPECT_EQ(host_delete(doc), 0) << log_;
    return this->file(file);
  }
};

TEST_F(MarkupDocumentStatements, EventsWriteTheirTextIntoTheFile) {
  ASSERT_NE(compile("tagsets.t", "OUTPUT_TYPE='xml' INDENT=2 MAP='<&' MAPSUB='/&lt;/&amp;/';"
                                 "DEFINE EVENT doc; START: PUTL '<doc>'; NDENT; FINISH: XDENT; PUTL '</doc>'; END;"
                                 "DEFINE EVENT item; PUT '<item>' LABEL NL; END;"
                                 "DEFINE EVENT note; SET $n LABEL; PUTQ $n; PUT ' ' $n NL; END;"),
            nullptr);
  const std::vector<std::vector<AttributeItem>> calls = {
      {item_text(0, "doc")},
      {item_text(0, "item"), item_i32(attr::event_clean_off, 0), item_text(attr::label, "a<b")},
      {item_text(0, "item")},  // no label: neither the literal before it nor the line end
      {item_text(0, "note"), item_text(attr::label, "n")},
      {item_text(0, "doc"), item_i32(attr::finish, 1)},
  };
  EXPECT_EQ(run_and_read("t.xml", calls), "<doc>\n  <item>a&lt;b\n  \"n\" n\n</doc>\n");
  EXPECT_TRUE(host_step_conditions().empty());
}

// A stream set in the middle of a line takes only its own text: what the
// line held before goes to the output it was written to.
TEST_F(MarkupDocumentStatements, AStreamSetInTheMiddleOfALineTakesOnlyItsOwnText) {
  ASSERT_NE(compile("tagsets.t", "OUTPUT_TYPE='xml';"
                                 "DEFINE EVENT e; PUT 'a' NL; PUT 'b'; SET $$s 'x'; PUT '|' $$s NL;"
                                 " OPEN $$t; PUT 'in t'; CLOSE; PUT 'c'; PUTSTREAM $$t; PUT NL; END;"),
            nullptr);
  EXPECT_EQ(run_and_read("s.xml", {{item_text(0, "e")}}), "a\nb|x\ncin t\n");
}

// The statement's OPTIONS, kept in the document's options dictionary, are
// what a tagset reads as $options, as they stand at each event; what the
// tagset set itself stands until the document's option changes.
TEST_F(MarkupDocumentStatements, TheDocumentsOptionsAreTheTagsetsOptions) {
  ASSERT_NE(compile("tagsets.t", "OUTPUT_TYPE='xml';"
                                 "DEFINE EVENT e; PUT '[' $options['Doc'] ']' NL; END;"
                                 "DEFINE EVENT own; SET $options['doc'] 'own'; END;"),
            nullptr);
  Object* doc = document("t", "o.xml");
  ASSERT_NE(doc, nullptr) << log_;
  Object* options = markup_doc(doc)->options;
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(send(options, sel::add, item_text(0, "DOC"), item_text(0, "help")), 0);
  EXPECT_EQ(event(doc, {item_text(0, "e")}), 0) << log_;
  EXPECT_EQ(event(doc, {item_text(0, "own")}), 0) << log_;
  EXPECT_EQ(event(doc, {item_text(0, "e")}), 0) << log_;
  EXPECT_EQ(send(options, sel::add, item_text(0, "DOC"), item_text(0, "quiet")), 0);
  EXPECT_EQ(event(doc, {item_text(0, "e")}), 0) << log_;
  EXPECT_EQ(host_delete(doc), 0) << log_;
  EXPECT_EQ(file("o.xml"), "[help]\n[own]\n[quiet]\n");
}

// A stream doubled in a loop stops at the run budget in a real document too,
// with its message, and the document is marked failed. (A stream put into
// itself is read before it is written: alternating the two on one stream
// made a copy of a few megabytes take minutes.)
TEST_F(MarkupDocumentStatements, AStreamDoubledInALoopStops) {
  ASSERT_NE(compile("tagsets.t", "OUTPUT_TYPE='xml'; DEFINE EVENT e; SET $$s 'abcdefgh';"
                                 " DO / WHILE 1; SET $$s $$s $$s; DONE; END;"),
            nullptr);
  Object* doc = document("t", "d.xml");
  ASSERT_NE(doc, nullptr) << log_;
  EXPECT_EQ(event(doc, {item_text(0, "e")}), st::reported);
  EXPECT_EQ(logged("stopped"), 1) << log_;
  EXPECT_EQ(markup_doc(doc)->failed, 1);
  EXPECT_EQ(host_delete(doc), 0);
}

}  // namespace
