// The string store's keeping of texts: CRC hashing, the bucket lists that turn
// into balanced trees, the node blocks, the pages of string sets and the
// entries written into them.
#include <cstddef>
#include <cstring>

#include "host/core/anchor.h"
#include "host/core/big_endian.h"
#include "host/core/pools.h"
#include "yol/strings/string_format.h"
#include "yol/include/string_manager.h"
#include "yol/include/balanced_tree.h"

// Keeps one copy of each string and hands out handles to it. A request is hashed, looked up in a
// bucket, and answered with the node found or with a new one; a message without formatting gets
// just a node, while other strings also get an entry written into the pages of the default set. A
// handle is the address of a record inside a node and names its entry by page index and offset, so
// nodes and pages stay where they are while buckets and page lists are rebuilt around them.
// Reading goes the other way: the handle leads to the entry, whose lengths are checked against the
// used part of its page before the fields are given out. The hook, when set, replaces the CRC for
// strings that are not messages.
uint32_t (*string_hash_hook)(const char* text, int32_t length) = nullptr;

namespace {
int16_t load16(const uint8_t* p) { return static_cast<int16_t>(be::load16(p)); }
void store16(uint8_t* p, int32_t v) { be::store16(p, static_cast<uint16_t>(v)); }

// yolbdf gets this offset to find the key inside a node. It must name the same field that
// bucket_find compares on its way down a tree, or lookups would take the wrong branch.
constexpr int32_t kKeyOffset =
    static_cast<int32_t>(offsetof(HashNode, handle) + offsetof(StringHandleRecord, key));
// Bucket numbers are taken with the mask count - 1, so every count has to be a power of two;
// doubling keeps that property and this limit is one itself.
constexpr int32_t kMaxTextBuckets = 1 << 24;
// Five retries after the first probe, so find_text looks at no more than six hashes for one
// string.
constexpr int32_t kMaxRetries = 5;
// A set's list of pages starts short and doubles: most sets (one for each
// open destination among them) never pass a few pages.
constexpr int32_t kFirstPageArray = 8;
// The walk in bucket_each keeps at most one pending node for each level, so a tree of up to 128
// levels fits the stack.
constexpr int32_t kMaxTreeDepth = 128;

// ---- Pages ----
int16_t page_field(const uint8_t* page, int32_t at) {
  // The two counts in the page header are copied in host byte order, unlike the fields of an
  // entry, which go through be::load16 and be::store16. The two kinds of accessor must not be
  // mixed.
  int16_t v = 0;
  std::memcpy(&v, page + at, sizeof v);
  return v;
}
void set_page_field(uint8_t* page, int32_t at, int32_t v) {
  auto x = static_cast<int16_t>(v);
  std::memcpy(page + at, &x, sizeof x);
}
int32_t page_capacity(const uint8_t* page) { return page_field(page, 0); }
int32_t page_used(const uint8_t* page) { return page_field(page, 2); }

// Rounds a used count so that the next byte lies on an 8-byte boundary of the page.
int32_t aligned_used(int32_t used) { return ((kPageHeader + used + 7) & ~7) - kPageHeader; }

// On false the page has not been taken over and still belongs to the caller, which has to free it.
bool append_page(StringSet* set, uint8_t* page) {
  if (set->page_count >= kMaxPages) return false;
  if (set->page_count == set->page_capacity) {
    int32_t capacity = set->page_capacity ? set->page_capacity * 2 : kFirstPageArray;
    // Doubling runs 8, 16, 32 and so on; the last step is cut so that the list holds no slots
    // beyond kMaxPages.
    if (capacity > kMaxPages) capacity = kMaxPages;
    auto* pages = static_cast<uint8_t**>(
        xmrealc(set->pool, set->pages, static_cast<int64_t>(capacity) * static_cast<int64_t>(sizeof(uint8_t*))));
    if (!pages) return false;
    // The set's fields change after the allocation has succeeded, so a failure leaves its list and
    // its capacity in agreement.
    set->pages = pages;
    set->page_capacity = capacity;
  }
  set->pages[set->page_count++] = page;
  return true;
}

// ---- Hashing ----
bool multibyte() {
  // Without an encoding record the text counts as single-byte; otherwise the low byte of the mode
  // decides.
  const EncodingRecord* e = host_anchor()->encoding;
  return e && (e->mode & 0xFFu) != 0;
}
// In multi-byte mode only the first byte of a character is a character of its own.
bool starts_character(uint8_t b) { return (b & 0xC0u) != 0x80u; }

uint32_t crc_byte(const uint32_t* table, uint32_t crc, uint8_t b) { return table[(crc >> 24) ^ b] ^ (crc << 8); }

// The first byte, 't' or 'm', gives texts and messages different starting values. A high byte is
// mixed in just for numbers above 255, so different messages can feed the same bytes: table 261
// with number 7 gives 5, 1, 7, and so does table 5 with number 1793. Such a clash is harmless to
// the lookup because same_string compares table and number themselves.
uint32_t text_hash(const uint32_t* table, const StringStoreRequest& r) {
  if (!r.message) {
    // The hook's value is used as it is, without the 't' in front. Clashes it produces are
    // resolved by the same retries as those of the CRC. A key of length 0 may reach it as a null
    // pointer.
    if (string_hash_hook) return string_hash_hook(r.key, r.key_length);
    return string_crc(table, crc_byte(table, 0xFFFFFFFFu, 't'), r.key, r.key_length);
  }
  uint32_t crc = crc_byte(table, 0xFFFFFFFFu, 'm');
  crc = crc_byte(table, crc, static_cast<uint8_t>(r.table & 0xFF));
  if (r.table > 255) crc = crc_byte(table, crc, static_cast<uint8_t>((r.table >> 8) & 0xFF));
  crc = crc_byte(table, crc, static_cast<uint8_t>(r.number & 0xFF));
  if (r.number > 255) crc = crc_byte(table, crc, static_cast<uint8_t>((r.number >> 8) & 0xFF));
  return string_crc(table, crc, r.key, r.key_length);
}

// ---- Buckets: a list whose first node is marked, or a balanced tree ----
bool is_list(const HashNode* head) { return head->balance == kListMark; }

// The cast needs the links of a HashNode to lie where TreeNode has its own. A list uses the same
// fields: left is the next node, and the balance of the first node carries the list mark.
TreeNode* as_tree(HashNode* n) { return reinterpret_cast<TreeNode*>(n); }
HashNode* as_node(TreeNode* n) { return reinterpret_cast<HashNode*>(n); }

void list_to_tree(HashNode** head) {
  TreeNode* root = nullptr;
  for (HashNode* n = *head; n;) {
    // Inserting the node into the tree overwrites left, so the next list node has to be read
    // first.
    HashNode* next = n->left;
    yolbdf(&root, as_tree(n), 0, kKeyOffset);
    n = next;
  }
  *head = as_node(root);
}

void tree_insert(HashNode** head, HashNode* node) {
  TreeNode* root = as_tree(*head);
  // Balancing may put another node at the root, which is why the root goes through a local and
  // back into the bucket. The key must be new to the bucket; callers insert after a lookup of that
  // key has missed, or when moving nodes whose keys already differ.
  yolbdf(&root, as_tree(node), 0, kKeyOffset);
  *head = as_node(root);
}

// Finds the node with the key; a match past the first kListLimit + 1 nodes of a
// list turns the list into a tree. Without a match, *length is the list's
// length (-1 for a tree).
HashNode* bucket_find(HashNode** head, uint32_t key, int32_t* length) {
  *length = 0;
  HashNode* h = *head;
  if (!h) return nullptr;
  if (!is_list(h)) {
    *length = -1;
    // Smaller keys lie to the left, as in StringIndexNode trees built by the same routine.
    for (HashNode* n = h; n; n = key < n->handle.key ? n->left : n->right)
      if (n->handle.key == key) return n;
    return nullptr;
  }
  int32_t passed = 0;
  for (HashNode* n = h; n; n = n->left, ++passed) {
    if (n->handle.key != key) continue;
    // The conversion relinks the nodes in place, so n remains the right answer, but its left no
    // longer means the next list node. The loop therefore has to end here.
    if (passed > kListLimit) list_to_tree(head);
    return n;
  }
  *length = passed;
  return nullptr;
}

// Follows the convention of bucket_find, -1 for a tree, so that bucket_insert can take the length
// from either. It walks the whole list, a cost paid for each node while the buckets are being
// spread.
int32_t list_length(const HashNode* head) {
  if (!head) return 0;
  if (!is_list(head)) return -1;
  int32_t n = 0;
  for (; head; head = head->left) ++n;
  return n;
}

// Pushes a node at the front of a list (a list that already held more than
// kListLimit nodes becomes a tree), or inserts it into a tree.
void bucket_insert(HashNode** head, HashNode* node, int32_t length) {
  HashNode* h = *head;
  if (h && !is_list(h)) {
    tree_insert(head, node);
    return;
  }
  node->right = nullptr;
  node->left = h;
  // The mark belongs to the front node alone, since is_list looks nowhere else. It moves to the
  // new front, and the old front goes back to a balance of 0.
  node->balance = kListMark;
  if (h) h->balance = 0;
  *head = node;
  // The length is the count before this push. A list of kListLimit + 1 nodes thus becomes a tree
  // on the next insertion, while one of kListLimit nodes grows by one and stays a list.
  if (length > kListLimit) list_to_tree(head);
}

// Visits every node of a bucket; the visitor may relink the node it gets.
template <class Visit>
void bucket_each(HashNode* head, Visit visit) {
  if (!head) return;
  if (is_list(head)) {
    for (HashNode* n = head; n;) {
      // The visitor may push the node onto another bucket's list, which overwrites left, so the
      // successor is fetched beforehand.
      HashNode* next = n->left;
      visit(n);
      n = next;
    }
    return;
  }
  HashNode* stack[kMaxTreeDepth];
  int32_t top = 0;
  stack[top++] = head;
  while (top > 0) {
    HashNode* n = stack[--top];
    // Both children are stacked before the visit, because the visitor may change the links of n.
    // The right one goes first so that the left one is popped first.
    if (n->right && top < kMaxTreeDepth) stack[top++] = n->right;
    if (n->left && top < kMaxTreeDepth) stack[top++] = n->left;
    visit(n);
  }
}

// Doubles the text buckets and spreads the nodes over them; on no memory the
// store keeps the buckets it has.
void grow_text_buckets(StringManagerData* m) {
  int32_t count = m->text_bucket_count * 2;
  if (count > kMaxTextBuckets) return;
  // The new heads are read by list_length without being cleared here, so this depends on
  // pool_alloc returning zeroed memory.
  auto* fresh = static_cast<HashNode**>(
      pool_alloc(m->pool, static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(HashNode*))));
  if (!fresh) return;
  const auto mask = static_cast<uint32_t>(count - 1);
  for (int32_t i = 0; i < m->text_bucket_count; ++i) {
    bucket_each(m->text_buckets[i], [&](HashNode* n) {
      // One more bit of the key now counts, so each old bucket splits in two. With 16 buckets
      // going to 32, key 0x1234 moves from bucket 4 to bucket 20, and key 0x1224 stays in bucket
      // 4.
      HashNode** head = &fresh[n->handle.key & mask];
      bucket_insert(head, n, list_length(*head));
    });
  }
  // Just the old array of heads goes; the nodes have been relinked, and handles into them stay
  // good.
  pool_free(m->pool, m->text_buckets);
  m->text_buckets = fresh;
  m->text_bucket_count = count;
}

