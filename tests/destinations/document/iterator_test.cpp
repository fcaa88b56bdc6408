// The document iterator over one fixture: nested directories, an output, a
// note, a link inside the document, a link to another document's root, a
// broken link and a hidden directory, walked in the three orders and at
// depths 0 and -1; the end of a walk and its restart; chains of links; an
// "_entry_" chain that loops, and one with a member damaged.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "host/core/options.h"
#include "host/stores/library_names.h"
#include "host/stores/sqlite_db.h"
#include "tree_fixture.h"

namespace document_test {
namespace {

class DocstoreIterator : public TreeTest {
 protected:
  // A link entry placed in its directory's orders, leading to `target` (in
  // `document`, empty: this one).
  void ordered_link(const std::string& path, const std::string& document, const std::string& target) {
    ASSERT_EQ(make(path, 4, 0, {}), 0) << log_;
    IsHandle s = open_store("WORK.TREE", is_access::update);
    IsHandle item = 0;
    const std::string inside = path.substr(1);
    ASSERT_EQ(xysopen(s, &item, inside.data(), int32_t(inside.size()), nullptr, is_kind::directory, is_access::update,
                      nullptr),
              0);
    write_link(item, document, target);
    ASSERT_EQ(xysclos(s, 0), 0);
  }

  // \A (\A\B before \A\X in display order, after it in creation order;
  // \A\B\Y), \L -> \A\B, \R -> the root of Work.Other, \Broken, \H hidden,
  // \N a note.
  void build() {
    Object* other = document({item_text(attr::name, "Work.Other"), item_i32(attr::access, 2),
                              item_obj(attr::string_manager, strings_)});
    ASSERT_NE(other, nullptr);
    made_.push_back(other);
    ASSERT_EQ(dir("\\A"), 0) << log_;
    ASSERT_EQ(output("\\A\\X"), 0) << log_;
    ASSERT_EQ(dir("\\A\\B", {item_text(attr::insert_before, "\\A\\X")}), 0) << log_;
    ASSERT_EQ(output("\\A\\B\\Y"), 0) << log_;
    ordered_link("\\L", "", "\\A\\B");
    ordered_link("\\R", "Work.Other", "\\");
    ordered_link("\\Broken", "", "\\Nope");
    ASSERT_EQ(make("\\H", 1, 4 | 0x200, {}), 0) << log_;
    ASSERT_EQ(note("\\N"), 0) << log_;
  }

  Object* iterator(const std::string& path, std::vector<AttributeItem> options) {
    std::vector<AttributeItem> items = {item_obj_out(attr::positional), item_text(attr::positional, path)};
    items.insert(items.end(), options.begin(), options.end());
    EXPECT_EQ(send(d_, sel::new_iter, std::span<AttributeItem>(items)), 0) << log_;
    Object* it = items[0].type == ty::object ? items[0].v.obj : nullptr;
    if (it) made_.push_back(it);
    return it;
  }

