// Document paths: building, parsing, formatting, duplicating and comparing the
// chains of path nodes that name document-store entries, with a free list of
// nodes for reuse.
#include "yol/paths/document_paths.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/anchor.h"
#include "host/formats/formats.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/paths/entry_keys.h"

namespace {
constexpr char kBackslash = '\\';

// Document paths keep a node's name capacity in its stamp, which they do not
// otherwise use. A node made for another purpose holds a missing value there,
// which compares below every capacity, so it is never reused for a name.
double& name_capacity(OutputPathNode* node) { return node->stamp; }

bool is_quote(char c) { return c == '\'' || c == '"'; }

// 'name'n or "name"n, with more than 3 bytes.
bool is_name_literal(const std::string& n) {
  const size_t size = n.size();
  return size > 3 && n[size - 1] == 'n' && is_quote(n[0]) && n[size - 2] == n[0];
}

// The parent step of the document procedure: quote, caret, quote, n.
bool is_caret_literal(const std::string& n) { return n.size() == 4 && is_name_literal(n) && n[1] == '^'; }

// An element's name as it is kept: a name literal unquoted (unless asked to
// keep names as they stand), trailing blanks stripped, and checked.
Status element_name(const char* name, int32_t length, bool unquote, std::string* out) {
  if (length < 0) return pathstatus::bad_name;
  out->assign(name ? name : "", name ? static_cast<size_t>(length) : 0u);
  if (unquote && is_name_literal(*out) && !is_caret_literal(*out)) {
    out->pop_back();
    out->resize(static_cast<size_t>(wzstrpq(out->data(), size32(out->size()))));
  }
  const bool given = !out->empty();
  out->resize(static_cast<size_t>(wzstrip(out->data(), size32(out->size()))));
  if (given && out->empty()) return pathstatus::bad_name;
  if (out->size() > static_cast<size_t>(kPathNameMax)) return pathstatus::bad_name;
  if (out->find(kBackslash) != std::string::npos || out->find('\0') != std::string::npos)
    return pathstatus::bad_name;
  return 0;
}

int16_t literal_mark(const std::string& name) {
  if (name.empty() || is_caret_literal(name)) return 0;
  return output_path_plain_name(name.data(), size32(name.size())) ? 0 : 1;
}

void link_after(OutputPathNode* node, OutputPathNode* before) {
  node->parent = before;
  node->child = nullptr;
  if (before) {
    before->child = node;
    node->root = before->root;
    node->depth = static_cast<int16_t>(before->depth + 1);
  } else {
    node->root = node;
    node->depth = 1;
  }
}

void unlink_free(OutputPathNode* node, OutputPathNode** free) {
  if (node->parent) node->parent->child = node->child;
  else *free = node->child;
  if (node->child) node->child->parent = node->parent;
}

void push_free(OutputPathNode* first, OutputPathNode* end, OutputPathNode** free) {
  first->parent = nullptr;
  end->child = *free;
  if (*free) (*free)->parent = end;
  *free = first;
}

OutputPathNode* find_free(OutputPathNode* free, size_t size) {
  for (OutputPathNode* n = free; n; n = n->child)
    if (name_capacity(n) >= static_cast<double>(size)) return n;
  return nullptr;
}

void store_element(OutputPathNode* node, const std::string& name, int32_t sequence, uint32_t flags) {
  char* text = output_path_name(node);
  std::memcpy(text, name.data(), name.size());
  text[name.size()] = '\0';
  text[name.size() + 1] = '\0';  // the empty label
  node->name_length = size32(name.size());
  node->label_length = 0;
  node->sequence = sequence;
  node->flags = flags;
  node->quoted = literal_mark(name);
  node->ordinal = 1;
}

void reuse(OutputPathNode* node, const std::string& name, int32_t sequence, uint32_t flags,
           OutputPathNode** last) {
  Pool* pool = node->pool;
  const double capacity = name_capacity(node);
  uint8_t* header = node->entry_header;
  std::memset(static_cast<void*>(node), 0, sizeof *node);
  node->pool = pool;
  name_capacity(node) = capacity;
  node->entry_header = header;
  if (header) std::memset(header, 0, kDocEntryHeaderSize);
  store_element(node, name, sequence, flags);
  link_after(node, *last);
  *last = node;
}

// A new node with room for at least kDocNameCapacity name bytes: a short name
// is padded with blanks (which the node's maker strips again), an empty one
// stands in as a run of "X".
Status make_node(Pool* pool, const std::string& name, int32_t sequence, uint32_t flags, OutputPathNode** last) {
  std::string room = name;
  if (room.empty()) room.assign(kDocNameCapacity, 'X');
  else if (room.size() < static_cast<size_t>(kDocNameCapacity)) room.resize(kDocNameCapacity, ' ');
  OutputPathNode* node = *last;
  Status s = yoladdp(&node, pool, 0, room.data(), size32(room.size()), 0, nullptr, 0, 0, 0);
  if (failed(s)) return s;
  store_element(node, name, sequence, flags);
  name_capacity(node) = static_cast<double>(std::max<size_t>(name.size(), kDocNameCapacity));
  link_after(node, *last);
  *last = node;
  return 0;
}

Status append_element(Pool* pool, const char* name, int32_t length, int32_t sequence, uint32_t flags, bool unquote,
                      OutputPathNode** last, OutputPathNode** free) {
  if (!last) return pathstatus::bad_name;
  std::string text;
  Status s = element_name(name, length, unquote, &text);
  if (failed(s)) return s;
  if (OutputPathNode* node = free ? find_free(*free, text.size()) : nullptr) {
    unlink_free(node, free);
    reuse(node, text, sequence, flags, last);
    return 0;
  }
  return make_node(pool, text, sequence, flags, last);
}

// The elements from the path's first node to the given one, in order.
std::vector<const OutputPathNode*> elements(const OutputPathNode* path) {
  std::vector<const OutputPathNode*> out;
  for (const OutputPathNode* n = path; n; n = n->parent) out.push_back(n);
  std::reverse(out.begin(), out.end());
  return out;
}

int32_t sequence_or_none(int32_t sequence) { return sequence > 0 ? sequence : 0; }

bool same_element(const OutputPathNode* a, const OutputPathNode* b) {
  return sequence_or_none(a->sequence) == sequence_or_none(b->sequence) &&
         wzsteqn(output_path_name(a), a->name_length, output_path_name(b), b->name_length) == 1;
}

// One element of the text form: a trailing "#" and digits are its sequence
// number unless the "#" comes first or right after another "#", or the whole
// element is a name literal (which may hold "#" itself).
Status parse_element(Pool* pool, const char* text, int32_t length, uint32_t flags, OutputPathNode** out,
                     OutputPathNode** free) {
  int32_t hash = -1;
  for (int32_t i = length - 1; i >= 0 && hash < 0; --i)
    if (text[i] == '#') hash = i;
  const bool literal = is_name_literal(std::string(text, static_cast<size_t>(length)));
  if (hash == 0 && !literal) return docstatus::no_name;  // "#" with no name before it
  if (hash < 0 || text[hash - 1] == '#' || literal) return docaddp(pool, text, length, -1, flags, out, free);
  const int64_t number = wzrlchr(text + hash + 1, length - hash - 1);
  // A number past what an element holds is refused, not cut to another one.
  if (number > INT32_MAX || number < INT32_MIN) {
    int32_t unused = 0;
    const uint64_t magnitude = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
    return narrow_size(magnitude, "a sequence number of a document path", &unused);
  }
  return docaddp(pool, text, hash, static_cast<int32_t>(number), flags, out, free);
}

void format_name(const OutputPathNode* e, std::string& out) {
  const uint8_t* upper = host_anchor()->upper;
  const uint8_t* lower = host_anchor()->lower;
  const bool keep = (e->flags & docflag::keep_case) != 0;
  const char* name = output_path_name(e);
  if (e->quoted) out += '\'';
  for (int32_t i = 0; i < e->name_length; ++i) {
    const auto c = static_cast<uint8_t>(name[i]);
    out += keep ? static_cast<char>(c) : static_cast<char>(i == 0 ? upper[c] : lower[c]);
    if (e->quoted && name[i] == '\'') out += '\'';  // doubled inside the literal, so the text parses back
  }
  if (e->quoted) out += "'n";
  if (e->sequence > 0) out += '#' + std::to_string(e->sequence);
}
}  // namespace

