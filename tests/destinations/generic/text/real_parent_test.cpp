// The text-output document over the real generic document: its environment
// manager makes GENIO environments, whose resolved protection the cleaning reads.
#include "../gendoc/gendoc_fixture.h"
#include "destinations/generic/text/environment.h"
#include "document_fixture.h"

namespace {
using testing_support::add_test_class;

class OverGenericDocument : public testing_support::GendocTest {
 protected:
  void SetUp() override {
    GendocTest::SetUp();
    textout_test::hooks() = textout_test::DocHooks{};
    add_test_class({"TGIO", "DOCUMENT", "GENIO.DOCUMENT", int32_t(sizeof(GenioDocData)),
                    {{sel::get_special_chars, textout_test::testdoc_special},
                     {sel::no_clean, textout_test::testdoc_no_clean},
                     {sel::format_function, textout_test::testdoc_function}},
                    {}});
    add_test_class({"TGIO", "ENVIRONMENT", "GENIO.ENVIRONMENT", int32_t(sizeof(GenioEnvData)), {}, {}});
    add_test_class({"TGIO", "ENV_MGR", "GENIO.ENV_MGR", int32_t(sizeof(EnvMgrData)), {}, {}});
  }
};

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