  // One delivery as "name depth", a status other than 0 as "!status", the
  // end as "end".
  static std::string step(Object* it, std::vector<AttributeItem> extra = {}) {
    std::vector<AttributeItem> items = {item_of(attr::positional, ty::flag), item_of(attr::name, ty::text),
                                        item_of(attr::entry_depth, ty::i32), item_of(attr::document, ty::object)};
    items.insert(items.end(), extra.begin(), extra.end());
    const Status s = send(it, sel::next, std::span<AttributeItem>(items));
    char status[24];
    std::snprintf(status, sizeof status, "!%08X", uint32_t(s));
    if (s != 0) return status;
    if (item_int(items[0])) return "end";
    return std::string(items[1].text_view()) + " " + std::to_string(items[2].v.i32);
  }
  static std::vector<std::string> walk(Object* it, std::vector<AttributeItem> extra = {}) {
    std::vector<std::string> out;
    for (int guard = 0; guard < 100; ++guard) {
      out.push_back(step(it, extra));
      if (out.back() == "end") break;
    }
    return out;
  }
};

TEST_F(DocstoreIterator, TheFixtureInEachOrderAndDepth) {
  build();
  const std::string broken = "!0012218C";
  const struct {
    int32_t order, depth;
    std::vector<AttributeItem> extra;
    std::vector<std::string> golden;
  } cases[] = {
      {1, -1, {}, {"A 0", "B 1", "Y 2", "X 1", "B 0", "Y 1", "\\ 0", broken, "H 0", "N 0", "end"}},
      {1, 0, {}, {"A 0", "B 0", "\\ 0", broken, "H 0", "N 0", "end"}},
      {2, -1, {}, {"A 0", "X 1", "B 1", "Y 2", "B 0", "Y 1", "\\ 0", broken, "H 0", "N 0", "end"}},
      // Listing order, system items left out by the type mask: the items
      // as the store made them.
      {3, -1, {item_i32(attr::entry_type_mask, ~0x100)},
       {"A 0", "X 1", "B 1", "Y 2", "B 0", "Y 1", "\\ 0", broken, "H 0", "N 0", "end"}},
  };
  for (const auto& c : cases) {
    Object* it = iterator("\\", {item_i32(attr::walk_order, c.order), item_i32(attr::depth_limit, c.depth)});
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(walk(it, c.extra), c.golden) << "order " << c.order << " depth " << c.depth << "\n" << log_;
  }
  // The broken link is reported once, naming it.
  EXPECT_NE(log_.find("Broken"), std::string::npos) << log_;
}

TEST_F(DocstoreIterator, FiltersAndLinksNotFollowed) {
  build();
  // Hidden entries only (app_data bit 0x200), and everything but them.
  Object* it = iterator("\\", {item_i32(attr::depth_limit, -1)});
  EXPECT_EQ(walk(it, {item_i32(attr::app_data_mask, 0x200)}), (std::vector<std::string>{"H 0", "end"}));
  Object* plain = iterator("\\A", {item_i32(attr::depth_limit, -1)});
  EXPECT_EQ(walk(plain, {item_i32(attr::app_data_mask, 0x200), item_flag(attr::app_data_complement, 1)}),
            (std::vector<std::string>{"B 0", "Y 1", "X 0", "end"}));
  // Mode 0x41: each link is its own entry, the broken one too.
  Object* own = iterator("\\", {item_i32(attr::access, 0x41)});
  EXPECT_EQ(walk(own), (std::vector<std::string>{"A 0", "L 0", "R 0", "Broken 0", "H 0", "N 0", "end"}));
}

TEST_F(DocstoreIterator, AWalkEndsAndStartsAgain) {
  build();
  ASSERT_EQ(dir("\\E"), 0);
  Object* empty = iterator("\\E", {});
  EXPECT_EQ(step(empty), "end");
  EXPECT_EQ(step(empty), "end");
  Object* it = iterator("\\A", {});
  EXPECT_EQ(walk(it), (std::vector<std::string>{"B 0", "X 0", "end"}));
  EXPECT_EQ(step(it), "B 0");
  // A path named by item 784 stands in for item 1.
  Object* named = iterator("\\Nope", {item_text(attr::document_path, "\\A")});
  EXPECT_EQ(walk(named), (std::vector<std::string>{"B 0", "X 0", "end"}));
  // Detached, it answers that it has nothing to walk.
  EXPECT_EQ(send(it, sel::detach), 0);
  EXPECT_EQ(step(it), "!8012200E");
}

TEST_F(DocstoreIterator, WhatAnEntryIsReportedWith) {
  build();
  Object* it = iterator("\\A", {item_i32(attr::depth_limit, -1)});
  AttributeItem items[] = {item_of(attr::positional, ty::flag),  item_of(attr::name, ty::text),
                           item_of(attr::number, ty::i32),       item_of(attr::entry_info, ty::pointer),
                           item_of(attr::item_kind, ty::i32),    item_of(attr::path, ty::text),
                           item_of(attr::link_target_text, ty::text), item_of(attr::template_name, ty::text),
                           item_of(attr::store_integer, ty::i32), item_of(attr::document, ty::object),
                           item_of(attr::holding_directory, ty::pointer)};
  ASSERT_EQ(send(it, sel::next, std::span<AttributeItem>(items)), 0) << log_;
  EXPECT_EQ(items[1].text_view(), "B");
  EXPECT_EQ(items[2].v.i32, 1);
  doc_entry_ext h{};
  decode_doc_entry_ext(static_cast<const uint8_t*>(items[3].v.ptr), &h);
  EXPECT_EQ(h.type_flags, 1);
  EXPECT_EQ(items[4].v.i32, is_kind::directory);
  EXPECT_EQ(items[5].text_view(), "\\A\\B");
  EXPECT_EQ(items[6].text_view(), "");
  EXPECT_EQ(items[7].text_view(), "");
  EXPECT_EQ(items[8].v.i32, 1);  // 2804: the lowest copy number of the name (B is copy 1)
  EXPECT_EQ(items[9].v.obj, d_);
  EXPECT_NE(stream_of(items[10]), 0u);

  // A link described by itself gives its target text.
  Object* own = iterator("\\", {item_i32(attr::access, 0x41)});
  std::vector<std::string> targets;
  for (int i = 0; i < 6; ++i) {
    AttributeItem t[] = {item_of(attr::positional, ty::flag), item_of(attr::name, ty::text),
                         item_of(attr::link_target_text, ty::text)};
    ASSERT_EQ(send(own, sel::next, std::span<AttributeItem>(t)), 0) << log_;
    targets.push_back(std::string(t[1].text_view()) + "=" + std::string(t[2].text_view()));
  }
  EXPECT_EQ(targets, (std::vector<std::string>{"A=", "L=\\A\\B", "R=\\Work.Other\\", "Broken=\\Nope", "H=", "N="}));
}

TEST_F(DocstoreIterator, SizesAreZeroUnderGeneric) {
  build();
  Object* it = iterator("\\A", {item_i32(attr::depth_limit, -1)});
  auto sizes = [&] {
    std::vector<double> out;
    for (int i = 0; i < 3; ++i) {
      AttributeItem items[] = {item_of(attr::positional, ty::flag), item_of(attr::node_size, ty::dbl)};
      EXPECT_EQ(send(it, sel::next, std::span<AttributeItem>(items)), 0);
      out.push_back(items[1].v.d);
    }
    EXPECT_EQ(step(it), "end");
    return out;
  };
  const std::vector<double> measured = sizes();
  EXPECT_GT(measured[1], 0);  // Y, an output: its stored object
  ASSERT_EQ(host_option_set("GENERIC", ""), 0);
  Object* generic = iterator("\\A", {item_i32(attr::depth_limit, -1)});
  it = generic;
  EXPECT_EQ(sizes(), (std::vector<double>{0, 0, 0}));
  host_options_reset();
}

TEST_F(DocstoreIterator, SeventeenLinksInARowAreTooMany) {
  for (int i = 1; i <= 17; ++i)
    ordered_link("\\L" + std::to_string(i), "", i < 17 ? "\\L" + std::to_string(i + 1) : std::string("\\T"));
  ASSERT_EQ(dir("\\T"), 0);
  Object* it = iterator("\\", {});
  const std::vector<std::string> got = walk(it);
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0], "!80122195");  // L1: seventeen links
  EXPECT_EQ(got[1], "T 0");        // L2: sixteen
  EXPECT_EQ(got.back(), "end");
}

