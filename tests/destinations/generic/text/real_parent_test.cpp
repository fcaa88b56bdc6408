// The text-output document over the real generic document: its environment
// manager makes GENIO environments, whose resolved protection the cleaning reads.
#include "../gendoc/gendoc_fixture.h"
#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/environment.h"
#include "destinations/generic/include/gendoc/gen_string.h"
#include "destinations/generic/include/text/environment.h"
#include "yol/include/style_element.h"
#include "document_fixture.h"

#include "host/core/narrowing.h"

namespace {
using testing_support::add_test_class;

// What the document's formatting function saw of each span: its state and
// whether the environment then current was the one the text began in.
struct SpanCall {
  int32_t state;
  Object* environment;
  Object* named;  // the environment the current record names
};
std::vector<SpanCall>& span_calls() {
  static std::vector<SpanCall> calls;
  return calls;
}

Status recording_function(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const std::string_view name = textout::item_text_of(*textout::find_item(count, items, attr::function_name));
  const int32_t state = static_cast<int32_t>(textout::item_value(*textout::find_item(count, items, attr::function_state)));
  auto* result = static_cast<GenString*>(textout::find_item(count, items, attr::function_result)->v.ptr);
  if (name != "span") return 0;
  const AttributeItem* record = genio_doc(self)->record;
  span_calls().push_back({state, genio_doc(self)->environment, record ? record[envslot::self].v.obj : nullptr});
  const std::string_view text = state == 0 ? "<s>" : "</s>";
  return set_gen_string(nullptr, self->pool, result, text.data(), size32(text.size()), 0,
                        genflag::verbatim);
}

class OverGenericDocument : public testing_support::GendocTest {
 protected:
  void SetUp() override {
    GendocTest::SetUp();
    textout_test::hooks() = textout_test::DocHooks{};
    add_test_class({"TGIO", "DOCUMENT", "GENIO.DOCUMENT", int32_t(sizeof(GenioDocData)),
                    {{sel::get_special_chars, textout_test::testdoc_special},
                     {sel::no_clean, textout_test::testdoc_no_clean},
                     {sel::format_function, recording_function}},
                    {}});
    add_test_class({"TGIO", "ENVIRONMENT", "GENIO.ENVIRONMENT", int32_t(sizeof(GenioEnvData)), {}, {}});
    add_test_class({"TGIO", "ENV_MGR", "GENIO.ENV_MGR", int32_t(sizeof(EnvMgrData)), {}, {}});
    span_calls().clear();
  }