// ---- Nodes ----
HashNode* take_node(StringManagerData* m) {
  if (!m->free_nodes) {
    auto* block = static_cast<NodeBlock*>(pool_alloc(m->pool, sizeof(NodeBlock)));
    if (!block) return nullptr;
    block->previous = m->node_blocks;
    m->node_blocks = block;
    // Running downwards leaves nodes[0] at the front of the free list, so a fresh block is handed
    // out in address order.
    for (int32_t i = kNodesPerBlock - 1; i >= 0; --i) {
      block->nodes[i].left = m->free_nodes;
      m->free_nodes = &block->nodes[i];
    }
  }
  HashNode* n = m->free_nodes;
  m->free_nodes = n->left;
  // Clears the free-list link and whatever an earlier use left, so the caller starts with empty
  // links.
  std::memset(static_cast<void*>(n), 0, sizeof *n);
  return n;
}

// For a node that is not in a bucket yet: left is overwritten here, which would cut a list or a
// tree that still held the node.
void give_back_node(StringManagerData* m, HashNode* n) {
  n->left = m->free_nodes;
  m->free_nodes = n;
}

// ---- Entries ----
bool holds_directive(const char* text, int32_t length) {
  return length > 0 && strfmt::kstrpos(text, length, '%') >= 0;
}

