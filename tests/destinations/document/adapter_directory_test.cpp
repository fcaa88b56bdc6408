// The directory a document destination stores under (DIR=) and its graphics
// catalog: the levels named are found or made (once: a second presentation
// finds them again), labelled, and become the adapter's current directory;
// a catalog whose library cannot be used is said once and not kept.
#include "adapter_fixture.h"
#include "host/core/pools.h"
#include "yol/include/yol_services.h"

namespace document_test {
namespace {

class DocumentDirectory : public DocumentAdapter {
 protected:
  void SetUp() override {
    DocumentAdapter::SetUp();
    pool_ = wmrpc(0, 1024, 0, nullptr);
  }
  void TearDown() override {
    DocumentAdapter::TearDown();
    xmpoold(pool_);
  }
  // A path object as the statement hands it over (the adapter takes it).
  AttributeItem directory(std::initializer_list<const char*> names) {
    OutputPathNode* node = nullptr;
    for (const char* n : names) yoladdp(&node, pool_, 0, n, static_cast<int32_t>(std::strlen(n)), 0, nullptr, 0, 0, 0);
    AttributeItem it = item_of(attr::dir_path, ty::v64);
    it.v.ptr = node;
    return it;
  }
  std::string current() {
    AttributeItem it = item_of(attr::document_directory, ty::text);
    EXPECT_EQ(send(adapter_, sel::get_attrs, it), 0);
    return std::string(it.text_view());
  }
  std::string text_attribute(int16_t id) {
    AttributeItem it = item_of(id, ty::text);
    EXPECT_EQ(send(adapter_, sel::get_attrs, it), 0);
    return std::string(it.text_view());
  }
  static std::string label_at(const std::string& path) {
    IsHandle s = open_store("WORK.DIRS");
    StoreInfo info{};
    std::string label = "<none>";
    if (!failed(xysinfo(s, &info, path.data(), int32_t(path.size()), 0, is_info::label)))
      label.assign(info.label, size_t(info.label_length));
    xysclos(s, 0);
    return label;
  }
  Pool* pool_ = nullptr;
};

TEST_F(DocumentDirectory, TheNamedDirectoryIsFoundOrMadeAndLabelled) {
  make();
  ASSERT_EQ(present({item_text(attr::library, "WORK"), item_text(attr::member, "Dirs"), directory({"Run", "Sub"}),
                     item_text(attr::dir_label, "Nightly")}),
            0)
      << log_;
  EXPECT_EQ(current(), "\\Run#1\\Sub#1");
  EXPECT_EQ(label_at("Run#1\\Sub#1"), "Nightly");
  // Named again on the open document (update): the same directories, no new copies.
  ASSERT_EQ(present({directory({"Run", "Sub"})}), 0) << log_;
  EXPECT_EQ(current(), "\\Run#1\\Sub#1");
  // A level below that is missing is made under the ones found.
  ASSERT_EQ(present({directory({"Run", "Other"})}), 0) << log_;
  EXPECT_EQ(current(), "\\Run#1\\Other#1");
  EXPECT_EQ(log_.find("ERROR"), std::string::npos) << log_;
}

TEST_F(DocumentDirectory, AnUnusableCatalogIsSaidAndNotKept) {
  make();
  ASSERT_EQ(present({item_text(attr::library, "WORK"), item_text(attr::member, "Dirs"),
                     item_text(attr::catalog_library, "NOSUCH"), item_text(attr::catalog_member, "GSEG")}),
            0)
      << log_;
  EXPECT_NE(log_.find("NOSUCH.GSEG"), std::string::npos) << log_;
  EXPECT_EQ(text_attribute(attr::catalog_library), "");
  log_.clear();
  ASSERT_EQ(present({item_text(attr::catalog_library, "work"), item_text(attr::catalog_member, "gseg")}), 0) << log_;
  EXPECT_EQ(text_attribute(attr::catalog_library), "WORK");
  EXPECT_EQ(text_attribute(attr::catalog_member), "GSEG");
  EXPECT_EQ(log_, "");
}

}  // namespace
}  // namespace document_test
