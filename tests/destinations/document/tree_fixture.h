// A document being grown: a stored object class of its own (TEST.STORED, which
// persists one int32), helpers that make directories, outputs and notes, and
// readers of the stored headers, orders and use counts.
#pragma once
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "destinations/document/document/doc_paths.h"
#include "destinations/document/document/tree_internal.h"
#include "document_fixture.h"
#include "hostcm/entry_keys.h"
#include "hostcm/tagged_cursor.h"
#include "support/class_builder.h"

namespace document_test {

struct StoredData {
  YolData base;
  int32_t value;
  char label[32];  // the last label set, as a restored note's label is
};

inline Status stored_persist(Object* self, ClassRecord* ctx, int32_t, int32_t n, AttributeItem* items, Callable*) {
  if (n < 1) return st::bad_item;
  return xyswrit(stream_of(items[0]), "i", data_of<StoredData>(self, ctx)->value);
}

inline Status stored_restore(Object* self, ClassRecord* ctx, int32_t, int32_t n, AttributeItem* items, Callable*) {
  if (n < 1 || !items[0].v.ptr) return st::bad_item;
  return static_cast<TaggedCursor*>(items[0].v.ptr)->read_i32(&data_of<StoredData>(self, ctx)->value);
}

// A restored note is given its name and label; the stored class keeps the label.
inline Status stored_set_attrs(Object* self, ClassRecord* ctx, int32_t, int32_t n, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < n; ++i) {
    if (items[i].id == attr::label && items[i].type == ty::text) {
      char* label = data_of<StoredData>(self, ctx)->label;
      const size_t length = std::min(items[i].text_view().size(), sizeof StoredData::label - 1);
      std::memcpy(label, items[i].text_view().data(), length);
      label[length] = '\0';
    } else if (items[i].id != attr::name) {
      return st::make(0x80008002u);
    }
  }
  return 0;
}

class TreeTest : public DocumentTest {
 protected:
  TreeTest() { real_strings_ = true; }
  void SetUp() override {
    DocumentTest::SetUp();
    testing_support::add_test_class(
        {"TEST", "STORED", "YOL.YOL", sizeof(StoredData), {{sel::persist_yourself, stored_persist},
                                                        {sel::restore_yourself, stored_restore},
                                                        {sel::set_attrs, stored_set_attrs}},
         {}});
    d_ = document({item_text(attr::name, "Work.Tree"), item_i32(attr::access, 2),
                   item_obj(attr::string_manager, strings_)});
    notices().clear();
  }
  void TearDown() override {
    for (Object* o : made_) host_delete(o);
    if (d_) {
      EXPECT_EQ(release(d_), 0);
    }
    testing_support::clear_test_classes();
    DocumentTest::TearDown();
  }