// The key decides: kind, message numbers and key bytes are compared, while the text of a formatted
// string is not. An entry that cannot be read counts as different, which sends find_text on to its
// next hash.
bool same_string(const HashNode* node, const StringStoreRequest& r) {
  EntryFields f;
  if (!string_entry_fields(&node->handle, &f)) return false;
  bool message = (f.flags & entryflag::message) != 0;
  if (message != r.message) return false;
  if (message && (f.table != r.table || f.number != r.number)) return false;
  if (f.key_length != r.key_length) return false;
  return r.key_length == 0 || std::memcmp(f.key_text, r.key, static_cast<size_t>(r.key_length)) == 0;
}

// Has to count exactly what write_entry writes, including a closing zero after each text. The
// plain text "abc" takes kEntryHeader + 4 bytes; formatted with the key "ab" it takes
// kEntryHeaderWithArgs + 4 + 3.
int32_t entry_size(const StringStoreRequest& r) {
  int32_t size = r.formatted ? kEntryHeaderWithArgs : kEntryHeader;
  if (!r.message) size += r.text_length + 1;
  if (r.formatted) size += r.key_length + 1;
  return size;
}

uint8_t entry_flags(const StringStoreRequest& r) {
  uint8_t flags = 0;
  if (r.message) flags |= entryflag::message;
  if (r.formatted) flags |= entryflag::formatted;
  // A text counts as plain when the request says so, or when it is neither message nor formatted
  // and has no '%' to expand.
  if (r.plain || (!r.message && !r.formatted && !holds_directive(r.text, r.text_length))) flags |= entryflag::plain;
  if (r.marked) flags |= entryflag::marked;
  return flags;
}

