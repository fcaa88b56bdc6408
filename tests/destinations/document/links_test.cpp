// Paths through links: into another document (which comes back as the
// document the path ends in), chains of at most 16 links, a link opened
// itself, and a write that a link would lead into a document opened for
// reading.
#include "tree_fixture.h"

namespace document_test {
namespace {

class DocstoreLinks : public TreeTest {
 protected:
  // open_dir of a path text: the status, the path's last name and header, the
  // document it ended in.
  struct Opened {
    Status status = 0;
    std::string last;
    doc_entry_ext header{};
    Object* document = nullptr;
  };
  Opened open_dir(const std::string& path, int32_t access = 1) {
    AttributeItem items[] = {item_ptr(attr::positional, nullptr), item_text(attr::path_text, path),
                             item_i32(attr::access, access), item_obj_out(attr::document)};
    Opened o;
    o.status = send(d_, sel::open_dir, std::span<AttributeItem>(items));
    if (failed(o.status)) return o;
    auto* node = static_cast<OutputPathNode*>(items[0].v.ptr);
    o.last.assign(output_path_name(node), size_t(node->name_length));
    if (node->entry_header) decode_doc_entry_ext(node->entry_header, &o.header);
    o.document = items[3].v.obj;
    EXPECT_EQ(send(d_, sel::close_dir, item_ptr(attr::positional, node)), 0);
    return o;
  }
};

TEST_F(DocstoreLinks, APathThroughALinkEndsInTheOtherDocument) {
  Object* other = document({item_text(attr::name, "Work.Other"), item_i32(attr::access, 2),
                            item_obj(attr::string_manager, strings_)});
  ASSERT_EQ(dir("\\T", {}, other), 0);
  ASSERT_EQ(dir("\\T\\Inner", {}, other), 0);
  link("WORK.TREE", "L", "Work.Other", "\\T");
  const Opened o = open_dir("\\L\\Inner");
  ASSERT_EQ(o.status, 0) << log_;
  EXPECT_EQ(o.last, "Inner");
  EXPECT_EQ(o.document, other);
  EXPECT_EQ(o.header.type_flags, 1);
  if (o.document && o.document != d_) host_delete(o.document);  // the caller's use of it
  // A write through the link lands in the other document, under its lock.
  ASSERT_EQ(dir("\\L\\New"), 0) << log_;
  IsHandle s = open_store("WORK.OTHER");
  EXPECT_EQ(order(s, "T", false), (std::vector<std::string>{"Inner#1", "New#1"}));
  xysclos(s, 0);
  EXPECT_EQ(release(other), 0);
}

TEST_F(DocstoreLinks, AWriteNeverLandsInADocumentOpenedForReading) {
  Object* reader = document({item_text(attr::name, "Work.Reader"), item_i32(attr::access, 2)});
  ASSERT_EQ(dir("\\T", {}, reader), 0);
  ASSERT_EQ(send(reader, sel::open, item_i32(attr::access, 1)), 0);
  link("WORK.TREE", "R", "Work.Reader", "\\T");
  EXPECT_EQ(dir("\\R\\X"), st::make(0x801221F9u));
  IsHandle s = open_store("WORK.READER");
  EXPECT_EQ(order(s, "T", false), std::vector<std::string>{});
  xysclos(s, 0);
  EXPECT_EQ(release(reader), 0);
  // A link whose document is missing: its status, and the entry untouched.
  link("WORK.TREE", "G", "Work.Gone", "\\T");
  EXPECT_TRUE(failed(open_dir("\\G").status));
  EXPECT_EQ(open_dir("\\G", 0x41).header.type_flags, 4);
}

TEST_F(DocstoreLinks, SixteenLinksPassAndTheSeventeenthFails) {
  ASSERT_EQ(dir("\\T"), 0);
  for (int i = 1; i <= 17; ++i)
    link("WORK.TREE", "L" + std::to_string(i), "", i == 17 ? "\\T" : "\\L" + std::to_string(i + 1));
  const Opened sixteen = open_dir("\\L2");
  EXPECT_EQ(sixteen.status, 0) << log_;
  EXPECT_EQ(sixteen.last, "T");
  log_.clear();
  EXPECT_EQ(open_dir("\\L1").status, st::make(0x80122195u));
  EXPECT_NE(log_.find("Work.Tree"), std::string::npos) << log_;
  // Relative targets step up with "^".
  ASSERT_EQ(dir("\\T\\U"), 0);
  link("WORK.TREE", "T\\Up", "", "^\\L17");
  EXPECT_EQ(open_dir("\\T\\Up").last, "T");
}

TEST_F(DocstoreLinks, NoFollowOpensTheLinkEntryItself) {
  ASSERT_EQ(dir("\\T"), 0);
  link("WORK.TREE", "L", "", "\\T");
  EXPECT_EQ(open_dir("\\L").header.type_flags, 1);
  EXPECT_EQ(open_dir("\\L", 0x41).header.type_flags, 4);
}

}  // namespace
}  // namespace document_test