Status docaddp(Pool* pool, const char* name, int32_t length, int32_t sequence, uint32_t flags,
               OutputPathNode** last, OutputPathNode** free) {
  return append_element(pool, name, length, sequence, flags, true, last, free);
}

Status docremp(OutputPathNode** last, OutputPathNode** free) {
  if (!last || !*last) return docstatus::empty_path;
  OutputPathNode* node = *last;
  OutputPathNode* before = node->parent;
  if (before) before->child = nullptr;
  *last = before;
  if (free) push_free(node, node, free);
  else node->parent = node->child = nullptr;
  return 0;
}

void doccatp(OutputPathNode* a, OutputPathNode* b) {
  if (!a || !b || a == b || a->root == b->root) return;
  OutputPathNode* first = b->root;
  a->child = first;
  first->parent = a;
  for (OutputPathNode* n = first; n; n = n->child) {
    n->root = a->root;
    n->depth = static_cast<int16_t>(n->parent->depth + 1);
  }
}

void docfrep(OutputPathNode* path, OutputPathNode** free) {
  if (!path || !free) return;
  OutputPathNode* first = path->root;
  OutputPathNode* end = first;
  while (end->child) end = end->child;
  push_free(first, end, free);
}

Status docdupp(Pool* pool, OutputPathNode* path, OutputPathNode** out, OutputPathNode** free) {
  if (!out) return pathstatus::bad_name;
  *out = nullptr;
  if (!path) return 0;
  if (!pool) pool = path->pool;
  for (const OutputPathNode* n = path->root; n; n = n->child) {
    Status s = append_element(pool, output_path_name(n), n->name_length, n->sequence, n->flags, false, out, free);
    if (failed(s)) return s;
  }
  return 0;
}

