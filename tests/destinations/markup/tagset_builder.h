// Stored tagsets built by hand for the tests: a tagset's "_def_" (its
// template section, its events as children, each with its own event section)
// and "_strings_", in the stored format the template compiler writes. It
// stays for the streams the compiler never writes (the first version,
// damaged ones).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "host/stores/itemstore.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"
#include "tests/yol/persist/persist_fixture.h"
#include "yol/include/template_element.h"

namespace testing_support {

// The hand-built bytes of the persist tests.
struct BytesAccess : PersistTest {
  using PersistTest::Bytes;
};
using Bytes = BytesAccess::Bytes;

// The texts a tagset's stream names, by index.
struct StringList {
  std::vector<std::string> texts;
  int16_t operator()(const std::string& text) {
    for (size_t i = 0; i < texts.size(); ++i)
      if (texts[i] == text) return static_cast<int16_t>(i);
    texts.push_back(text);
    return static_cast<int16_t>(texts.size() - 1);
  }
};

// One argument node of a 2689 group.
struct Arg {
  int32_t kind;
  int16_t text = -1;
  int32_t value = 0;  // kinds 2 and 3: the slot or variable; kind 12: the call's argument count
};

// The event section, written piece by piece after the event's template part
// (kept as steps, so that its values align where the section lands).
struct EventSection {
  std::vector<std::function<void(Bytes&)>> steps;
  EventSection& raw(std::function<void(Bytes&)> f) { steps.push_back(std::move(f)); return *this; }
  EventSection& version(int64_t v) { return raw([=](Bytes& b) { b.i16(613).i64(v); }); }
  EventSection& start(int32_t count, int32_t given = 0) { return raw([=](Bytes& b) { b.i16(440).i32(count).i32(given); }); }
  EventSection& finish(int32_t count, int32_t given = 0) { return raw([=](Bytes& b) { b.i16(458).i32(count).i32(given); }); }
  EventSection& command(int32_t type) { return raw([=](Bytes& b) { b.i16(1603).i32(type); }); }
  EventSection& name(int16_t text, int32_t mode = 0) { return raw([=](Bytes& b) { b.i16(543).i16(text).i32(mode); }); }
  EventSection& dovars(int32_t set, int16_t text) { return raw([=](Bytes& b) { b.i16(387).i32(set).i16(text); }); }
  EventSection& putvars(int32_t set, int32_t count) { return raw([=](Bytes& b) { b.i16(3226).i32(set).i32(count); }); }
  EventSection& count(int32_t n) { return raw([=](Bytes& b) { b.i16(505).i32(n); }); }
  EventSection& plain() { return raw([](Bytes& b) { b.i16(845); }); }
  EventSection& args(const std::vector<Arg>& list) {
    return raw([=](Bytes& b) {
      b.i16(2689);
      for (const Arg& a : list) {
        b.i32(a.kind).i16(a.text);
        if (a.kind == 2 || a.kind == 3 || a.kind == 12) b.i32(a.value);
      }
    });
  }
  // A condition of the current version (function 0, an expression, is not written here).
  EventSection& condition(int32_t kind, int32_t negate, int32_t count, int32_t function) {
    return raw([=](Bytes& b) { b.i16(120).i32(kind).i32(negate).i32(count).i32(function); });
  }
  // The short form of the first version.
  EventSection& old_condition(int32_t kind, int32_t negate, int32_t count) {
    return raw([=](Bytes& b) { b.i16(120).i32(kind).i32(negate).i32(count); });
  }
  EventSection& end() { return raw([](Bytes& b) { b.i16(614); }); }
  // Whole commands.
  EventSection& bare(int32_t type) { return command(type).plain(); }
  EventSection& put(const std::vector<int16_t>& texts) {
    std::vector<Arg> list;
    for (int16_t t : texts) list.push_back({1, t});
    return command(0).count(size32(list.size())).args(list);
  }
  EventSection& trigger(int16_t name, int32_t mode = 0) { return command(2).name(name, mode); }
  void write(Bytes& b) const {
    for (const auto& step : steps) step(b);
  }
};

struct EventSpec {
  EventSpec(std::string n, EventSection s, std::string f = {}, std::string st = {}, bool flag = false)
      : name(std::move(n)), section(std::move(s)), file(std::move(f)), style(std::move(st)), style_flag(flag) {}
  std::string name;
  EventSection section;
  std::string file;    // attribute 772, none when empty
  std::string style;   // attribute 380, none when empty
  bool style_flag = false;
  std::string class_word = "EVENT";  // the child's class: EVENT, or another template class
};

// The bytes of a whole tagset: its template part with name and parent, and
// its events as children.
class TagsetBuilder {
 public:
  explicit TagsetBuilder(std::string name, std::string parent = {}) : name_(std::move(name)), parent_(std::move(parent)) {}
  TagsetBuilder& event(EventSpec e) {
    events_.push_back(std::move(e));
    return *this;
  }
  StringList& strings() { return strings_; }
  // The tagset's OUTPUT_TYPE (none when not set).
  TagsetBuilder& output_type(std::string type) {
    output_type_ = std::move(type);
    return *this;
  }