  // A document inside the "UserText" environment, writing to a memory stream.
  Object* document_in_environment() {
    AttributeItem style = item_obj(attr::style, style_);
    AttributeItem ready = item_obj(attr::stream, make("yol", "stream_memory"));
    Object* doc = make("TGIO", "DOCUMENT", {style, ready});
    if (!doc) return nullptr;
    EXPECT_EQ(send(doc, sel::charmap), 0);
    EXPECT_EQ(send(doc, sel::env_start, {item_i32(attr::element_kind, sel::paragraph_start),
                                         item_text(attr::style, "UserText")}),
              0);
    return doc;
  }
  static std::string cleaned(Object* doc, std::string_view text) {
    EXPECT_EQ(send(doc, sel::clean_string, {item_text(0, text), item_i32(attr::clear_first, 1)}), 0) << text;
    const GenioDocData* d = genio_doc(doc);
    return std::string(d->clean.bytes, static_cast<size_t>(d->clean.fill));
  }
};

TEST_F(OverGenericDocument, StyleOverridesWrapTheRestOfTheTextInSpans) {
  Object* doc = document_in_environment();
  ASSERT_NE(doc, nullptr);
  GenioDocData* d = genio_doc(doc);
  Object* start = d->environment;
  AttributeItem* start_record = d->record;
  ASSERT_NE(start, nullptr);
  const int32_t references = genenv_data(start)->references;
  const struct {
    const char* text;
    const char* expect;
    int32_t spans;  // spans opened
  } cases[] = {
      {"a\x03S={color=red}b", "a<s>b</s>", 1},
      {"a\x03S={color=red}b\x03S={font_weight=bold}c", "a<s>b</s><s>c</s>", 2},
      {"a\x03S={color=red}b\x03S={}c", "a<s>b</s>c", 1},  // an empty style ends the override
      {"a\x03S={}b", "ab", 0},                             // the current style: no span
      {"a(*ESC*)S={color=red}<", "a<s>&lt;</s>", 1},       // the rest is still cleaned
      {"a\x03S={color=redb", "a\x03S={color=redb", 0},    // unterminated: stays text
      {"a\x03S=b", "a\x03S=b", 0},
      {"a\x03S", "a\x03S", 0},
  };
  for (const auto& c : cases) {
    span_calls().clear();
    EXPECT_EQ(cleaned(doc, c.text), c.expect) << c.text;
    int32_t opened = 0;
    for (size_t i = 0; i < span_calls().size(); ++i) {
      const SpanCall& call = span_calls()[i];
      // Every span is written in the override's own environment, and closed
      // before the next one starts.
      EXPECT_EQ(call.state, i % 2 ? 1 : 0) << c.text;
      EXPECT_NE(call.environment, start) << c.text;
      EXPECT_EQ(call.named, call.environment) << c.text;
      opened += call.state == 0;
    }
    EXPECT_EQ(opened, c.spans) << c.text;
    // The text's end gives the document back its environment and lets the
    // override's environment go.
    EXPECT_EQ(d->environment, start) << c.text;
    EXPECT_EQ(d->record, start_record) << c.text;
    EXPECT_EQ(genenv_data(start)->references, references) << c.text;
  }
  EXPECT_EQ(send(doc, sel::env_end, {item_i32(attr::element_kind, sel::paragraph_start)}), 0);
}

// A colour slot holds a packed colour, a colour record or a colour held as
// its name (marker 'c'); the text document writes "#RRGGBB" or the name.
TEST_F(OverGenericDocument, ColoursBecomeTheirTextsOrTheirNames) {
  StyleColour named{};
  named.name = yolstxt(manager_, "Sunset", 6);
  named.kind = kColourUnknown;
  StyleColour given{};
  given.red = 0x12, given.green = 0x34, given.blue = 0x56;
  AttributeItem by_name = item_of(gen_slot_id(envslot::color), ty::v64);
  by_name.v.ptr = &named;
  AttributeItem by_record = item_of(gen_slot_id(envslot::border_color), ty::v64);
  by_record.v.ptr = &given;
  const struct {
    AttributeItem item;
    int32_t slot;
    const char* expect;
  } cases[] = {
      {item_i32(gen_slot_id(envslot::background_color), 0xFF8000), envslot::background_color, "#FF8000"},
      {by_name, envslot::color, "Sunset"},
      {by_record, envslot::border_color, "#123456"},
  };
  for (const auto& c : cases) {
    AttributeItem overlay = c.item;
    Object* env = make("TGIO", "ENVIRONMENT",
                       {item_obj(attr::env_string_manager, manager_), item_list(attr::overlay_list, &overlay, 1)});
    ASSERT_NE(env, nullptr);
    const AttributeItem& out = genio_env(env)->resolved[c.slot];
    EXPECT_EQ(out.type, ty::text) << c.expect;
    EXPECT_EQ(out.text_view(), c.expect);
  }
}

TEST_F(OverGenericDocument, ProtectionOfTheStyleDecidesTheCleaning) {
  Object* stream = make("yol", "stream_memory");
  AttributeItem style = item_obj(attr::style, style_);
  AttributeItem ready = item_obj(attr::stream, stream);
  Object* doc = make("TGIO", "DOCUMENT", {style, ready});
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(send(doc, sel::charmap), 0);
  ASSERT_EQ(send(doc, sel::put_string, {item_text(0, "<b>")}), 0);
  AttributeItem keep = item_i32(attr::protection, 0);  // resolves to 2: leave the text
  ASSERT_EQ(send(doc, sel::env_start, {item_i32(attr::element_kind, sel::paragraph_start),
                                       item_text(attr::style, "UserText"), item_list(kContinueList, &keep, 1)}),
            0);
  ASSERT_NE(genio_doc(doc)->record, nullptr);
  EXPECT_EQ(gen_slot_item(genio_doc(doc)->record, attr::protection)->v.i32, 2);
  ASSERT_EQ(send(doc, sel::put_string, {item_text(0, "<i>")}), 0);
  ASSERT_EQ(send(doc, sel::env_end, {item_i32(attr::element_kind, sel::paragraph_start)}), 0);
  ASSERT_EQ(send(doc, sel::put_string, {item_text(0, "<u>")}), 0);
  ASSERT_EQ(send(doc, sel::close), 0);
  std::string out(32, '\0');
  ASSERT_EQ(send(stream, sel::close), 0);
  AttributeItem r[] = {item_ptr(attr::bytes, out.data()), item_i64(attr::stream_length, 32), item_i64(0, 0)};
  ASSERT_EQ(wobmth(stream, nullptr, sel::read, 3, r), 0);
  out.resize(static_cast<size_t>(r[2].v.i64));
  EXPECT_EQ(out, "&lt;b&gt;<i>&lt;u&gt;");
}
}  // namespace