bool doceqp(const OutputPathNode* a, const OutputPathNode* b) {
  if (!a || !b) return a == b;
  const auto ea = elements(a), eb = elements(b);
  if (ea.size() != eb.size()) return false;
  for (size_t i = 0; i < ea.size(); ++i)
    if (!same_element(ea[i], eb[i])) return false;
  return true;
}

bool docpref(const OutputPathNode* a, const OutputPathNode* b) {
  if (!a) return true;
  if (!b) return false;
  const auto ea = elements(a), eb = elements(b);
  if (ea.size() > eb.size()) return false;
  for (size_t i = 0; i < ea.size(); ++i)
    if (!same_element(ea[i], eb[i])) return false;
  return true;
}

Status docparp(Pool* pool, const char* text, int32_t length, uint32_t flags, OutputPathNode** out,
               OutputPathNode** free) {
  if (!out || length < 0) return pathstatus::bad_name;
  *out = nullptr;
  if (!text || length == 0) return 0;
  int32_t start = 0;
  if (text[0] == kBackslash) {
    Status s = docaddp(pool, "", 0, -1, flags, out, free);
    if (failed(s)) return s;
    start = 1;
  }
  while (start < length) {
    int32_t end = start;
    while (end < length && text[end] != kBackslash) ++end;
    if (end > start) {
      Status s = parse_element(pool, text + start, end - start, flags, out, free);
      if (failed(s)) return s;
    }
    start = end + 1;
  }
  return 0;
}

Status docforp(Pool* pool, const OutputPathNode* path, char separator, const char* prefix, int32_t prefix_length,
               char** text, int32_t* length) {
  if (text) *text = nullptr;
  if (length) *length = 0;
  if (!text || !length) return pathstatus::bad_name;
  if (!prefix || prefix_length < 0) prefix_length = 0;
  const auto chain = elements(path);
  std::string out;
  if (prefix_length > 0) {
    out += separator;
    out.append(prefix, static_cast<size_t>(prefix_length));
  }
  if (chain.empty() || chain.front()->name_length == 0) out += separator;
  bool written = false;
  for (const OutputPathNode* e : chain) {
    if (e->name_length == 0) continue;  // the root element writes nothing
    if (written) out += separator;
    format_name(e, out);
    written = true;
  }
  auto* block = static_cast<char*>(pool_alloc(pool, static_cast<int64_t>(out.size()) + 1, 0x2000));
  if (!block) return st::out_of_memory;
  std::memcpy(block, out.data(), out.size());
  block[out.size()] = '\0';
  *text = block;
  *length = size32(out.size());
  return 0;
}
