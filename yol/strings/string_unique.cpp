// The `unique` method of YOL.STRING_MANAGER: names for output objects,
// columns, variables and path levels, cut to a limit, made valid for a name
// mode and, when asked, unique within the caller's registry.
#include "yol/include/string_unique.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "host/parsing/names.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"

uint32_t (*unique_crc_hook)(const StringHandleRecord* handle) = nullptr;

namespace {
constexpr int32_t kPlainLimit = kScratchSize;  // limit without a name mode
constexpr int32_t kNameLimit = 32;             // limit with a name mode

struct Request {
  NameNode** root = nullptr;
  Pool* pool = nullptr;  // item 118: the caller's pool for nodes
  int32_t limit = kPlainLimit;
  int32_t mode = -1;
  int32_t uniqueness = uniqueness::make_unique;
  bool as_is = false;  // exactly two items: register the handle unchanged
};

// A name on its way into the registry: its handle and, once known, its text.
struct Proposal {
  StringHandle handle = nullptr;
  std::string text;
  bool expanded = false;
};

void set_handle(AttributeItem& item, StringHandle handle) {
  item.type = ty::handle;
  item.v.ptr = handle;
}

// The expanded text of a string (resolve mode, no data-source objects). `get`
// expands under the lock of the store that owns the handle.
std::string name_text(Object* self, StringHandle handle) {
  std::string buffer(static_cast<size_t>(kScratchSize), '\0');
  AttributeItem items[2] = {item_of(attr::string_handle, ty::handle), item_of(attr::buffer, ty::text)};
  items[0].v.ptr = handle;
  items[1].v.counted.cap = static_cast<uint16_t>(kScratchSize);
  items[1].p.ptr = buffer.data();
  if (failed(send(self, sel::get_string, items)) || !items[1].p.text) return {};
  return std::string(items[1].p.text, std::min<size_t>(items[1].v.counted.len, buffer.size()));
}

const std::string& text_of(Object* self, Proposal& p) {
  if (!p.expanded) {
    p.text = name_text(self, p.handle);
    p.expanded = true;
  }
  return p.text;
}

uint32_t name_key(const StringHandleRecord* handle) {
  return unique_crc_hook ? unique_crc_hook(handle) : handle->text_crc;
}

// A new plain string in the store that owns the proposal (under its lock).
StringHandle add_plain(StringManagerData* m, const std::string& text) {
  return string_add_plain(m, text.data(), size32(text.size()));
}

Status read_request(int32_t count, const AttributeItem* items, Request* r) {
  r->root = static_cast<NameNode**>(items[0].v.ptr);
  if (!r->root) return namestatus::bad_request;
  r->as_is = count == 2;
  int32_t limit = 0;
  for (int32_t i = 2; i < count; ++i) {
    switch (items[i].id) {
      case attr::pool: r->pool = static_cast<Pool*>(items[i].v.ptr); break;
      case attr::max_length: limit = items[i].v.i32; break;
      case attr::name_mode: r->mode = items[i].v.i32; break;
      case attr::uniqueness: r->uniqueness = items[i].v.i32; break;
      default: break;
    }
  }
  if (r->mode < -1 || r->mode > namemode::any) return namestatus::bad_request;
  if (r->uniqueness < uniqueness::no_register || r->uniqueness > uniqueness::make_unique)
    return namestatus::bad_request;
  if (r->mode == namemode::host_default) r->mode = zname_option_mode();
  if (r->mode < 0)
    r->limit = limit > 0 ? std::min(limit, kPlainLimit) : kPlainLimit;
  else
    r->limit = std::min(limit > 0 ? std::min(limit, kNameLimit) : kNameLimit, zname_limit(r->mode));
  return 0;
}

// Cuts the expanded text to the limit and makes it a name of the mode; a
// changed text becomes a string of its own.
Status shape(StringManagerData* m, const Request& r, std::string text, Proposal* p) {
  bool changed = false;
  if (size32(text.size()) > r.limit) {
    text.resize(static_cast<size_t>(r.limit));
    changed = true;
  }
  if (r.mode >= 0) {
    std::string before = text;
    if (r.mode != namemode::any) text.push_back(' ');  // room for a "_" before a leading digit
    int32_t n = zname(r.mode, text.data(), size32(text.size()));
    // The "_" may push a name of exactly the limit one past it: cut it back.
    text.resize(static_cast<size_t>(std::clamp(n, 0, r.limit)));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    changed = changed || text != before;
  }
  if (changed) {
    p->handle = add_plain(m, text);
    if (!p->handle) return st::out_of_memory;
  }
  p->text = std::move(text);
  p->expanded = true;
  return 0;
}

// ---- The registry: a list that turns into a tree, keyed by text CRC ----

bool is_list(NameNode* const* root) { return *root && (*root)->link.balance == kListMark; }
NameNode* next_of(const NameNode* n) { return reinterpret_cast<NameNode*>(n->link.left); }

void tree_insert(NameNode** root, NameNode* node) {
  TreeNode* top = *root ? &(*root)->link : nullptr;
  yolbdf(&top, &node->link, 0, static_cast<int32_t>(offsetof(NameNode, key)));
  *root = reinterpret_cast<NameNode*>(top);
}

void list_to_tree(NameNode** root) {
  std::vector<NameNode*> nodes;
  for (NameNode* n = *root; n; n = next_of(n)) nodes.push_back(n);
  *root = nullptr;
  for (NameNode* n : nodes) tree_insert(root, n);
}

// The first node registered under a key, or null. A list search that passes
// more than kListLimit nodes turns the list into a tree.
NameNode* find_key(NameNode** root, uint32_t key) {
  if (!is_list(root)) {
    NameNode* n = *root;
    while (n && n->key != key) n = reinterpret_cast<NameNode*>(key < n->key ? n->link.left : n->link.right);
    return n;
  }
  int32_t passed = 0;
  for (NameNode* n = *root; n; n = next_of(n), ++passed) {
    if (n->key != key) continue;
    if (passed > kListLimit) list_to_tree(root);
    return n;
  }
  return nullptr;
}

void insert_key(NameNode** root, NameNode* node) {
  if (is_list(root)) {
    int32_t length = 0;
    for (NameNode* n = *root; n && length <= kListLimit; n = next_of(n)) ++length;
    if (length > kListLimit) list_to_tree(root);
  }
  if (*root && !is_list(root)) {
    tree_insert(root, node);
    return;
  }
  node->link.left = *root ? &(*root)->link : nullptr;
  node->link.right = nullptr;
  node->link.balance = kListMark;
  if (*root) (*root)->link.balance = 0;
  *root = node;
}

// The registered node whose name is the proposal's (the same upper-cased text),
// among the names registered under one key.
NameNode* same_name(Object* self, NameNode* head, Proposal& p) {
  for (NameNode* n = head; n; n = n->same_key) {
    if (n->handle == p.handle) return n;
    const std::string& mine = text_of(self, p);
    std::string theirs = name_text(self, n->handle);
    if (wzsteqn(mine.data(), size32(mine.size()), theirs.data(), size32(theirs.size())))
      return n;
  }
  return nullptr;
}

Status register_new(const Request& r, StringManagerData* m, NameNode* head, StringHandle handle, uint32_t key) {
  Pool* pool = r.pool ? r.pool : m->pool;
  auto* node = pool ? static_cast<NameNode*>(pool_alloc(pool, sizeof(NameNode))) : nullptr;
  if (!node) return st::out_of_memory;
  node->handle = handle;
  node->key = key;
  node->counter = 2;
  node->manager_owned = r.pool ? 0 : 1;
  node->pool = pool;
  if (head) {
    node->same_key = head->same_key;
    head->same_key = node;
  } else {
    insert_key(r.root, node);
  }
  return 0;
}

// Appends the registered name's counter to the proposal until the candidate is
// free, then registers the candidate.
Status make_unique(Object* self, const Request& r, StringManagerData* m, NameNode* taken, Proposal& p,
                   StringHandle* out) {
  const std::string base = text_of(self, p);
  for (;;) {
    if (taken->counter == INT16_MAX) return namestatus::no_room_for_counter;
    std::string digits = std::to_string(taken->counter);
    int32_t room = r.limit - size32(digits.size());
    if (room < 1) return namestatus::no_room_for_counter;
    ++taken->counter;
    Proposal candidate;
    candidate.text = base.substr(0, std::min(base.size(), static_cast<size_t>(room))) + digits;
    candidate.expanded = true;
    candidate.handle = add_plain(m, candidate.text);
    if (!candidate.handle) return st::out_of_memory;
    uint32_t key = name_key(candidate.handle);
    NameNode* head = find_key(r.root, key);
    if (head && same_name(self, head, candidate)) continue;
    Status s = register_new(r, m, head, candidate.handle, key);
    if (!failed(s)) *out = candidate.handle;
    return s;
  }
}

Status register_name(Object* self, const Request& r, StringManagerData* m, Proposal& p, StringHandle* out) {
  uint32_t key = name_key(p.handle);
  NameNode* head = find_key(r.root, key);
  NameNode* taken = head ? same_name(self, head, p) : nullptr;
  if (!taken) {
    Status s = register_new(r, m, head, p.handle, key);
    if (!failed(s)) *out = p.handle;
    return s;
  }
  if (r.uniqueness == uniqueness::fail_if_taken) return smstatus::name_registered;
  return make_unique(self, r, m, taken, p, out);
}

// Frees every node that a manager's pool provided; the root becomes null.
void reset_registry(NameNode** root) {
  std::vector<NameNode*> pending, all;
  if (*root) pending.push_back(*root);
  const bool list = is_list(root);
  while (!pending.empty()) {
    NameNode* n = pending.back();
    pending.pop_back();
    all.push_back(n);
    for (NameNode* s = n->same_key; s; s = s->same_key) all.push_back(s);
    if (n->link.left) pending.push_back(reinterpret_cast<NameNode*>(n->link.left));
    if (!list && n->link.right) pending.push_back(reinterpret_cast<NameNode*>(n->link.right));
  }
  *root = nullptr;
  for (NameNode* n : all)
    if (n->manager_owned) pool_free(n->pool, n);
}
}  // namespace

Status string_unique(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return smstatus::too_few_items;
  if (count < 2) {
    auto** root = static_cast<NameNode**>(items[0].v.ptr);
    if (!root) return namestatus::bad_request;
    reset_registry(root);
    return 0;
  }
  AttributeItem& result = items[1];
  auto* proposed = static_cast<StringHandle>(result.v.ptr);
  set_handle(result, nullptr);
  Request r;
  Status s = read_request(count, items, &r);
  if (failed(s) || !proposed) return s;
  StringManagerData* m = proposed->manager ? proposed->manager : string_manager_data(self);

  Proposal p;
  p.handle = proposed;
  if (!r.as_is) {
    std::string text = name_text(self, proposed);
    if (text.empty()) return 0;
    s = shape(m, r, std::move(text), &p);
    if (failed(s)) return s;
  }
  if (r.uniqueness == uniqueness::no_register) {
    set_handle(result, p.handle);
    return 0;
  }
  StringHandle out = nullptr;
  s = register_name(self, r, m, p, &out);
  set_handle(result, failed(s) ? nullptr : out);
  return s;
}