void write_entry(uint8_t* e, const StringStoreRequest& r) {
  e[0] = 'O';
  e[1] = 's';
  e[2] = 'T';
  e[3] = entry_flags(r);
  store16(e + 4, r.key_length);
  // One slot serves two uses, table number or text length, and the message flag in e[3] tells the
  // reader which one it holds.
  store16(e + 6, r.message ? r.table : r.text_length);
  int32_t at = kEntryHeader;
  if (r.formatted) {
    store16(e + 8, r.message ? r.number : 0);
    // With zeros here the entry reads as having no arguments, which is the state it keeps if
    // store_arguments finds nothing to store.
    std::memset(e + 10, 0, 8);  // argument page, offset, count, size: set with the block
    at = kEntryHeaderWithArgs;
  }
  if (!r.message) {
    if (r.text_length) std::memcpy(e + at, r.text, static_cast<size_t>(r.text_length));
    at += r.text_length;
    e[at++] = 0;
  }
  // An unformatted entry gets no separate key. Its text serves as the key when read back, so the
  // two lengths in the request must agree.
  if (r.formatted) {
    if (r.key_length) std::memcpy(e + at, r.key, static_cast<size_t>(r.key_length));
    e[at + r.key_length] = 0;
  }
}

bool has_bytes(const ArgumentRecord& a) { return a.type == 20 || a.type == -20; }
int32_t byte_length(const ArgumentRecord& a) {
  return (a.address && a.value.bytes.length > 0) ? a.value.bytes.length : 0;
}

// Size of the argument block: the records, then the bytes of each text argument
// (binary records on an 8-byte boundary of the block).
int32_t argument_block_size(const StringStoreRequest& r) {
  // The steps must match those of store_arguments, or the copies would run past the block. If the
  // records end at 48, a text of 5 bytes ends at 53, and a type -20 argument of 3 bytes starts at
  // 56 and ends at 59.
  int32_t at = r.arg_count * static_cast<int32_t>(sizeof(ArgumentRecord));
  for (int32_t i = 0; i < r.arg_count; ++i) {
    if (!has_bytes(r.args[i])) continue;
    if (r.args[i].type == -20) at = (at + 7) & ~7;
    at += byte_length(r.args[i]);
  }
  return at;
}

