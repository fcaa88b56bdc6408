// YOL.XMLOBJECT: the base of the XML classes, seven texts given at creation
// and owned by the object; and the routines the XML classes share (owned
// texts, the reader's options, the library, the task's manager).
#include <cstdio>
#include <cstring>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/classes/object_services.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "xml/xml_objects.h"

namespace {
// Maps attribute ids to the base object's text slots and supplies the text, option and loading
// routines that the other XML classes call. Creation sends each item it has a slot for to the new
// object as set_attrs, which ends in one_attribute; ids without a slot go up to the parent class.
// Texts are replaced through xml_own_text or xml_borrow_text, and both empty the slot with
// xml_free_text first. An option is kept twice, as the caller's word and as the number passed to
// the parser.
ClassRecord* g_class = nullptr;

// The position of an id is the index of its text in XmlObjectData, so reordering this list moves
// the texts. The reader relies on it too: it takes the document from index 5.
constexpr int16_t kTextIds[kXmlObjectTexts] = {attr::name,          attr::label,         attr::language_text,
                                                attr::encoding_name, attr::translation_table, attr::document_text,
                                                attr::file_kind};

// Null means the id belongs to another class: object_new passes over such an item, and
// one_attribute turns it into attr_not_set so that the parent is asked.
OwnedText* slot_of(XmlObjectData* d, int16_t id) {
  for (int i = 0; i < kXmlObjectTexts; ++i)
    if (kTextIds[i] == id) return &d->texts[i];
  return nullptr;
}

Status one_attribute(Object* self, int32_t selector, AttributeItem& it) {
  OwnedText* slot = slot_of(xml_object_data(self), it.id);
  if (!slot) return st::attr_not_set;
  if (selector == sel::get_attrs) {
    const std::string_view t = slot->view();
    answer_typed(it, ty::text);
    // The length field has 16 bits. A text of 70000 bytes is answered with 65535, where a bare
    // cast would give 4464.
    it.v.counted.len = static_cast<uint16_t>(std::min<size_t>(t.size(), 0xFFFF));
    // For an empty slot view() gives an empty string, so this pointer is not null.
    it.p.text = t.data();
    return 0;
  }
  // The item's type alone decides between borrowing and copying; the length plays no part.
  if (it.type == ty::pointer) {
    xml_borrow_text(self, slot, xml_item_text(it));
    return 0;
  }
  return xml_own_text(self, slot, xml_item_text(it));
}

Status object_attrs(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  Status result = 0;
  for (AttributeItem& it : Items(count, items)) {
    Status s = one_attribute(self, selector, it);
    if (s == st::attr_not_set) s = send_to(self, context->parent, selector, it);
    it.status = failed(s) ? s : 0;
    if (failed(s)) result = s;
  }
  return result;
}

Status object_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  if (count < 1 || !items) return st::bad_item;
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  Object* made = failed(s) ? nullptr : items[0].v.obj;
  if (!made) return failed(s) ? s : st::out_of_memory;
  TraceGuard trace(made, context, selector);
  for (AttributeItem& it : Items(count - 1, items + 1)) {
    // Not an error: a derived class handles its own items after this method returns, as writer_new
    // does with its destination.
    if (!slot_of(xml_object_data(made), it.id)) continue;
    // Sent as a request instead of calling one_attribute, so a derived class's set_attrs sees the
    // item first; reader_attrs, for one, hands it on to object_attrs.
    s = send(made, sel::set_attrs, it);
    // The first failure ends the creation, and the texts already stored go with the object.
    if (failed(s)) {
      trace.cancel();
      host_delete(made);
      answer_obj(items[0], nullptr);
      return s;
    }
  }
  answer_obj(items[0], made);
  return 0;
}

Status object_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  XmlObjectData* d = xml_object_data(self);
  // The copies lie in the object's pool, so they are freed while the object still exists, before
  // the parent's delete.
  for (OwnedText& t : d->texts) xml_free_text(self, &t);
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

