// Output-path levels: making a level, rendering a path as text, and finding a
// visible ancestor.
#include "yol/include/output_paths.h"

#include <cstring>
#include <string>

#include "host/core/anchor.h"
#include "host/core/assert.h"
#include "host/core/narrowing.h"
#include "host/formats/format_values.h"
#include "yol/strings/quote_me.h"
#include "yol/include/string_services.h"

namespace {
constexpr uint8_t kLetter = charclass::upper | charclass::lower;
constexpr uint8_t kLetterOrDigit = kLetter | charclass::digit;

// The underscore passes whatever classes are asked for; every other byte is looked up in the
// host's class table. Taking the byte as unsigned keeps bytes above 127 from becoming negative
// indexes.
bool name_char(uint8_t c, uint8_t classes) { return c == '_' || (host_anchor()->char_class[c] & classes) != 0; }

// Only blanks are dropped, and a text of nothing but blanks gives 0. With length 0 the text is not
// touched, so a null pointer is fine then.
int32_t strip_trailing_blanks(const char* text, int32_t length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

uint32_t inherited_flags(uint32_t flags, const OutputPathNode* parent, int32_t count, int32_t label_length,
                         int64_t value2) {
  // These two bits are worked out here and not taken from the caller. A level has each one through
  // its own values or through its parent: under a parent made with count 3, a level with count 0
  // is still counted.
  flags &= ~(pathflag::labelled | pathflag::counted);
  if (label_length != 0 || value2 != 0 || (parent && (parent->flags & pathflag::labelled)))
    flags |= pathflag::labelled;
  if (count != 0 || (parent && (parent->flags & pathflag::counted))) flags |= pathflag::counted;
  return flags;
}

void link_under(OutputPathNode* node, OutputPathNode* parent) {
  node->parent = parent;
  node->child = nullptr;
  if (!parent) {
    node->root = node;
    node->depth = 1;
    return;
  }
  YOL_ASSERT(parent->root && parent->root->depth == 1 && parent->depth >= 1);
  node->root = parent->root;
  node->depth = static_cast<int16_t>(parent->depth + 1);
  // The node's flags must be set before this point. A detached level knows its parent, but the
  // parent's child link stays as it was. A leaf clears that link, so a walk down from the root
  // ends at the parent.
  if (!(node->flags & pathflag::detached)) parent->child = (node->flags & pathflag::leaf) ? nullptr : node;
}

// One level's part of a rendered path (without its separator); false when a
// tag text cannot be fetched.
bool render_level(const OutputPathNode* n, int32_t form, bool tag_mode, Object* manager, std::string& out,
                  Status* status) {
  // In tag mode a tag takes the place of both label and name; a null text gives an empty pair of
  // brackets.
  if (tag_mode && n->tag) {
    const char* text = nullptr;
    int32_t length = 0;
    *status = yolgstr(manager, n->tag, &text, &length);
    if (failed(*status)) return false;
    out += '<';
    out.append(text ? text : "", static_cast<size_t>(text ? length : 0));
    out += '>';
  } else if (form == pathform::labels && n->label_length > 0) {
    std::string quoted(output_path_label(n), static_cast<size_t>(n->label_length));
    // Room for quoting in place: a label of 4 bytes gets 11. If quote_me answers a negative
    // length, the label's part becomes empty and the path goes on.
    quoted.resize(static_cast<size_t>(2 * n->label_length + 3));
    int32_t q = quote_me(quoted.data(), n->label_length, quote_kind::single, 0, size32(quoted.size()));
    quoted.resize(static_cast<size_t>(q < 0 ? 0 : q));
    out += quoted;
  } else {
    if (n->quoted) out += '\'';
    out.append(output_path_name(n), static_cast<size_t>(n->name_length));
    if (n->quoted) out += "'n";
  }
  // The number follows whichever form was chosen above; 2 adds #2, and 0 adds nothing.
  if (n->sequence != 0) out += '#' + std::to_string(n->sequence);
  return true;
}
}  // namespace

// The first character must be a letter or underscore, later ones may also be digits: _a1 is plain,
// 1a is not. Null or empty is not plain.
bool output_path_plain_name(const char* name, int32_t length) {
  if (!name || length <= 0) return false;
  if (!name_char(static_cast<uint8_t>(name[0]), kLetter)) return false;
  for (int32_t i = 1; i < length; ++i)
    if (!name_char(static_cast<uint8_t>(name[i]), kLetterOrDigit)) return false;
  return true;
}

Status yoladdp(OutputPathNode** slot, Pool* pool, int32_t count, const char* name, int32_t name_length,
               int64_t value, const char* label, int32_t label_length, int64_t value2, uint32_t flags) {
  if (!slot || name_length < 0 || label_length < 0) return pathstatus::bad_name;
  if (!name) name_length = 0;
  if (!label) label_length = 0;
  const bool named = name_length > 0;
  const int32_t stripped = strip_trailing_blanks(name, name_length);
  // A level without a name is allowed, but a name made only of blanks is refused.
  if (named && stripped == 0) return pathstatus::bad_name;

  // The block keeps room for the name as given, so that a caller may pad a
  // short name to reserve space for a longer one later.
  const int64_t size = int64_t{sizeof(OutputPathNode)} + name_length + label_length + 2;
  // Zeroed memory matters: fields not set below, such as the tag and the sequence number, must
  // read as absent when the path is rendered.
  auto* node = static_cast<OutputPathNode*>(pool_alloc(pool, size, poolflag::zero));
  if (!node) return st::out_of_memory;
  // The slot holds the current level on entry, null for a new root, and the new level on return.
  OutputPathNode* parent = *slot;
  node->value = value;
  node->pool = pool;
  node->value2 = value2;
  node->count = count;
  node->stamp = host_missing_value('.');
  node->ordinal = 1;
  node->flags = inherited_flags(flags, parent, count, label_length, value2);

  char* text = output_path_name(node);
  if (named) std::memcpy(text, name, static_cast<size_t>(stripped));
  node->quoted = named && !output_path_plain_name(text, stripped) ? 1 : 0;
  text[stripped] = '\0';
  // The label starts right after the stripped name's terminator. For a name of AB plus two blanks
  // and a 3-byte label, the block has 9 text bytes: the name ends at offset 2, the label fills 3
  // to 5 and its terminator is at 6.
  if (label_length > 0) std::memcpy(text + stripped + 1, label, static_cast<size_t>(label_length));
  text[stripped + 1 + label_length] = '\0';
  node->name_length = stripped;
  node->label_length = label_length;

  link_under(node, parent);
  *slot = node;
  // An overlong name is reported only now, so this bad_name, unlike the earlier ones, comes with a
  // level that is already linked and stored in the slot.
  return stripped > kPathNameMax ? pathstatus::bad_name : 0;
}

Status yolforp(OutputPathNode* node, Pool* pool, int32_t form, char separator, int32_t tag_mode,
               Object* string_manager, char** text, int32_t* length) {
  if (text) *text = nullptr;
  if (length) *length = -1;
  if (!text || !length) return st::bad_item;
  const bool tags = tag_mode != 0 && string_manager != nullptr;
  std::string out;
  if (form == pathform::rooted) out += separator;
  // The walk starts at the root whichever level was passed, and follows the child links to the
  // end, so levels below the given one appear too.
  for (const OutputPathNode* n = node ? node->root : nullptr; n; n = n->child) {
    if (n->flags & pathflag::hidden) continue;
    Status s = 0;
    if (!render_level(n, form, tags, string_manager, out, &s)) return s;
    // Visible levels A and B give A.B and a null byte, 4 bytes counted as 3. If B is hidden, the
    // text is A and a separator, counted as 1.
    out += n->child ? separator : '\0';
  }
  // The final byte (the terminator, or a separator before hidden last levels)
  // is not counted.
  const int32_t n = out.empty() ? 0 : size32(out.size()) - 1;
  // One byte more than the length, so even an empty path gets a block with a terminator.
  auto* block = static_cast<char*>(pool_alloc(pool, n + 1, 0x2000));
  if (!block) return st::out_of_memory;
  std::memcpy(block, out.data(), static_cast<size_t>(n));
  block[n] = '\0';
  *text = block;
  *length = n;
  return 0;
}

// Only the ancestors' hidden bits count, not the node's own; the answer is null when no ancestor
// is visible.
OutputPathNode* yolparp(OutputPathNode* node) {
  OutputPathNode* p = node ? node->parent : nullptr;
  while (p && (p->flags & pathflag::hidden)) p = p->parent;
  return p;
}
