// The module entry: which (package, class) requests find a set-up.
#include "gendoc_fixture.h"
#include "support/class_request.h"

namespace testing_support {
namespace {

constexpr int32_t kNewPage = 948;

// Each found case names another class: the entry builds each class once.
class QuvmrkLookup : public GendocTest {
 protected:
  Status request(const std::string& package, const std::string& cls, ClassRecord** out) {
    return ask_entry(quvmrk, package, cls, out);
  }
};

TEST_F(QuvmrkLookup, NamesMatchIgnoringCaseAtTheirExactLength) {
  struct Case {
    const char* package;
    const char* cls;
    const char* built;  // null: class not found
  };
  const Case cases[] = {
      {"gendoc", "document", "GENDOC.DOCUMENT"},
      {"GenDoc", "ENV_MGR", "GENDOC.ENV_MGR"},
      {"gendoc", "Environment", "GENDOC.ENVIRONMENT"},
      {"gendoc", "documents", nullptr},
      {"gendoc", "documen", nullptr},
      {"gendo", "document", nullptr},
      {"genio", "graph", nullptr},
      {"genio", "oda", nullptr},
      {"gendoc", "graph", "GENDOC.GRAPH"},
      {"yol", "stream_catalog", "YOL.STREAM_CATALOG"},
      {"markup", "document", nullptr},
  };
  for (const Case& c : cases) {
    ClassRecord* cls = nullptr;
    const Status s = request(c.package, c.cls, &cls);
    if (c.built) {
      EXPECT_EQ(s, 0) << c.package << "." << c.cls;
      ASSERT_NE(cls, nullptr) << c.package << "." << c.cls;
      EXPECT_EQ(cls->layout->name, c.built);
    } else {
      EXPECT_EQ(s, st::class_not_found) << c.package << "." << c.cls;
      EXPECT_EQ(cls, nullptr);
      EXPECT_NE(host_status_text(s).find(c.cls), std::string::npos) << host_status_text(s);
    }
  }
}

TEST_F(QuvmrkLookup, TheInitialisationCallTouchesNoRequest) {
  EXPECT_EQ(quvmrk(0, nullptr), 0);
  ClassRequest r{};
  ClassRequest* rp = &r;
  EXPECT_EQ(quvmrk(0, &rp), 0);
  EXPECT_EQ(r.result, nullptr);
}

TEST_F(QuvmrkLookup, DocumentClassDeclaresTheWholeProtocol) {
  Object* doc = document();
  ASSERT_NE(doc, nullptr);
  // Declared content events answer 0; an undeclared selector answers "no method".
  for (int32_t selector : {sel::image, sel::put_string, sel::paragraph, sel::layout_start})
    EXPECT_EQ(send(doc, selector), 0) << selector;
  // The segment replay is the base's own: with no device named there is none to play on.
  EXPECT_EQ(send(doc, sel::grseg), st::make(0x80000000u));
  EXPECT_EQ(send(doc, kNewPage), st::no_method);  // only paginating documents answer it
  host_delete(doc);
}

}  // namespace
}  // namespace testing_support