// Copies the arguments into a block of the default set and records it in the
// entry; a block larger than a page leaves the entry without one. False when
// there was no memory for the block.
bool store_arguments(StringManagerData* m, uint8_t* e, const StringStoreRequest& r) {
  if (r.arg_count <= 0 || r.arg_count > kMaxArguments) return true;
  StringSet* set = &m->default_set;
  int32_t size = argument_block_size(r);
  if (size > set->page_size - 8) return true;
  // May open a new page, after which the last page is no longer the one holding the entry. The
  // block is aligned because ArgumentRecords are read from it in place.
  uint8_t* block = string_set_take(set, size, true);
  if (!block) return false;
  auto* records = reinterpret_cast<ArgumentRecord*>(block);
  std::memcpy(records, r.args, sizeof(ArgumentRecord) * static_cast<size_t>(r.arg_count));
  int32_t at = r.arg_count * static_cast<int32_t>(sizeof(ArgumentRecord));
  for (int32_t i = 0; i < r.arg_count; ++i) {
    ArgumentRecord& a = records[i];
    if (!has_bytes(a)) continue;
    if (a.type == -20) at = (at + 7) & ~7;
    // Length and source come from the request, since the record's own fields are about to be
    // redirected to the copy inside the block.
    int32_t length = byte_length(r.args[i]);
    if (length) std::memcpy(block + at, r.args[i].address, static_cast<size_t>(length));
    a.value.bytes.position = static_cast<int16_t>(at);
    a.value.bytes.length = static_cast<int16_t>(length);
    a.address = reinterpret_cast<const char*>(block + at);
    at += length;
  }
  // string_set_take serves from the last page, so the block just taken lies there. Its offset
  // counts from behind the page header, as a handle's offset does.
  int32_t page = set->page_count - 1;
  store16(e + 10, page);
  store16(e + 12, static_cast<int32_t>(block - (set->pages[page] + kPageHeader)));
  store16(e + 14, r.arg_count);
  store16(e + 16, size);
  return true;
}

void raise_longest(StringManagerData* m, int32_t length) {
  if (length > m->longest_key) m->longest_key = length;
  if (length > m->longest_key_since) m->longest_key_since = length;
}

StringHandle store_message(StringManagerData* m, const StringStoreRequest& r, bool* no_memory) {
  // Table 3 with number 7 gives 0x00030007. Both parts fit in 15 bits, so the key identifies the
  // message exactly and a match needs no further comparison.
  uint32_t key = (static_cast<uint32_t>(r.table) << 16) | static_cast<uint32_t>(r.number);
  HashNode** head = &m->message_buckets[key % static_cast<uint32_t>(kMessageBuckets)];
  int32_t length = 0;
  if (HashNode* found = bucket_find(head, key, &length)) return &found->handle;
  HashNode* node = take_node(m);
  if (!node) {
    *no_memory = true;
    return nullptr;
  }
  // Page -1 says that there is no entry, and string_entry answers null for it. The offset slot is
  // free then and carries the key length, or -1 for an empty key.
  node->handle = {0xFFFFFFFFu, key, -1, static_cast<int16_t>(r.key_length > 0 ? r.key_length : -1), m};
  bucket_insert(head, node, length);
  ++m->default_set.string_count;
  return &node->handle;
}

// Finds the string, perturbing the hash past strings that only share it. On no
// match, *hash and *length tell where the new string goes; *full when every
// retry met another string.
HashNode* find_text(StringManagerData* m, const StringStoreRequest& r, uint32_t* hash, int32_t* length, bool* full) {
  *full = false;
  for (int32_t retry = 0;; ++retry) {
    HashNode** head = &m->text_buckets[*hash & static_cast<uint32_t>(m->text_bucket_count - 1)];
    HashNode* found = bucket_find(head, *hash, length);
    // Either a free place for this hash or the string itself ends the search. The hash is
    // perturbed in a fixed way, so a later search for the same string repeats the same path;
    // taking a node out of its bucket would break the path of strings stored behind it.
    if (!found || same_string(found, r)) return found;
    if (retry == kMaxRetries) {
      *full = true;
      return nullptr;
    }
    *hash = crc_byte(m->crc_table, *hash, static_cast<uint8_t>(retry + 1));
  }
}

