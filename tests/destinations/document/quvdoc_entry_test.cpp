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
      {"document", "report_view", "DOCUMENT.REPORT_VIEW"},
      {"document", "freq_view", "DOCUMENT.FREQ_VIEW"},
      {"document", "doc_iterator", "YOL.DOC_ITERATOR"},
      {"yol", "table_helper", "YOL.TABLE_HELPER"},
      {"document", "statgraphview", "DOCUMENT.GRAPH_VIEW"},
      {"document", "GRAPH_VIEW", "DOCUMENT.GRAPH_VIEW"},
      {"document", "batch_view", "DOCUMENT.BATCH_VIEW"},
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

// The document destination's views are its own, not the root views every
// other package falls back to (the root table view would store no rows).
TEST_F(QuvdocEntry, TheCatalogRoutesTheDocumentStoreClassesHere) {
  const std::pair<const char*, const char*> cases[] = {
      {"yol.document", "YOL.DOCUMENT"},          {"yol.doc_manager", "YOL.DOC_MANAGER"},
      {"document.document", "YOL.DOCUMENT"},     {"document.table_view", "DOCUMENT.TABLE_VIEW"},
      {"document.tree_view", "DOCUMENT.TREE_VIEW"}, {"document.by_view", "DOCUMENT.BY_VIEW"},
      {"document.batch_view", "DOCUMENT.BATCH_VIEW"}, {"document.grseg_view", "DOCUMENT.GRSEG_VIEW"},
      {"document.StatGraphView", "DOCUMENT.GRAPH_VIEW"},
  };
  for (auto [name, built] : cases) {
    const std::string_view full(name);
    const size_t dot = full.find('.');
    ClassRecord* found = nullptr;
    ASSERT_EQ(host_find_class(full.substr(0, dot), full.substr(dot + 1), &found), 0) << name;
    EXPECT_EQ(found->layout->name, std::string(built)) << name;
  }
}

}  // namespace
}  // namespace document_test