// A directory of more entries than the iterator reads ahead at once, one of
// them placed first in display order: the walk gives each in its order, and
// an entry deleted or made mid-walk is seen as the document now stands.
TEST_F(DocstoreIterator, ALongChainOutOfNumberOrderAndChangedMidWalk) {
  ASSERT_EQ(dir("\\D"), 0);
  std::vector<std::string> names;
  for (int i = 0; i < 150; ++i) {
    names.push_back("E" + std::to_string(i));
    ASSERT_EQ(dir("\\D\\" + names.back()), 0) << log_;
  }
  ASSERT_EQ(dir("\\D\\First", {item_text(attr::insert_before, "\\D\\E0")}), 0) << log_;
  std::vector<std::string> golden = {"First 0"};
  for (const std::string& n : names) golden.push_back(n + " 0");
  golden.push_back("end");
  Object* it = iterator("\\D", {});
  std::vector<std::string> got;
  for (int guard = 0; guard < 200; ++guard) {
    got.push_back(step(it));
    if (got.back() == "end") break;
  }
  EXPECT_EQ(got, golden);

  // Mid-walk, E100 goes and Last comes at the end: the rest of the walk
  // follows the chain as it now stands.
  got.clear();
  for (int i = 0; i < 20; ++i) got.push_back(step(it));
  ASSERT_EQ(send(d_, sel::delete_storage, item_text(attr::positional, "\\D\\E100")), 0) << log_;
  ASSERT_EQ(dir("\\D\\Last"), 0) << log_;
  for (int guard = 0; guard < 200; ++guard) {
    got.push_back(step(it));
    if (got.back() == "end") break;
  }
  golden.erase(std::find(golden.begin(), golden.end(), "E100 0"));
  golden.insert(golden.end() - 1, "Last 0");
  EXPECT_EQ(got, golden) << log_;
}