// The limits follow from the 16-bit fields of an entry and from the message key, which packs two
// such numbers. A null pointer is accepted where the length is 0.
bool valid_request(const StringStoreRequest& r) {
  if (r.key_length < 0 || r.key_length > 0x7FFF || (r.key_length && !r.key)) return false;
  if (r.message) return r.table > 0 && r.table <= 0x7FFF && r.number >= 0 && r.number <= 0x7FFF;
  return r.text_length >= 0 && r.text_length <= 0x7FFF && (r.text || !r.text_length);
}

StringHandle store_entry(StringManagerData* m, const StringStoreRequest& r, bool* no_memory) {
  // Growing has to come before the search, because the list length found there describes a bucket
  // of the current array.
  if (m->text_node_count >= m->text_bucket_count) grow_text_buckets(m);
  uint32_t hash = text_hash(m->crc_table, r);
  int32_t length = 0;
  bool full = false;
  if (HashNode* found = find_text(m, r, &hash, &length, &full)) return &found->handle;
  // A string that met six others, or one too large for a page, yields a null handle without being
  // reported as lack of memory.
  if (full) return nullptr;
  StringSet* set = &m->default_set;
  int32_t size = entry_size(r);
  if (size > string_entry_room(set->page_size)) return nullptr;
  HashNode* node = take_node(m);
  // The node is taken first because it can be given back if there is no room for the entry; bytes
  // taken from a page cannot.
  uint8_t* e = node ? string_set_take(set, size, true) : nullptr;
  if (!e) {
    if (node) give_back_node(m, node);
    *no_memory = true;
    return nullptr;
  }
  write_entry(e, r);
  // Page and offset are worked out before store_arguments runs, since that call may add a page and
  // change which one is last.
  int32_t page = set->page_count - 1;
  int32_t offset = static_cast<int32_t>(e - (set->pages[page] + kPageHeader));
  // Without its arguments a formatted entry would expand to its bare
  // directives: the string is not stored (its bytes stay unused in the page).
  if (r.formatted && !store_arguments(m, e, r)) {
    give_back_node(m, node);
    *no_memory = true;
    return nullptr;
  }
  node->handle = {string_text_crc(m->crc_table, r.key, r.key_length), hash, static_cast<int16_t>(page),
                  static_cast<int16_t>(offset), m};
  // Nothing has touched the buckets since find_text, so the hash and length it left still describe
  // the place for the new node.
  bucket_insert(&m->text_buckets[hash & static_cast<uint32_t>(m->text_bucket_count - 1)], node, length);
  ++m->text_node_count;
  ++set->string_count;
  raise_longest(m, r.key_length);
  return &node->handle;
}
}  // namespace

// ---- Shared routines ----
uint32_t string_crc(const uint32_t* table, uint32_t crc, const void* bytes, int32_t length) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (int32_t i = 0; i < length; ++i) crc = table[(crc >> 24) ^ p[i]] ^ (crc << 8);
  return crc;
}

// Letters are folded to upper case first, so "abc" and "ABC" give the same value. Empty or null
// text gives the starting value, the same one store_message puts into its handles.
uint32_t string_text_crc(const uint32_t* table, const void* bytes, int32_t length) {
  if (!bytes || length <= 0) return 0xFFFFFFFFu;
  const GlobalAnchor* a = host_anchor();
  const auto* p = static_cast<const uint8_t*>(bytes);
  const bool mb = multibyte();
  uint32_t crc = 0xFFFFFFFFu;
  for (int32_t i = 0; i < length; ++i) {
    uint8_t b = p[i];
    // In multi-byte mode bytes from 0x80 to 0xBF are left as they are, because folding a
    // continuation byte would change the character it belongs to.
    if ((a->char_class[b] & (charclass::upper | charclass::lower)) && (!mb || starts_character(b))) b = a->upper[b];
    crc = crc_byte(table, crc, b);
  }
  return crc;
}

// Takes the usable size and returns the size with the header, or 0 when the wish is out of range.
int32_t string_page_size(int64_t usable) {
  if (usable < kMinPageSize || usable > kMaxPageSize) return 0;
  return static_cast<int32_t>(usable) + kPageHeader;
}

