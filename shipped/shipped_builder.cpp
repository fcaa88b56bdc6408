// Building the shipped items through the template classes and writing them
// through the template-store path manager's `persist`.
#include "shipped/shipped_builder.h"

#include <algorithm>

#include "host/ids.h"
#include "host/methods.h"
#include "host/pools.h"
#include "yol/include/style_element.h"
#include "yol/include/template_element.h"
#include "yol/include/template_table.h"
#include "yol/include/yol_services.h"

namespace shipped {
namespace {

// The attribute words of the data file and the style attributes they set.
struct AttributeWord {
  std::string_view word;
  int16_t id;
};
// Words are matched by exact spelling and case, so "Frame" does not find "frame". Some words
// differ from the attribute they set: "just" sets horizontal_justify and "width" sets style_width.
constexpr AttributeWord kAttributeWords[] = {
    {"active_link_color", attr::active_link_color},
    {"background_color", attr::background_color},
    {"background_image", attr::background_image},
    {"border_color", attr::border_color},
    {"border_spacing", attr::border_spacing},
    {"border_width", attr::border_width},
    {"cell_padding", attr::cell_padding},
    {"font_face", attr::font_face},
    {"font_size", attr::font_size},
    {"font_style", attr::font_style},
    {"font_weight", attr::font_weight},
    {"font_width", attr::font_width},
    {"foreground_color", attr::foreground_color},
    {"frame", attr::frame},
    {"height", attr::height_alias},
    {"just", attr::horizontal_justify},
    {"link_color", attr::link_color},
    {"link_switch", attr::link_switch},
    {"margin_bottom", attr::margin_bottom},
    {"margin_left", attr::margin_left},
    {"margin_right", attr::margin_right},
    {"margin_top", attr::margin_top},
    {"posthtml", attr::posthtml},
    {"posttext", attr::posttext},
    {"prehtml", attr::prehtml},
    {"pretext", attr::pretext},
    {"rules", attr::rules},
    {"text_align", attr::text_align},
    {"vertical_align", attr::vertical_align},
    {"visited_link_color", attr::visited_link_color},
    {"vjust", attr::vertical_justify},
    {"width", attr::style_width},
};

// 0 stands for "no such word", which element() turns into an error, so no entry of the table may
// carry the id 0.
int16_t attribute_id(std::string_view word) {
  for (const AttributeWord& w : kAttributeWords)
    if (w.word == word) return w.id;
  return 0;
}

std::string status_text(Status s) {
  // The text needs 11 bytes: "0x", eight hex digits and the closing null.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(s));
  return buffer;
}

// The raw entries of a list, in order, as a circle whose last entry the list keeps.
bool set_raw_entries(Object* table, TableNameList* list, const std::vector<StringHandle>& names) {
  RawNameEntry* first = nullptr;
  RawNameEntry* last = nullptr;
  for (StringHandle name : names) {
    // The entries come from the table's own pool and start zeroed. If one cannot be allocated, the
    // list is left untouched.
    auto* e = static_cast<RawNameEntry*>(pool_alloc(table->pool, sizeof(RawNameEntry), poolflag::zero));
    if (!e) return false;
    e->name = name;
    (last ? last->next : first) = e;
    last = e;
  }
  // Closing the circle lets the list reach both ends through one pointer. For A, B, C it keeps C,
  // and C->next is A. With no names, last stays null and the list gets a count of 0 and no entry.
  if (last) last->next = first;
  *list = TableNameList{static_cast<int16_t>(names.size()), 0, nullptr, last};
  return true;
}
}  // namespace

// Both objects are borrowed: the destructor deletes only what make() recorded, so the caller keeps
// ownership of the string and path managers.
Builder::Builder(Object* strings, Object* paths, std::string library, std::string member)
    : strings_(strings), paths_(paths), library_(std::move(library)), member_(std::move(member)) {}

Builder::~Builder() { drop_made(); }

void Builder::drop_made() {
  // A table or style is made before its columns or elements, so going backwards deletes the
  // children before the object they were attached to.
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) host_delete(*it);
  made_.clear();
}

// Makes an object that shares the task's string manager and records it at once. A caller that
// fails later can therefore just return null and leave the cleanup to drop_made().
Object* Builder::make(std::string_view cls) {
  Object* o = nullptr;
  const AttributeItem manager = item_obj(attr::string_manager, strings_);
  if (failed(host_new_inst("TEMPLATE", cls, &o, nullptr, 1, &manager)) || !o) return nullptr;
  made_.push_back(o);
  return o;
}

StringHandle Builder::handle(std::string_view text) {
  return yolv::yolstxt(strings_, text.data(), static_cast<int32_t>(text.size()));
}

// The text travels as a handle of the string manager, together with a kind that says how it is
// meant: plain_text for names, names_template for a style's parent.
Status Builder::set_text(Object* o, int16_t id, std::string_view text, int32_t kind) {
  AttributeItem items[2] = {item_of(id, ty::handle), item_i32(attr::tmpl_kind, kind)};
  items[0].v.ptr = handle(text);
  return send(o, sel::set_attrs, items);
}

