// TEMPLATE.STYLE: its class set-up, and the attribute indexes its methods share.
#include "yol/include/style_element.h"

#include <cstddef>
#include <cstring>

#include "host/core/assert.h"
#include "host/core/anchor.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/strings/format_specs.h"
#include "yol/core/setups.h"
#include "yol/include/string_services.h"
#include "yol/styles/style_internal.h"

namespace {
constexpr int32_t kCompiler = 0;  // module index of the template compiler
constexpr int32_t kHere = 1;

// The module indexes above are positions in this table: 0 is "QUVYOLM ", 1 is "QUVYOL  ".
// Reordering it means changing kCompiler and kHere too.
const char* const kModules[] = {"QUVYOLM ", "QUVYOL  "};


const AttributeDeclaration kAttributes[] = {
    {attr::self_inherit, static_cast<int32_t>(offsetof(StyleData, base.flags)), attraccess::read_write, ty::flag,
     kSelfInheritBit, kHere, 0},
};

// The cast needs the tree links to be the first member of StyleIndexNode; yolbdf likewise gets the
// key's offset counted from the start of the node.
StyleIndexNode* node_of(TreeNode* t) { return reinterpret_cast<StyleIndexNode*>(t); }

// Keys compare as unsigned numbers, which is why ids are cast on both insert and lookup. In the
// name index the node found is the head of a same_key chain, so the caller must still compare
// texts.
StyleIndexNode* find_node(TreeNode* root, uint32_t key) {
  int32_t depth = 0;
  for (TreeNode* t = root; t && depth < 128; ++depth) {
    StyleIndexNode* n = node_of(t);
    if (n->key == key) return n;
    t = key < n->key ? t->left : t->right;
  }
  YOL_ASSERT(depth < 128);  // the index is a balanced tree: never that deep
  return nullptr;
}

}  // namespace

// A chain of sharers is followed to its end.
const StyleData* style_index_holder(const StyleData* data) {
  // Stops at the first style that has an index or names no owner, so the result may still lack an
  // index and callers check for that. If A shares from B and B from C, which has the index, both A
  // and B lead to C. An owner that is no style gives null.
  for (int32_t i = 0; data && i < 64; ++i) {
    if (data->id_index || data->name_index || !data->index_owner.object) return data;
    data = style_data(data->index_owner.object);
  }
  return data;
}

namespace {
// The caller must link the node into an index or put it back in d->spare.
StyleIndexNode* take_node(Object* style, StyleData* d) {
  StyleIndexNode* n = d->spare;
  if (n) {
    d->spare = nullptr;
  } else {
    n = static_cast<StyleIndexNode*>(pool_alloc(template_pool(style), sizeof(StyleIndexNode), poolflag::zero));
    if (!n) return nullptr;
  }
  // A spare node still holds the key and record of the insertion that did not use it.
  std::memset(n, 0, sizeof *n);
  return n;
}
}  // namespace

StyleData* style_data(Object* object) {
  if (!object || !object->cls) return nullptr;
  for (const ClassRecord* c = object->cls; c; c = c->parent) {
    const ClassLayout* l = c->layout;
    if (!l || l->package != "TEMPLATE" || l->class_name != "STYLE") continue;
    // A class of that name that is not ours (a test double) holds no style data.
    if (l->instance_size < static_cast<int32_t>(sizeof(StyleData))) return nullptr;
    // The data is located by the matched ancestor class c, not by object->cls, so an object of a
    // subclass yields its style part.
    return static_cast<StyleData*>(obj_data(object, c));
  }
  return nullptr;
}

bool style_is_dynamic(const StyleAttribute* r) {
  if (r->type == stytype::formatted) return true;
  if (r->type != stytype::function) return false;
  const int32_t k = r->value.function.sub_kind;
  return k == stysub::resolve || k == stysub::expression || k == stysub::dynamic;
}

bool style_resolved(const StyleData* data) {
  const StyleData* h = style_index_holder(data);
  return h && (h->id_index || h->name_index);
}

StyleAttribute* style_find_id(const StyleData* data, int32_t id) {
  const StyleData* h = style_index_holder(data);
  StyleIndexNode* n = h ? find_node(h->id_index, static_cast<uint32_t>(id)) : nullptr;
  return n ? n->record : nullptr;
}

StyleAttribute* style_find_name(const StyleData* data, StringHandle name) {
  const StyleData* h = style_index_holder(data);
  if (!h || !name) return nullptr;
  // The key is only a CRC, so different names can share it; the texts decide along the chain.
  for (StyleIndexNode* n = find_node(h->name_index, name->text_crc); n; n = n->same_key)
    if (n->record && style_same_name(n->record->name, name)) return n->record;
  return nullptr;
}

