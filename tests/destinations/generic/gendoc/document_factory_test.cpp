// The document factory `init`: the keyword picks the package, the mode item and
// the tagset; HTML writes its style sheet through a side document; a failing
// step leaves nothing behind.
#include "gendoc_fixture.h"

#include "host/core/narrowing.h"

namespace testing_support {
namespace {

// Two extra packages are added, so a keyword can lead to a package other than the fixture's own.
// There is none for rtf, which the failure test relies on.
class DocumentFactory : public GendocTest {
 protected:
  void SetUp() override {
    GendocTest::SetUp();
    // The text holds the number and the first argument, so a test can find both in the log.
    host_message_define(580, 513, "M513 %1");
    add_test_package("PRINTER");
    add_test_package("MARKUP");
  }
  // Sends init to the class record itself, since no object exists yet. The out item is put first,
  // so the keyword the caller lists first travels second. The status goes to s, and null comes
  // back when no document was made.
  Object* init(std::vector<AttributeItem> items, Status* s) {
    items.insert(items.begin(), item_obj_out(0));
    ClassRecord* cls = nullptr;
    EXPECT_EQ(host_find_class("gendoc", "document", &cls), 0);
    *s = wobmth(reinterpret_cast<Object*>(cls), cls, sel::init, size32(items.size()), items.data());
    if (items[0].v.obj) made_.push_back(items[0].v.obj);
    return items[0].v.obj;
  }
  // Looks at a recorded call's items in place. The const is cast away just to fit the constructor;
  // the tests only read through the result.
  static Items items_of(const Call* c) {
    return Items(size32(c->items.size()), const_cast<AttributeItem*>(c->items.data()));
  }
};

// Known keywords such as pdf and Ps set a mode item, and Ps shows that case does not matter.
// PRINTER names a package directly. CSVX is neither, so it goes to MARKUP with the keyword as the
// tagset. In each case dest_name keeps the caller's spelling.
TEST_F(DocumentFactory, KeywordTable) {
  const struct {
    const char* keyword;
    const char* package;
    int16_t mode;
    const char* tagset;
  } cases[] = {
      {"pdf", "PRINTER", attr::pdf, ""},
      {"Ps", "PRINTER", attr::postscript, ""},
      {"PRINTER", "PRINTER", attr::other_mode, ""},
      {"CSVX", "MARKUP", attr::other_mode, "CSVX"},
  };
  for (const auto& c : cases) {
    // Cleared for each keyword, so that the last creation recorded belongs to this one.
    recorder() = Recorder{};
    Status s = 0;
    Object* doc = init({item_text(0, c.keyword)}, &s);
    ASSERT_EQ(s, 0) << c.keyword << "\n" << log_;
    ASSERT_NE(doc, nullptr) << c.keyword;
    EXPECT_EQ(doc->cls->layout->package, c.package) << c.keyword;
    const Call* made = recorder().last("doc-new", sel::new_);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(items_of(made).i32(c.mode), 1) << c.keyword;
    EXPECT_EQ(items_of(made).text(attr::dest_type), c.tagset) << c.keyword;
    EXPECT_EQ(items_of(made).text(attr::dest_name), c.keyword) << c.keyword;
    EXPECT_EQ(gendoc_data(doc)->table_depth, 0);
    EXPECT_NE(gendoc_data(doc)->environment, nullptr) << "the document is started";
  }
}

// The sheet's path comes from the document's by changing the extension: /tmp/out.html gives
// /tmp/out.css.
TEST_F(DocumentFactory, HtmlWritesItsStyleSheet) {
  Status s = 0;
  Object* doc = init({item_text(0, "html"), item_text(attr::file_path, "/tmp/out.html")}, &s);
  ASSERT_EQ(s, 0) << log_;
  ASSERT_NE(doc, nullptr);
  EXPECT_NE(log_.find("M513 /tmp/out.css"), std::string::npos) << log_;
  // The main document is created with the html path, so counting the css path counts side
  // documents alone.
  int32_t news = 0;
  for (const Call& c : recorder().calls)
    if (c.who == "doc-new" && items_of(&c).text(attr::file_path) == "/tmp/out.css") ++news;
  EXPECT_EQ(news, 1) << "one side document writes the sheet";
  EXPECT_EQ(recorder().count("doc", sel::write_styles), 1);
  EXPECT_EQ(recorder().count("doc", sel::event_out), 2);
}

// An unknown style name is not an error: the document is made and started, with both style fields
// null.
TEST_F(DocumentFactory, AStyleNameThatIsNotFoundGivesNoStyle) {
  Status s = 0;
  Object* doc = init({item_text(0, "pdf"), item_text(attr::style, "NoSuchStyle")}, &s);
  ASSERT_EQ(s, 0) << log_;
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(gendoc_data(doc)->init_style, nullptr);
  EXPECT_EQ(gendoc_data(doc)->style.object, nullptr);
}

TEST_F(DocumentFactory, AFailingStepLeavesNothing) {
  // Taken before the call, so that anything allocated on the way to the failure and not released
  // shows up as a difference.
  const int64_t before = pool_blocks_live();
  Status s = 0;
  EXPECT_EQ(init({item_text(0, "rtf")}, &s), nullptr) << "no rtf package here";
  EXPECT_TRUE(failed(s));
  EXPECT_EQ(pool_blocks_live(), before);
}

}  // namespace
}  // namespace testing_support
