// The tree the document destination leaves: a procedure's directory kept
// when it holds output, a container that ends empty pruned, a REPORT output
// (kept in no document) leaving nothing once its level ends, and a named
// directory emptied first when its mode asks for it.
#include <cstdio>

#include "host/core/letter_case.h"
#include "views_fixture.h"

namespace document_test {
namespace {

class DocumentTree : public DocumentViews {
 protected:
  // The entries below a store directory, depth first: "path type app_data".
  static void entries(IsHandle store, const std::string& dir, std::vector<std::string>* out) {
    for (const std::string& item : listing(store, dir)) {
      if (item.empty() || item[0] == '_' || item[0] == '<') continue;
      const std::string path = dir.empty() ? item : dir + "\\" + item;
      const doc_entry_ext h = header_of(store, path);
      char line[160];
      std::snprintf(line, sizeof line, "%s %d 0x%x", path.c_str(), h.type_flags, unsigned(h.app_data));
      out->push_back(line);
      if (h.type_flags == 1) entries(store, path, out);
    }
  }
  static std::vector<std::string> tree(const std::string& store = "WORK.VIEWS") {
    std::vector<std::string> out;
    IsHandle s = open_store(store);
    entries(s, "", &out);
    xysclos(s, 0);
    return out;
  }
  // An output of the view stored under the procedure level; its level ends.
  void output(OutputPathNode* procedure, const char* view, const char* name) {
    OutputInterface out{};
    ASSERT_EQ(add(out, view, output_level(procedure, name), table()), 0) << log_;
    ASSERT_EQ(put(out.data, {{1, "a"}}), 0) << log_;
    ASSERT_EQ(end(out), 0) << log_;
  }
  Status end_level(OutputPathNode* node) { return send(adapter_, sel::dirf, item_ptr(0, node)); }
  // A DIR= path object as the statement hands it over (the adapter takes it).
  AttributeItem directory(std::initializer_list<const char*> names) {
    OutputPathNode* node = nullptr;
    for (const char* n : names) yoladdp(&node, pool_, 0, n, int32_t(std::strlen(n)), 0, nullptr, 0, 0, 0);
    AttributeItem it = item_of(attr::dir_path, ty::v64);
    it.v.ptr = node;
    return it;
  }
};

TEST_F(DocumentTree, AContainerIsKeptWhenItHoldsOutputAndPrunedWhenItEndsEmpty) {
  OutputPathNode* means = level(nullptr, "Means");
  ASSERT_NO_FATAL_FAILURE(output(means, "TABLE_VIEW", "Summary"));
  ASSERT_NO_FATAL_FAILURE(output(means, "TABLE_VIEW", "Detail"));
  ASSERT_EQ(end_level(means), 0) << log_;
  OutputPathNode* report = level(nullptr, "Report");
  log_.clear();
  ASSERT_NO_FATAL_FAILURE(output(report, "REP_VIEW", "Listing"));
  EXPECT_NE(log_.find("The REPORT output cannot be kept in a document"), std::string::npos) << log_;
  EXPECT_EQ(tree(), (std::vector<std::string>{"Means#1 1 0x4", "Means#1\\Summary#1 2 0x1001",
                                              "Means#1\\Detail#1 2 0x1001", "Report#1 1 0x4"}))
      << "the REPORT output goes with its level, its procedure stays while open";
  ASSERT_EQ(end_level(report), 0) << log_;
  EXPECT_EQ(tree(), (std::vector<std::string>{"Means#1 1 0x4", "Means#1\\Summary#1 2 0x1001",
                                              "Means#1\\Detail#1 2 0x1001"}));
  EXPECT_EQ(server_events(),
            (std::vector<std::string>{"8 \\Means#1", "8 \\Means#1\\Summary#1", "8 \\Means#1\\Detail#1",
                                      "8 \\Report#1", "8 \\Report#1\\Listing#1"}))
      << "each directory is told once, when it is made";
  IsHandle s = open_store("WORK.VIEWS");
  EXPECT_EQ(listing(s, "_sys_\\_objs_").size(), 2u) << "the discarded output's pooled object went with it";
  xysclos(s, 0);
  EXPECT_EQ(log_.find("ERROR"), std::string::npos) << log_;
}

// The session's internal document (a default name in a temporary document)
// keeps no REPORT output either, without saying so.
TEST_F(DocumentTree, TheInternalDocumentKeepsNoReportOutputSilently) {
  ASSERT_EQ(present({item_flag(attr::default_member, 1), item_flag(attr::temporary_document, 1)}), 0) << log_;
  const std::string name = upper_case(name_of(document()));
  OutputPathNode* report = level(nullptr, "Report");
  log_.clear();
  ASSERT_NO_FATAL_FAILURE(output(report, "REP_VIEW", "Listing"));
  ASSERT_EQ(end_level(report), 0) << log_;
  EXPECT_EQ(log_, "");
  EXPECT_EQ(tree(name), std::vector<std::string>{});
}

// DIR= with the mode that empties it: what the directory held goes, the
// directory itself and its label stay; the default mode keeps what is there.
TEST_F(DocumentTree, ANamedDirectoryIsEmptiedFirstOnlyWhenItsModeSaysSo) {
  const int32_t kKeep = 8, kEmpty = 2;
  struct Case {
    int32_t mode;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {kKeep, {"Run#1 1 0x4", "Run#1\\Means#1 1 0x4", "Run#1\\Means#1\\Old#1 2 0x1001", "Run#1\\Freq#1 1 0x4",
               "Run#1\\Freq#1\\New#1 2 0x1001"}},
      // The store does not give a deleted copy's number again.
      {kEmpty, {"Run#1 1 0x4", "Run#1\\Freq#2 1 0x4", "Run#1\\Freq#2\\New#1 2 0x1001"}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(present({item_text(attr::library, "WORK"), item_text(attr::member, "Views"), directory({"Run"}),
                       item_i32(attr::dir_access, kKeep)}),
              0)
        << log_;
    ASSERT_EQ(send(document(), sel::delete_storage, item_text(attr::positional, "\\Run"),
                   item_flag(attr::contents_only, 1)),
              0)
        << log_;
    OutputPathNode* means = level(nullptr, "Means");
    ASSERT_NO_FATAL_FAILURE(output(means, "TABLE_VIEW", "Old"));
    ASSERT_EQ(end_level(means), 0) << log_;
    ASSERT_EQ(present({directory({"Run"}), item_i32(attr::dir_access, c.mode)}), 0) << log_;
    OutputPathNode* freq = level(nullptr, "Freq");
    ASSERT_NO_FATAL_FAILURE(output(freq, "TABLE_VIEW", "New"));
    ASSERT_EQ(end_level(freq), 0) << log_;
    EXPECT_EQ(tree(), c.after) << "mode " << c.mode;
  }
}

}  // namespace
}  // namespace document_test