uint8_t* string_set_new_page(StringSet* set, int32_t page_size) {
  if (page_size <= kPageHeader || page_size - kPageHeader > kMaxPageSize) return nullptr;
  auto* page = static_cast<uint8_t*>(pool_alloc(set->pool, page_size));
  if (!page) return nullptr;
  if (!append_page(set, page)) {
    pool_free(set->pool, page);
    return nullptr;
  }
  // The capacity leaves the header out, so it can be compared directly with used counts.
  set_page_field(page, 0, page_size - kPageHeader);
  set_page_field(page, 2, 0);
  return page;
}

// Space comes from the last page alone; what is left in earlier pages stays unused. Null means a
// bad size, no memory, or a full list of pages.
uint8_t* string_set_take(StringSet* set, int32_t size, bool align) {
  if (!set || size < 0 || size > kMaxPageSize) return nullptr;
  uint8_t* page = set->page_count ? set->pages[set->page_count - 1] : nullptr;
  int32_t used = page ? page_used(page) : 0;
  // Taking a header of 4 bytes, a used count of 5 becomes ((4 + 5 + 7) & ~7) - 4 = 12, which puts
  // the next byte 16 bytes into the page.
  int32_t at = align ? aligned_used(used) : used;
  if (!page || at + size > page_capacity(page)) {
    int32_t fits = set->page_size - kPageHeader - (align ? kPageHeader : 0);
    // An oversized request gets a page of its own. With a 4-byte header and pages of 100, an
    // aligned request fits up to 92 bytes; one of 95 gets a page of 107, whose 103 usable bytes
    // hold 4 of padding and the 95.
    page = string_set_new_page(set, size > fits ? size + 12 : set->page_size);
    if (!page) return nullptr;
    used = 0;
    at = align ? aligned_used(0) : 0;
  }
  set_page_field(page, 2, at + size);
  // The padding counts as used too. For a new page used was reset to 0, so the remainder of the
  // previous page is not counted.
  set->bytes_used += at + size - used;
  return page + kPageHeader + at;
}

void string_set_free_pages(StringSet* set) {
  for (int32_t i = 0; i < set->page_count; ++i) pool_free(set->pool, set->pages[i]);
  pool_free(set->pool, set->pages);
  set->pages = nullptr;
  set->page_count = 0;
  set->page_capacity = 0;
  set->bytes_used = 0;
}

// Frees the record as well, so the set must be a pool block of its own. The default set is part of
// StringManagerData and can give up its pages through string_set_free_pages.
void string_set_free(StringSet* set) {
  Pool* pool = set->pool;
  string_set_free_pages(set);
  std::memset(set->eye_catcher, 0, sizeof set->eye_catcher);
  pool_free(pool, set);
}

// The page list and its counts are not set here, so the record has to arrive zeroed. False means
// that the first page could not be made.
bool string_set_init(StringSet* set, Object* owner, Pool* pool, int32_t page_size, bool owned) {
  set->owner = owner;
  std::memcpy(set->eye_catcher, "OsEt", 4);
  set->pool = pool;
  set->page_size = page_size;
  set->message_block_size = 100;
  set->owned = owned ? 1 : 0;
  return string_set_new_page(set, page_size) != nullptr;
}

const uint8_t* string_entry(const StringHandleRecord* handle) {
  if (!handle || !handle->manager || handle->page < 0) return nullptr;
  const StringSet& set = handle->manager->default_set;
  if (handle->page >= set.page_count || handle->offset < 0) return nullptr;
  const uint8_t* page = set.pages[handle->page];
  if (handle->offset + kEntryHeader > page_used(page)) return nullptr;
  const uint8_t* e = page + kPageHeader + handle->offset;
  // The three letters are those write_entry puts first; an offset that does not lead to them is
  // refused.
  return std::memcmp(e, "OsT", 3) == 0 ? e : nullptr;
}

