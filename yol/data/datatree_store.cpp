// The stored form of YOL.DATATREE, its replay and its dump.
//
// "_buffers_" of the data object's directory: "l" the data object's kind
// (written by the document destination before `persist_data`), "i" the node
// count N, then per node in depth-first order its value as a one-item
// property bag and "i" its level. `start_source` reads it back into the tree
// and delivers it once; every failure there answers 0x801221C2.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "host/stores/itemstore.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/core/tracing.h"
#include "yol/data/datatree_data.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"
#include "yol/persist/property_bags.h"

namespace {
// The length passed to xysopen is sizeof minus 1, which leaves out the closing zero.
constexpr char kBuffers[] = "_buffers_";
constexpr char kStrings[] = "_strings_";
// The smallest stored node: a property-bag head (id and type) and a level.
constexpr int64_t kSmallestNode = 8;

// Writes each node before its children and the children before the next sibling, which is the
// order tree_put needs on replay. A root with children a and b, where a has a child c, gives the
// levels 1, 2, 3, 2. Only the depth costs stack, as siblings are handled by the loop.
Status persist_tree(IsHandle stream, StringTable* table, const DataTreeNode* node, int32_t level) {
  for (; node; node = node->next_sibling) {
    if (Status s = yolstpb(stream, &node->value, table); failed(s)) return s;
    if (Status s = xyswrit(stream, "i", level); failed(s)) return s;
    if (Status s = persist_tree(stream, table, node->first_child, level + 1); failed(s)) return s;
  }
  return 0;
}

// Holds the string table for the length of a scope and gives it back to its manager on every way
// out, failures included. Without a table the destructor does nothing.
struct ReadTable {
  Object* manager = nullptr;
  StringTable* table = nullptr;
  ~ReadTable() {
    if (table) send(manager, sel::del_string_table, item_ptr(attr::positional, table));
  }
};

// The string table of the directory; a directory without one is read
// without (its nodes then carry no texts).
Status load_strings(Object* manager, IsHandle directory, ReadTable* read) {
  read->manager = manager;
  AttributeItem items[4] = {item_ptr(attr::positional, nullptr), item_stream(attr::positional, directory),
                            item_text(attr::positional, kStrings), item_i32(attr::positional, tblmode::read)};
  Status s = send(manager, sel::string_table, items);
  // The table is noted before the status is judged, so that one handed back along with a failure
  // is still released by ReadTable.
  read->table = static_cast<StringTable*>(items[0].v.ptr);
  if (status_is(s, st::stream_unreadable)) return 0;
  return s;
}

// Rebuilds the tree through its own selectors, so the checks of tree_init and tree_put apply to
// stored data as well: the tree must be freshly created, and a bad level order is refused. Nodes
// put before a failure stay in the tree.
Status replay_nodes(Object* self, TaggedCursor* cursor, StringTable* table) {
  // The kind is read only to step over it; its value is not used.
  int64_t kind = 0;
  int32_t count = 0;
  if (cursor->read_i64(&kind) != 0 || cursor->read_i32(&count) != 0) return datastatus::stored_bad;
  // The count decides the chunk's size: it must fit in what the member holds.
  if (count < 0 || count > cursor->remaining() / kSmallestNode) return datastatus::stored_bad;
  // The chunk size is set to the node count, so the whole tree fits in one chunk. An empty tree
  // asks for 1, because tree_init refuses 0.
  if (failed(send(self, sel::init, item_i32(attr::node_count, count > 0 ? count : 1)))) return datastatus::stored_bad;
  for (int32_t i = 0; i < count; ++i) {
    AttributeItem put[2] = {item_of(attr::positional, 0), item_of(attr::node_level, ty::i32)};
    if (yolrspb(cursor, &put[0], self->pool, table, nullptr, nullptr, nullptr) != 0) return datastatus::stored_bad;
    if (cursor->read_i32(&put[1].v.i32) != 0) return datastatus::stored_bad;
    if (failed(send(self, sel::put, put))) return datastatus::stored_bad;
  }
  // The value 0 sets the tree's keep flag, so it outlives this delivery even when no reader is
  // registered.
  return send(self, sel::term, item_i32(attr::delete_on_term, 0));
}

// ---- The dump ----

std::string pointer_text(const void* p) {
  char b[32];
  std::snprintf(b, sizeof b, " %8p", p);
  return b;
}

std::string show_item(const AttributeItem& it);

// Each element is printed by `one`, which brings its own leading blank: the values 3 and 4 give "
// ( 3 4)". A null array prints as " ()" whatever its length says.
template <class T, class F>
std::string show_array(const AttributeItem& it, F one) {
  std::string out = " (";
  const auto* v = static_cast<const T*>(it.p.ptr);
  for (uint16_t i = 0; v && i < it.v.counted.len; ++i) out += one(v[i]);
  return out + ")";
}

// The result is cut at 63 characters, which a very large double under %f can reach. The format
// must match the type of the value passed, because nothing converts it here.
std::string printed(const char* format, auto value) {
  char b[64];
  std::snprintf(b, sizeof b, format, value);
  return b;
}

// Turns an item into text for the dump, with a leading blank for the known types. The array types
// 22 to 27 and 37 are walked with the element widths that element_size in datatree.cpp uses for
// copying, so the two must change together. A nested list calls back into this function, to any
// depth.
std::string show_item(const AttributeItem& it) {
  switch (it.type) {
    case ty::byte: return printed(" %c", static_cast<int>(static_cast<unsigned char>(it.v.b)));
    case ty::i16: return printed(" %d", static_cast<int>(it.v.i16));
    case ty::i32: return printed(" %d", it.v.i32);
    case ty::i64: return printed(" %" PRId64, it.v.i64);
    case ty::dbl: return printed(" %f", it.v.d);
    case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 14: case 17: case 67:
      return pointer_text(it.v.ptr);
    case ty::flag:
      return it.p.flag == 1 ? " on" : it.p.flag == 0 ? " off" : " (neither XOB_BIT_ON nor XOB_BIT_OFF)";
    case 15: return " (XOB_ANY)";
    case ty::text: return " " + std::string(it.text_view());
    // Each byte is written in octal without padding or separator, so the bytes 8 and 1 appear as
    // "101".
    case 21: {
      std::string out = " ";
      for (uint16_t i = 0; it.p.text && i < it.v.counted.len; ++i)
        out += printed("%o", static_cast<unsigned>(static_cast<unsigned char>(it.p.text[i])));
      return out;
    }
    case 22: return show_array<int16_t>(it, [](int16_t v) { return printed(" %d", static_cast<int>(v)); });
    case 23: return show_array<int32_t>(it, [](int32_t v) { return printed(" %d", v); });
    case 24: return show_array<int64_t>(it, [](int64_t v) { return printed(" %" PRId64, v); });
    case 25: return show_array<double>(it, [](double v) { return printed(" %f", v); });
    case 26: case 27: return show_array<void*>(it, [](void* v) { return pointer_text(v); });
    case 37: return show_array<void*>(it, [](void* v) { return printed(" %p", v); });
    case ty::list:
      return show_array<AttributeItem>(it, [](const AttributeItem& n) {
        // Type, tag and status are shown for items inside a list only; the value of a node itself
        // is printed bare.
        return printed(" (type=%d", static_cast<int>(n.type)) + printed(" tag=%d", static_cast<int>(n.id)) +
               printed(" rc=%ld data=", static_cast<long>(n.status)) + show_item(n) + ")";
      });
    case 50: return printed(" %" PRIx64, static_cast<uint64_t>(it.v.i64));
    case ty::handle: return printed(" %p", it.v.ptr);
    default: return printed("FATAL ERROR: Unknown XOB data type %d in ShowItem", static_cast<int>(it.type));
  }
}

// One dot per level stands before the value, so a level 3 node holding the number 5 prints as "...
// 5". A node comes before its children, and these before its next sibling.
void display_tree(const DataTreeNode* node, int32_t level) {
  for (; node; node = node->next_sibling) {
    host_log_write(std::string(static_cast<size_t>(level), '.') + show_item(node->value));
    display_tree(node->first_child, level + 1);
  }
}

// A name or label line: its text through the string manager, else the handle's number.
Status text_line(Object* manager, const char* head, StringHandle handle) {
  if (!manager) {
    host_log_write(head + printed("%ld", static_cast<long>(reinterpret_cast<intptr_t>(handle))));
    return 0;
  }
  Status s = 0;
  // A null handle is not looked up; it gives an empty text and the line shows the heading alone.
  std::string text = handle ? yolgstr_copy(manager, handle, &s) : std::string();
  if (failed(s)) return s;
  // At most the first 32 bytes of the text are shown.
  host_log_write(head + text.substr(0, 32));
  return 0;
}
}  // namespace