constexpr Method kMethods[] = {
    {sel::new_, object_new, Bind::class_method},
    {sel::delete_, object_delete, Bind::instance},
    {sel::get_attrs, object_attrs, Bind::instance},
    {sel::set_attrs, object_attrs, Bind::instance},
};
const char* const kModules[] = {"QUVDSI  "};

struct OptionWord {
  std::string_view word;
  int32_t value;
};
constexpr OptionWord kWhitespace[] = {{"Preserve", 1}, {"Strip", 2}, {"COMPRESS", 3}};
constexpr OptionWord kProcess[] = {{"Ignore", 0}, {"Process", 1}};

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter: tolower is undefined for negative values other than EOF, and a plain char
  // above 127 can be negative.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// An empty text matches no word, so an option item that is not a text ends up as an unknown word.
template <size_t N>
const OptionWord* word_of(const OptionWord (&words)[N], std::string_view text) {
  for (const OptionWord& w : words)
    if (same_word(w.word, text)) return &w;
  return nullptr;
}
}  // namespace

XmlObjectData* xml_object_data(Object* self) { return data_of<XmlObjectData>(self, g_class); }

// The text must not lie in the slot's own copy, which is freed before the new one is made. If the
// allocation fails, the slot stays empty and the old text is gone.
Status xml_own_text(Object* self, OwnedText* slot, std::string_view text) {
  xml_free_text(self, slot);
  if (text.empty()) return 0;
  auto* copy = static_cast<char*>(pool_alloc(self->pool, static_cast<int64_t>(text.size()) + 1));
  if (!copy) return st::out_of_memory;
  std::memcpy(copy, text.data(), text.size());
  slot->bytes = copy;
  slot->length = static_cast<int64_t>(text.size());
  return 0;
}

void xml_borrow_text(Object* self, OwnedText* slot, std::string_view text) {
  xml_free_text(self, slot);
  if (text.empty()) return;
  slot->bytes = text.data();
  slot->length = static_cast<int64_t>(text.size());
  slot->borrowed = true;
}

void xml_free_text(Object* self, OwnedText* slot) {
  // Only copies from the pool are freed; borrowed bytes belong to the caller.
  if (slot->bytes && !slot->borrowed) pool_free(self->pool, const_cast<char*>(slot->bytes));
  slot->bytes = nullptr;
  slot->length = 0;
  // xml_own_text relies on this reset, as it does not touch the flag itself: a leftover true would
  // keep its copy from ever being freed.
  slot->borrowed = false;
}

// Any other type, a null pointer, null bytes or a length of 0 or less gives an empty view, which
// clears the slot when it is being set.
std::string_view xml_item_text(const AttributeItem& item) {
  if (item.type == ty::text) return item.text_view();
  if (item.type == ty::pointer && item.v.ptr) {
    const auto* t = static_cast<const XmlLongText*>(item.v.ptr);
    if (t->bytes && t->length > 0) return {t->bytes, static_cast<size_t>(t->length)};
  }
  return {};
}

Status bxmlload(TaskContext*, const XmlLibrary** table) {
  *table = nullptr;
  XmlLibraryEntry entry = nullptr;
  Status s = host_xml_library_load("QUVBXML ", &entry);
  if (failed(s)) return s;
  s = entry(table, host_current_context(), nullptr);
  // The entry routine writes through the same pointer, so whatever it stored before failing is
  // wiped.
  if (failed(s)) *table = nullptr;
  return s;
}

Status xml_make_manager(Object** manager) {
  *manager = nullptr;
  Object* factory = xobinit(host_current_context());
  if (!factory) return st::out_of_memory;
  // The new object is read back by position, from items[2], so the result item must stay third.
  AttributeItem items[] = {item_text(attr::class_package, "yol"), item_text(attr::class_name, "manager"),
                           item_obj_out(attr::result_object)};
  const Status s = send(factory, sel::new_inst, std::span<AttributeItem>(items));
  if (!failed(s)) *manager = items[2].v.obj;
  return s;
}