// Answers with the record the index holds afterwards for this attribute, or null on failure. If id
// 5 already has record A, inserting B with replace false returns A and leaves the index alone;
// with replace true it returns B.
StyleAttribute* style_index_insert(Object* style, StyleAttribute* record, bool replace) {
  StyleData* d = style_data(style);
  StyleIndexNode* n = d ? take_node(style, d) : nullptr;
  if (!n) return nullptr;
  n->record = record;
  TreeNode** root = record->id ? &d->id_index : &d->name_index;
  // A nonzero id decides both the index and the key; a record with neither id nor name goes into
  // the name index under key 0.
  n->key = record->id ? static_cast<uint32_t>(record->id) : (record->name ? record->name->text_crc : 0u);
  StyleIndexNode* found = node_of(yolbdf(root, &n->tree, 0, static_cast<int32_t>(offsetof(StyleIndexNode, key))));
  if (found == n) return record;
  if (!found) {
    d->spare = n;
    return nullptr;
  }
  // The key is taken: by the same attribute, or (names only) by another name
  // whose text has the same CRC.
  StyleIndexNode* same = found;
  if (!record->id) {
    while (same && !(same->record && style_same_name(same->record->name, record->name))) same = same->same_key;
    if (!same) {
      // The new name hangs behind the head, whose place in the tree stays as it is. Lookups reach
      // it through same_key, so its own tree links are cleared.
      n->same_key = found->same_key;
      found->same_key = n;
      std::memset(&n->tree, 0, sizeof n->tree);
      return record;
    }
  }
  d->spare = n;
  if (replace) same->record = record;
  return same->record;
}

// Two null handles do not count as the same name. The texts are fetched last, after the CRCs
// agree.
bool style_same_name(StringHandle a, StringHandle b) {
  if (a == b) return a != nullptr;
  if (!a || !b || a->text_crc != b->text_crc) return false;
  const std::string x = style_text(a), y = style_text(b);
  return wzsteqn(x.data(), size32(x.size()), y.data(), size32(y.size())) == 1;
}

void style_upper(const char* from, char* to, int32_t count) {
  const uint8_t* upper = host_anchor()->upper;
  // The cast to uint8_t keeps bytes from 0x80 up from indexing below the table where char is
  // signed: 0xE9 would be -23 and becomes 233.
  for (int32_t i = 0; i < count; ++i) to[i] = static_cast<char>(upper[static_cast<uint8_t>(from[i])]);
}

std::string style_text(StringHandle handle) {
  if (!handle) return {};
  const char* raw = nullptr;
  int32_t length = 0;
  yolsraw(nullptr, handle, &raw, &length);
  if (raw) return std::string(raw, static_cast<size_t>(length));
  return yolgstr_copy(nullptr, handle);
}

std::string style_attribute_name(int32_t id) {
  const std::string_view name = wobsels(id);
  return name.empty() ? std::to_string(id) : std::string(name);
}

std::string style_element_name(Object* element) {
  StyleData* d = style_data(element);
  return d ? style_text(d->base.name) : std::string();
}

Object* style_string_manager(Object* style) {
  StyleData* d = style_data(style);
  return d && d->base.string_manager ? d->base.string_manager : yolgsm();
}

Status yoltyled(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::merge, style_merge, Bind::instance, kHere},
      {sel::duplicate, style_duplicate, Bind::instance, kHere},
      {sel::delete_, style_delete, Bind::instance, kHere},
      {sel::export_style, style_export_style, Bind::instance, kHere},
      {sel::set_style, style_set_style, Bind::instance, kHere},
      {sel::set_property, style_set_property, Bind::instance, kHere},
      {sel::format_val, style_format_val, Bind::instance, kHere},
      {sel::restore_yourself, style_restore_yourself, Bind::instance, kHere},
      {sel::inspect, style_inspect, Bind::instance, kHere},
      {sel::parse, nullptr, Bind::declared, kCompiler},
      {sel::parse_over, nullptr, Bind::declared, kCompiler},
      {sel::source, nullptr, Bind::declared, kCompiler},
      {sel::semantics, nullptr, Bind::declared, kCompiler},
      {sel::persist_yourself, nullptr, Bind::declared, kCompiler},
  };
  return setup_class(request,
      {"TEMPLATE", "STYLE", "TEMPLATE.TEMPLATE", kModules, kAttributes, static_cast<int32_t>(sizeof(StyleData)), 0},
      kMethods);
}