bool string_entry_fields(const StringHandleRecord* handle, EntryFields* out) {
  const uint8_t* e = string_entry(handle);
  if (!e || !out) return false;
  // Everything from the entry to the end of the used part, which is the upper bound for all
  // lengths read below.
  const int32_t room = page_used(handle->manager->default_set.pages[handle->page]) - handle->offset;
  EntryFields f;
  f.flags = e[3];
  f.key_length = load16(e + 4);
  const bool message = f.flags & entryflag::message;
  const bool formatted = f.flags & entryflag::formatted;
  // A message without formatting is kept as a node with no entry, so an entry flagged that way is
  // invalid.
  if (f.key_length < 0 || (message && !formatted)) return false;
  int32_t at = kEntryHeader;
  if (message) f.table = load16(e + 6);
  else f.text_length = load16(e + 6);
  if (formatted) {
    // string_entry vouched for the short header alone; the longer one needs its own check before
    // its fields are read.
    if (room < kEntryHeaderWithArgs) return false;
    f.number = message ? load16(e + 8) : 0;
    f.arg_page = load16(e + 10);
    f.arg_offset = load16(e + 12);
    f.arg_count = load16(e + 14);
    f.arg_size = load16(e + 16);
    at = kEntryHeaderWithArgs;
  }
  if (f.text_length < 0) return false;
  if (!message) {
    f.text = reinterpret_cast<const char*>(e + at);
    at += f.text_length + 1;
  }
  if (formatted) {
    f.key_text = reinterpret_cast<const char*>(e + at);
    at += f.key_length + 1;
  } else {
    if (f.key_length != f.text_length) return false;
    f.key_text = f.text;
  }
  // The texts have been located but not read so far. Their total, closing zeros included, must fit
  // before the caller's record is filled in.
  if (at > room) return false;
  *out = f;
  return true;
}

ArgumentRecord* string_entry_arguments(const StringManagerData* m, const EntryFields& f) {
  if (!m || !(f.flags & entryflag::formatted) || f.arg_count <= 0 || f.arg_count > kMaxArguments) return nullptr;
  const StringSet& set = m->default_set;
  if (f.arg_page < 0 || f.arg_page >= set.page_count || f.arg_offset < 0) return nullptr;
  uint8_t* page = set.pages[f.arg_page];
  const int32_t records = f.arg_count * static_cast<int32_t>(sizeof(ArgumentRecord));
  // The size in the entry must cover the records themselves, and the block must end within the
  // used part of its page.
  if (f.arg_size < records || f.arg_offset + f.arg_size > page_used(page)) return nullptr;
  uint8_t* block = page + kPageHeader + f.arg_offset;
  if (reinterpret_cast<uintptr_t>(block) % alignof(ArgumentRecord)) return nullptr;
  auto* args = reinterpret_cast<ArgumentRecord*>(block);
  for (int32_t i = 0; i < f.arg_count; ++i) {
    if (!has_bytes(args[i])) continue;
    const int32_t at = args[i].value.bytes.position, length = args[i].value.bytes.length;
    // The bytes of an argument must lie behind the records and inside the block; a single bad
    // argument makes the whole block unusable.
    if (at < records || length < 0 || at + length > f.arg_size) return nullptr;
  }
  return args;
}

StringHandle string_store(StringManagerData* m, const StringStoreRequest& request, Status* status) {
  if (!m || !valid_request(request)) return nullptr;
  // Held until the return, so that search and insertion form one step and two callers cannot both
  // add the same string.
  StoreLock lock(m);
  bool no_memory = false;
  StringHandle h = request.message && !request.formatted ? store_message(m, request, &no_memory)
                                                         : store_entry(m, request, &no_memory);
  // Only lack of memory is reported. Other null results leave the status untouched, so the caller
  // should set it beforehand.
  if (no_memory && status) *status = st::out_of_memory;
  return h;
}

StringHandle string_add_plain(StringManagerData* m, const char* text, int32_t length) {
  if (!m || !text) return nullptr;
  // A negative length asks for the length up to the closing zero. An empty text gets no handle.
  if (length < 0) length = static_cast<int32_t>(std::strlen(text));
  if (length == 0) return nullptr;
  StringStoreRequest r;
  r.key = r.text = text;
  r.key_length = r.text_length = length;
  // With scanning switched on the flag stays off here, and entry_flags decides by looking for a
  // '%'.
  r.plain = m->scan_directives == 0;
  return string_store(m, r);
}