Status xml_set_option(Object* self, ClassRecord* context, int32_t selector, XmlOptions* o, AttributeItem& item) {
  // Accepted and not stored; xml_get_option answers 0 for this id.
  if (item.id == attr::uniqueness) return 0;
  OwnedText* text = nullptr;
  int32_t* mode = nullptr;
  const OptionWord* word = nullptr;
  const std::string_view given = item.type == ty::text ? item.text_view() : std::string_view{};
  if (item.id == attr::whitespace) {
    // Each branch picks the text slot, the number and the table entry, and the code below serves
    // all three options. "strip" given here selects whitespace_text, whitespace and the entry with
    // value 2.
    text = &o->whitespace_text, mode = &o->whitespace, word = word_of(kWhitespace, given);
  } else if (item.id == attr::comments) {
    text = &o->comments_text, mode = &o->comments, word = word_of(kProcess, given);
  } else if (item.id == attr::instructions) {
    text = &o->instructions_text, mode = &o->instructions, word = word_of(kProcess, given);
  } else {
    return st::attr_not_set;
  }
  xml_free_text(self, text);
  if (!word) {
    xobmksb(context, selector);
    return st::too_few_items;
  }
  *mode = word->value;
  // The word is kept as the caller wrote it: "strip" sets the mode to 2 and is later answered as
  // "strip", not "Strip".
  if (failed(xml_own_text(self, text, given))) {
    xobmksb(context, selector);
    return xmlst::no_copy;
  }
  return 0;
}

Status xml_get_option(const XmlOptions* o, AttributeItem& item) {
  const OwnedText* text = item.id == attr::whitespace     ? &o->whitespace_text
                          : item.id == attr::comments     ? &o->comments_text
                          : item.id == attr::instructions ? &o->instructions_text
                                                          : nullptr;
  if (item.id == attr::uniqueness) {
    answer_i32(item, 0);
    return 0;
  }
  if (!text) return st::attr_not_set;
  answer_typed(item, ty::text);
  item.v.counted.len = static_cast<uint16_t>(std::min<int64_t>(text->length, 0xFFFF));
  // Null with length 0 when the slot is empty, unlike one_attribute, which answers an empty
  // string.
  item.p.text = text->bytes;
  return 0;
}

void xml_free_options(Object* self, XmlOptions* o) {
  xml_free_text(self, &o->whitespace_text);
  xml_free_text(self, &o->comments_text);
  xml_free_text(self, &o->instructions_text);
}

void xml_fill_options(XmlParseOptions* record, const XmlOptions& o, std::string_view name, void* context) {
  // Clears the fields that are not set below; with an empty name, the name pointer stays null and
  // its length 0.
  std::memset(record, 0, sizeof *record);
  record->whitespace = o.whitespace;
  record->reserved_option = 0;
  record->comments = static_cast<int8_t>(o.comments);
  record->instructions = static_cast<int8_t>(o.instructions);
  record->context = context;
  if (!name.empty()) {
    // Only the pointer is stored, so the name's bytes must outlive the record. A view promises no
    // terminator, so the length has to go with it.
    record->name = name.data();
    record->name_length = size32(name.size());
  }
}

std::string xml_format_double(double value) {
  char text[51];
  // "%g" keeps six significant digits: 0.5 becomes "0.5", but 1234567 becomes "1.23457e+06".
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

Status xmlobj(ClassRequest* request) {
  const Status s = setup_class(
      request, {"YOL", "XMLOBJECT", "YOL.YOL", kModules, {}, static_cast<int32_t>(sizeof(XmlObjectData))}, kMethods);
  // xml_object_data depends on this record, and with it each method here that reaches the texts.
  if (!failed(s)) g_class = request->result;
  return s;
}
