// The module entry answers its 17 request names by length and then without
// regard to case; the package is not compared.
#include "document_fixture.h"
#include "support/class_request.h"

namespace document_test {
namespace {

class QuvdocEntry : public DocumentTest {
 protected:
  static Status request(const std::string& package, const std::string& cls, ClassRecord** out) {
    return testing_support::ask_entry(quvdoc, package, cls, out);
  }
};

TEST_F(QuvdocEntry, RequestNamesTable) {
  struct Case {
    const char* package;
    const char* cls;
    const char* built;  // null: not built here (yet): class not found
  };
  const Case cases[] = {
      {"yol", "document", "YOL.DOCUMENT"},
      {"anything", "DOC_MANAGER", "YOL.DOC_MANAGER"},
      {"yol", "documents", nullptr},
      {"yol", "documen", nullptr},
      {"document", "oda", "DOCUMENT.ODA"},
      {"document", "table_view", "DOCUMENT.TABLE_VIEW"},
      {"document", "report_view", nullptr},
      {"document", "doc_iterator", "YOL.DOC_ITERATOR"},
      {"yol", "table_helper", "YOL.TABLE_HELPER"},
      {"document", "statgraphview", nullptr},
      {"document", "unknown", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    ClassRecord* cls = nullptr;
    log_.clear();
    const Status s = request(c.package, c.cls, &cls);
    if (c.built) {
      EXPECT_EQ(s, 0);
      ASSERT_NE(cls, nullptr);
      EXPECT_EQ(cls->layout->name, std::string(c.built));
    } else {
      EXPECT_EQ(s, st::make(0x80008008u));
      EXPECT_EQ(cls, nullptr);
      const std::string text = host_status_text(s);
      EXPECT_NE(text.find(c.cls), std::string::npos) << text;
      EXPECT_NE(text.find("QUVDOC"), std::string::npos) << text;
    }
  }
  EXPECT_EQ(quvdoc(0, nullptr), 0);
}

TEST_F(QuvdocEntry, TheCatalogRoutesTheDocumentStoreClassesHere) {
  for (auto [package, cls] : {std::pair{"yol", "document"}, {"yol", "doc_manager"}, {"document", "document"}}) {
    ClassRecord* found = nullptr;
    EXPECT_EQ(host_find_class(package, cls, &found), 0) << package << "." << cls;
  }
}

}  // namespace
}  // namespace document_test