Status datatree_persist_data(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                             AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  DataTreeData* d = tree_of(self);
  if (count < 2) return st::bad_item;
  const IsHandle stream = stream_of(items[0]);
  auto* table = static_cast<StringTable*>(items[1].v.ptr);
  // The count goes first because the replay sizes its chunk and its loop by it. It matches the
  // nodes persist_tree reaches, as tree_put counts a node only once it is linked.
  if (Status s = xyswrit(stream, "i", d->node_count); failed(s)) return s;
  return persist_tree(stream, table, d->root, 1);
}

Status datatree_start_source(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*,
                             Callable*) {
  TraceGuard trace(self, context, selector);
  DataTreeData* d = tree_of(self);
  // The base's item_store field must hold the directory before this selector is sent.
  const auto directory = static_cast<IsHandle>(d->item_store);
  OpenRecord record{};
  IsHandle member = 0;
  if (failed(xysopen(directory, &member, kBuffers, static_cast<int32_t>(sizeof kBuffers - 1), nullptr,
                     is_kind::member, is_access::read | is_access::whole, &record)))
    return datastatus::stored_bad;
  Status s = 0;
  {
    // The inner scope releases the string table before the member is closed, and only after the
    // replay has read the last node with it.
    ReadTable strings;
    s = load_strings(dsuper_manager(self), directory, &strings);
    if (!failed(s)) {
      TaggedCursor cursor(record.buffer, record.length);
      s = replay_nodes(self, &cursor, strings.table);
    }
  }
  // The member is closed whether or not the replay worked, and a failed close fails the whole call
  // too.
  const Status closed = xysclos(member, 1);
  return failed(s) || failed(closed) ? datastatus::stored_bad : closed;
}

// Writes the header fields and then the tree to the host log. It changes nothing in the tree and
// does not check the progress, so it can be used in any state. A name or label that cannot be
// fetched ends the dump early with that status.
Status datatree_dump(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  DataTreeData* d = tree_of(self);
  Object* manager = dsuper_manager(self);
  host_log_write("Dump of YOL Tree Data Object (class yol.datatree):");
  if (Status s = text_line(manager, " Name: ", d->name); failed(s)) return s;
  if (Status s = text_line(manager, " Label: ", d->label); failed(s)) return s;
  host_log_write(printed(" Number of nodes: %d", d->node_count));
  host_log_write(printed(" Level of most recently added node: %d", d->last_level));
  host_log_write(printed(" Number of slots in levels array: %d", d->level_slots));
  host_log_write(printed(" Number of nodes in a chunk: %d", d->nodes_per_chunk));
  host_log_write(printed(" Progress state: %d", d->progress));
  host_log_write(" Contents:");
  display_tree(d->root, 1);
  return 0;
}