  Object* stored(int32_t value = 0) {
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst("test", "stored", &o, nullptr), 0);
    made_.push_back(o);
    if (o) *value_of(o) = value;
    return o;
  }
  static int32_t* value_of(Object* o) {
    ClassRecord* cls = nullptr;
    EXPECT_EQ(host_find_class("test", "stored", &cls), 0);
    return &data_of<StoredData>(o, cls)->value;
  }

  // make_dir of a directory (entry_type 1, app_data 4) or an object entry.
  Status dir(const std::string& path, std::vector<AttributeItem> extra = {}, Object* d = nullptr) {
    return make(path, 1, 4, extra, d);
  }
  Status make(const std::string& path, int32_t type, int32_t app, std::vector<AttributeItem> extra,
              Object* d = nullptr) {
    std::vector<AttributeItem> items = {item_text(attr::positional, path), item_i32(attr::positional, type),
                                        item_i32(attr::positional, app), item_obj(attr::positional, nullptr)};
    items.insert(items.end(), extra.begin(), extra.end());
    return send(d ? d : d_, sel::make_dir, std::span<AttributeItem>(items));
  }
  // An output stored at the path: its entry, then make_output.
  Status output(const std::string& path, std::vector<AttributeItem> extra = {}, std::vector<AttributeItem> out = {}) {
    Status s = make(path, 2, 1, extra);
    if (failed(s)) return s;
    std::vector<AttributeItem> items = {item_text(attr::positional, path), item_obj(attr::positional, stored())};
    items.insert(items.end(), out.begin(), out.end());
    return send(d_, sel::make_output, std::span<AttributeItem>(items));
  }
  Status note(const std::string& path, std::vector<AttributeItem> extra = {}) {
    std::vector<AttributeItem> items = {item_text(attr::positional, path), item_obj(attr::positional, strings_),
                                        item_obj(attr::positional, stored()), item_i32(attr::note_kind, 3)};
    items.insert(items.end(), extra.begin(), extra.end());
    return send(d_, sel::make_note, std::span<AttributeItem>(items));
  }

  // A link entry made in the store directly: a directory item with a link's
  // header and its "_link_" member (label: the target document).
  static void link(const std::string& store, const std::string& path, const std::string& document,
                   const std::string& target) {
    IsHandle s = open_store(store, is_access::update);
    doc_entry_ext h{};
    h.version = 2;
    h.type_flags = 4;
    h.version2 = 4;
    uint8_t bytes[120];
    encode_doc_entry_ext(h, bytes);
    OpenRecord r{};
    r.info = bytes;
    r.info_length = 120;
    IsHandle item = 0;
    ASSERT_EQ(xysopen(s, &item, path.data(), int32_t(path.size()), nullptr, is_kind::directory, is_access::write_new, &r),
              0);
    write_link(item, document, target);
    ASSERT_EQ(xysclos(s, 0), 0);
  }
  // The "_link_" member of a link entry's open item (label: the target document).
  static void write_link(IsHandle item, const std::string& document, const std::string& target) {
    OpenRecord l{};
    l.label = document.data();
    l.label_length = int32_t(document.size());
    IsHandle m = 0;
    ASSERT_EQ(xysopen(item, &m, "_link_", 6, nullptr, is_kind::member, is_access::write_new, &l), 0);
    ASSERT_EQ(xyswrit(m, "l*c", int64_t{4}, int32_t(target.size()), target.data()), 0);
  }

  static doc_entry_ext header(IsHandle s, const std::string& path) {
    doc_entry_ext h{};
    const std::vector<uint8_t> bytes = info_of(s, path);
    EXPECT_EQ(bytes.size(), 120u) << path;
    if (bytes.size() == 120) decode_doc_entry_ext(bytes.data(), &h);
    return h;
  }
  static int32_t use_count(IsHandle s, const std::string& path) {
    StoreInfo info{};
    if (failed(xysinfo(s, &info, path.data(), int32_t(path.size()), 0, is_info::use_count))) return -99;
    return info.use_count;
  }
  static std::string label_of(IsHandle s, const std::string& path) {
    StoreInfo info{};
    if (failed(xysinfo(s, &info, path.data(), int32_t(path.size()), 0, is_info::label))) return "<none>";
    return std::string(info.label, size_t(info.label_length));
  }
  // The names in a directory's display order (keys 2, then 0/1) or creation
  // order (keys 4, then 2/3), read from its "_entry_" members.
  static std::vector<std::string> order(IsHandle s, const std::string& dir, bool created) {
    const doc_entry_ext d = header(s, dir.empty() ? "_storetype_" : dir);
    std::vector<std::string> names;
    int32_t k = d.keys[created ? 4 : 2];
    const std::string prefix = dir.empty() ? "" : dir + "\\";
    for (int guard = 0; k > 0 && guard < 100; ++guard) {
      const std::string member = prefix + "_entry_#" + std::to_string(k);
      const doc_entry_ext e = header(s, member);
      names.push_back(label_of(s, member) + "#" + std::to_string(e.keys[4]));
      k = e.keys[created ? 3 : 1];
    }
    return names;
  }

  Object* d_ = nullptr;
  std::vector<Object*> made_;
};

}  // namespace document_test