  Bytes def() {
    Bytes b;
    head(b, 0);
    const int32_t attributes = 1 + (parent_.empty() ? 0 : 1) + (output_type_.empty() ? 0 : 1);
    b.i16(628).i32(attributes).i32(0).i32(size32(events_.size()));
    b.i16(622);
    text_item(b, attr::name, strings_(name_), tkind::plain_text);
    if (!parent_.empty()) text_item(b, attr::parent, strings_(parent_), tkind::names_template);
    if (!output_type_.empty()) text_item(b, attr::output_type, strings_(output_type_), tkind::plain_text);
    if (!events_.empty()) b.i16(144);
    for (EventSpec& e : events_) child(b, e);
    b.i16(614);
    return b;
  }

 private:
  static void head(Bytes& b, uint8_t flag_byte9) {
    std::string area(kFlagAreaSize, '\0');
    area[9] = static_cast<char>(flag_byte9);
    b.i16(613).i64(1).i16(105).counted(area).i16(615).counted(std::string(kFlagAreaSize, '\0'));
  }
  static void text_item(Bytes& b, int16_t id, int16_t index, int32_t kind) { b.i16(id).i16(66).i16(index).i32(kind); }

  void child(Bytes& b, EventSpec& e) {
    // EVENT is class code -6 of the child table; COLUMN is -1.
    const int16_t code = e.class_word == "EVENT" ? -6 : -1;
    b.i16(0).i16(66).i16(strings_(e.name)).i16(0).i16(code);
    head(b, e.style_flag ? 0x20 : 0);  // flag 74: byte 9, bit 0x20
    const int32_t attributes = 1 + (e.file.empty() ? 0 : 1) + (e.style.empty() ? 0 : 1);
    b.i16(628).i32(attributes).i32(0).i32(0).i16(622);
    text_item(b, attr::name, strings_(e.name), tkind::plain_text);
    if (!e.file.empty()) text_item(b, attr::event_file, strings_(e.file), tkind::plain_text);
    if (!e.style.empty()) text_item(b, attr::style, strings_(e.style), tkind::plain_text);
    b.i16(614);
    if (code != -6) {
      b.i16(614);  // the class's own section, empty
      return;
    }
    e.section.write(b);
  }

  std::string name_;
  std::string parent_;
  std::string output_type_;
  std::vector<EventSpec> events_;
  StringList strings_;
};

// Writes a tagset into a template store under its name: a directory with
// "_def_" and the "_strings_" its indexes name.
inline Status store_tagset(IsHandle store, Object* manager, const std::string& name, TagsetBuilder& tagset) {
  IsHandle dir = 0;
  Status s = xysopen(store, &dir, name.data(), size32(name.size()), nullptr, is_kind::directory,
                     is_access::write_new, nullptr);
  if (failed(s)) return s;
  const Bytes def = tagset.def();
  AttributeItem items[4] = {item_of(attr::positional, ty::pointer), item_stream(attr::positional, dir),
                            item_text(attr::positional, "_strings_"), item_i32(attr::positional, tblmode::write)};
  s = send(manager, sel::string_table, items);
  auto* table = static_cast<StringTable*>(items[0].v.ptr);
  for (const std::string& text : tagset.strings().texts) {
    int16_t index = -1;
    if (!failed(s)) s = yolsstr(table, yolstxt(manager, text.data(), size32(text.size())), &index, 0);
  }
  if (table) {
    AttributeItem release = item_ptr(attr::positional, table);
    const Status d = send(manager, sel::del_string_table, release);
    if (!failed(s)) s = d;
  }
  IsHandle member = 0;
  if (!failed(s))
    s = xysopen(dir, &member, "_def_", 5, nullptr, is_kind::member, is_access::write_new, nullptr);
  if (!failed(s)) {
    s = itemstore_append(member, def.b.data(), def.b.size());
    const Status c = xysclos(member, 1);
    if (!failed(s)) s = c;
  }
  const Status c = xysclos(dir, 1);
  return failed(s) ? s : c;
}

// A stored tagset restored from a store with a string manager of the
// caller's (as the template path restores one for a document); the caller
// owns it. Null when the store has none of the name or the restore failed.
inline Object* restore_stored_tagset(IsHandle store, std::string_view name, Object* strings, Object* paths) {
  IsHandle dir = 0;
  if (failed(xysopen(store, &dir, name.data(), size32(name.size()), nullptr, is_kind::directory,
                     is_access::read, nullptr)))
    return nullptr;
  Object* t = nullptr;
  AttributeItem extra = item_obj(attr::string_manager, strings);
  if (!failed(host_new_inst("template", "tagset", &t, nullptr, 1, &extra))) {
    AttributeItem items[4] = {item_stream(attr::positional, dir), item_obj(attr::positional, strings),
                              item_obj(attr::positional, paths), item_obj(attr::positional, nullptr)};
    if (failed(send(t, sel::restore, items))) {
      host_delete(t);
      t = nullptr;
    }
  }
  xysclos(dir, 1);
  return t;
}

}  // namespace testing_support