Status Builder::attach(Object* o, std::string_view name, Object* child) {
  // Both items are positional, so their order carries the meaning: the name first, then the child.
  AttributeItem items[2] = {item_of(attr::positional, ty::handle), item_obj(attr::positional, child)};
  items[0].v.ptr = handle(name);
  return send(o, sel::set_obj, items);
}

// Builds the table with its columns, then the raw column list in the same order. On failure the
// half-built objects stay in made_ until write() drops them.
Object* Builder::table(const Item& item, std::string* error) {
  Object* t = make("table");
  if (!t || failed(set_text(t, attr::name, item.name, tkind::plain_text))) {
    *error = "the table could not be made";
    return nullptr;
  }
  std::vector<StringHandle> names;
  for (const Column& column : item.columns) {
    const std::string& name = column.name;
    Object* c = make("column");
    // The chain stops at the first failure, so a column that was not made is never used, and a
    // column is attached only after its name and generic flag are set.
    const bool made = c && !failed(set_text(c, attr::name, name, tkind::plain_text)) &&
                      (!column.generic || !failed(send(c, sel::set_attrs, item_flag(attr::col_generic, 1)))) &&
                      !failed(attach(t, name, c));
    if (!made) {
      *error = "the column " + name + " could not be made";
      return nullptr;
    }
    names.push_back(handle(name));
  }
  // The list is written once, after every column is attached, so its count and order match
  // item.columns.
  if (!set_raw_entries(t, &table_data(t)->lists[kColumnList], names)) {
    *error = "out of memory for the column list";
    return nullptr;
  }
  return t;
}

// Builds one element as a style object of its own; style() attaches it under the element's name.
// Errors about an attribute start with that attribute's source line.
Object* Builder::element(const Element& e, std::string* error) {
  Object* s = make("style");
  if (!s || failed(set_text(s, attr::name, e.name, tkind::plain_text))) {
    *error = "the element " + e.name + " could not be made";
    return nullptr;
  }
  // The class's own data, as the compiler's writer reads it.
  auto* d = static_cast<StyleData*>(obj_data(s, s->cls));
  // The inherited name goes straight into the object's data rather than through an attribute call;
  // without a "from" the field is left as the class set it up.
  if (!e.from.empty()) d->from_name = handle(e.from);
  for (const Attribute& a : e.attributes) {
    const int16_t id = attribute_id(a.word);
    if (!id) {
      *error = std::to_string(a.line) + ": no style attribute is called \"" + a.word + "\"";
      return nullptr;
    }
    // The text made a typed value as a template's source gives it: texts keep
    // their case (the property form would upper-case them).
    StyleAttribute record{};
    record.id = id;
    // yolpart gets a writable pointer, so it works on a copy and a.value remains as written for
    // the error text.
    std::string text = a.value;
    if (yolv::yolpart(strings_, &record, text.data(), static_cast<int32_t>(text.size())) != 0) {
      *error = std::to_string(a.line) + ": \"" + a.value + "\" is no value of " + a.word;
      return nullptr;
    }
    AttributeItem one = item_ptr(attr::positional, &record);
    // set_style is handed the address of the typed record, and the item is retagged as v64 in
    // place of the type item_ptr gave it.
    one.type = ty::v64;
    if (Status st = send(s, sel::set_style, one); failed(st)) {
      *error = std::to_string(a.line) + ": " + a.word + " was refused (" + status_text(st) + ")";
      return nullptr;
    }
  }
  return s;
}

Object* Builder::style(const Item& item, std::string* error) {
  Object* s = make("style");
  if (!s || failed(set_text(s, attr::name, item.name, tkind::plain_text)) ||
      (!item.parent.empty() && failed(set_text(s, attr::parent, item.parent, tkind::names_template)))) {
    *error = "the style could not be made";
    return nullptr;
  }
  for (const Element& e : item.elements) {
    // element() has already filled *error, with a line number where an attribute was at fault, so
    // the null is passed on without another message.
    Object* child = element(e, error);
    if (!child) return nullptr;
    // The element is attached only after all its attributes were accepted.
    if (failed(attach(s, e.name, child))) {
      *error = "the element " + e.name + " could not be attached";
      return nullptr;
    }
  }
  return s;
}

// The first four items are positional and must keep this order: name, object, string manager, 0.
// Library and member go by their own ids and name the store.
Status Builder::persist(std::string_view name, Object* item) {
  AttributeItem items[6] = {item_text(attr::positional, name),     item_obj(attr::positional, item),
                            item_obj(attr::positional, strings_),  item_i32(attr::positional, 0),
                            item_text(attr::library, library_),    item_text(attr::member, member_)};
  return send(paths_, sel::persist, items);
}

// Builds, persists and then drops the objects on success and failure alike, so made_ is empty
// again before the next item.
bool Builder::write(const Item& item, std::string* error) {
  Object* built = item.kind == Item::Kind::table ? table(item, error) : style(item, error);
  // When the build failed, the 0 is only a filler. Success is judged by built as well, and *error
  // keeps the builder's own message.
  Status s = built ? persist(item.name, built) : 0;
  drop_made();
  // The objects are already deleted here; built is only tested for null and not followed.
  if (built && failed(s)) *error = "it could not be written (" + status_text(s) + ")";
  return built && !failed(s);
}

}  // namespace shipped