TEST_F(DocstoreIterator, AnEntryChainInALoopEndsItsDirectoryOnly) {
  ASSERT_EQ(dir("\\D"), 0);
  ASSERT_EQ(dir("\\D\\One"), 0);
  ASSERT_EQ(dir("\\D\\Two"), 0);
  ASSERT_EQ(dir("\\Next"), 0);
  // The second entry's display successor is the first again.
  IsHandle s = open_store("WORK.TREE", is_access::update);
  doc_entry_ext e = header(s, "D\\_entry_#2");
  e.keys[1] = 1;
  uint8_t bytes[120];
  encode_doc_entry_ext(e, bytes);
  OpenRecord r{};
  r.info = bytes;
  r.info_length = 120;
  ASSERT_EQ(xysattu(s, "D\\_entry_#2", 11, 0, is_attr::info, &r), 0);
  ASSERT_EQ(xysclos(s, 0), 0);
  Object* it = iterator("\\", {item_i32(attr::depth_limit, -1)});
  EXPECT_EQ(walk(it), (std::vector<std::string>{"D 0", "One 1", "Two 1", "!801221C2", "Next 0", "end"}));
  EXPECT_NE(log_.find("\\D#1"), std::string::npos) << log_;
}

// A long chain with one "_entry_" member damaged (its row fails its
// checksum): the walk gives every entry before it, even those read ahead
// with it, then ends that directory with a status and goes on above.
TEST_F(DocstoreIterator, ADamagedMemberOfALongChainEndsItsDirectoryThereOnly) {
  ASSERT_EQ(dir("\\D"), 0);
  std::vector<std::string> golden = {"D 0"};
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(dir("\\D\\E" + std::to_string(i)), 0) << log_;
    if (i < 30) golden.push_back("E" + std::to_string(i) + " 1");
  }
  ASSERT_EQ(dir("\\Next"), 0);
  {
    sqlite_db::Db db;
    ASSERT_EQ(sqlite_db::open(libname::member_file(host_library_path("WORK"), "TREE", libname::type_extension("ITEMSTOR")),
                              SQLITE_OPEN_READWRITE, &db),
              SQLITE_OK);
    // The member that chains E30.
    ASSERT_TRUE(sqlite_db::exec(db.get(), "UPDATE items SET crc = crc + 1 WHERE name = '_entry_' AND number = 31"
                                          " AND parent = (SELECT id FROM items WHERE name = 'D')"));
  }
  golden.insert(golden.end(), {"!801221C2", "Next 0", "end"});
  Object* it = iterator("\\", {item_i32(attr::depth_limit, -1)});
  EXPECT_EQ(walk(it), golden);
  EXPECT_NE(log_.find("\\D"), std::string::npos) << log_;
}

}  // namespace
}  // namespace document_test
