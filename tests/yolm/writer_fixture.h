// Template elements made through the class system (the main module's reading
// side with this module's writing side bound into the same classes), written
// into a directory of a real item store and read back.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "tests/yol/persist/persist_fixture.h"
#include "yol/include/template_column.h"
#include "yol/include/template_element.h"
#include "yolm/quvyolm.h"

namespace testing_support {

class WriterTest : public PersistTest {
 protected:
  void SetUp() override {
    PersistTest::SetUp();
    if (in_process_) host_register_module("quvyolm", quvyolm);
  }
  void TearDown() override {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) host_delete(*it);
    made_.clear();
    PersistTest::TearDown();
  }

  // A new TEMPLATE.<cls> keeping its texts in the task's string store.
  Object* make(std::string_view cls) {
    Object* o = nullptr;
    AttributeItem manager = item_obj(attr::string_manager, manager_);
    EXPECT_EQ(host_new_inst("TEMPLATE", cls, &o, nullptr, 1, &manager), 0) << cls;
    if (o) made_.push_back(o);
    return o;
  }
  StringHandle handle(std::string_view text) {
    return yolstxt(manager_, text.data(), size32(text.size()));
  }
  // A string attribute of the given kind; a negative id marks it derived.
  void set_text(Object* o, int16_t id, std::string_view text, int32_t kind = tkind::plain_text) {
    AttributeItem items[2] = {item_of(id, ty::handle), item_i32(attr::tmpl_kind, kind)};
    items[0].v.ptr = handle(text);
    ASSERT_EQ(send(o, sel::set_attrs, items), 0);
  }
  void set_item(Object* o, AttributeItem item) { ASSERT_EQ(send(o, sel::set_attrs, item), 0); }
  void attach(Object* o, std::string_view name, Object* child) {
    AttributeItem items[2] = {item_of(attr::positional, ty::handle), item_obj(attr::positional, child)};
    items[0].v.ptr = handle(name);
    ASSERT_EQ(send(o, sel::set_obj, items), 0);
  }

  // The template of the golden member small_template.def.hex: one string
  // attribute and one child column with a name and a text.
  Object* small_template() {
    Object* t = make("template");
    Object* column = make("column");
    if (!t || !column) return nullptr;
    set_text(column, attr::name, "Amount");
    set_text(column, -tag::text, "Sum");
    attach(t, "Amount", column);
    set_text(t, 268, "Total");
    return t;
  }

  // A directory of the store, opened as the path manager opens a template's.
  IsHandle directory(std::string_view name, int32_t access = is_access::write_new) {
    IsHandle h = 0;
    EXPECT_EQ(xysopen(store_, &h, name.data(), size32(name.size()), nullptr, is_kind::directory,
                      access, nullptr),
              0)
        << name;
    if (h) open_.push_back(h);
    return h;
  }
  // `persist` of the element into a new directory of that name, closed after.
  Status persist(Object* o, std::string_view name) {
    IsHandle dir = directory(name);
    AttributeItem items[2] = {item_stream(attr::positional, dir), item_obj(attr::positional, manager_)};
    Status s = send(o, sel::persist, items);
    close(dir);
    return s;
  }
  std::vector<uint8_t> stored(std::string_view name, std::string_view member = "_def_") {
    IsHandle dir = directory(name, is_access::read);
    std::vector<uint8_t> bytes = member_bytes(dir, member);
    close(dir);
    return bytes;
  }
  // An element restored from a directory into a new element of the class.
  Object* restore(std::string_view cls, std::string_view name, Status* status = nullptr) {
    Object* o = make(cls);
    IsHandle dir = directory(name, is_access::read);
    AttributeItem items[2] = {item_stream(attr::positional, dir), item_obj(attr::positional, manager_)};
    Status s = o ? send(o, sel::restore, items) : -1;
    close(dir);
    if (status) *status = s;
    else EXPECT_EQ(s, 0);
    return o;
  }

  // The bytes of a fixture file of hex pairs ("#" starts a comment), in a
  // folder of the source tree.
  static std::vector<uint8_t> fixture(std::string_view file, std::string_view folder = "tests/yolm/fixtures") {
    std::ifstream in(std::string(YOL_SOURCE_DIR) + "/" + std::string(folder) + "/" + std::string(file));
    EXPECT_TRUE(in.good()) << file;
    std::vector<uint8_t> bytes;
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line.substr(0, line.find('#')));
      std::string pair;
      while (words >> pair) {
        const bool hex = pair.size() == 2 && std::isxdigit(static_cast<unsigned char>(pair[0])) &&
                         std::isxdigit(static_cast<unsigned char>(pair[1]));
        EXPECT_TRUE(hex) << file << ": " << pair;
        if (hex) bytes.push_back(static_cast<uint8_t>(std::stoi(pair, nullptr, 16)));
      }
    }
    return bytes;
  }

  // The 58 bytes of layout every base section starts with: version, flags and
  // set mask, appended where the builder stands.
  static Bytes& base_start(Bytes& b, const uint8_t* flags, const uint8_t* set_mask) {
    b.i16(613).i64(1).i16(105).i32(kFlagAreaSize);
    b.b.insert(b.b.end(), flags, flags + kFlagAreaSize);
    b.i16(615).i32(kFlagAreaSize);
    b.b.insert(b.b.end(), set_mask, set_mask + kFlagAreaSize);
    return b;
  }
  static Bytes& base_start(Bytes& b, Object* element) {
    const TemplateData* d = template_data(element);
    return base_start(b, d->flags, d->set_mask);
  }

  std::vector<Object*> made_;
  // false: the class system loads the module from the module directory.
  bool in_process_ = true;
};

}  // namespace testing_support
