// Selection lists (SELECT, EXCLUDE, SHOW), the output paths their entries
// name, and the entries of the OUTPUT destination with their data sets.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/parsing/names.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/parsing/tokens.h"
#include "statement/actions.h"
#include "statement/server_link.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kMessages = 580;
constexpr int32_t kNameNotSplit = 453;
constexpr int32_t kMatchAllNote = 620;
constexpr int32_t kNumbered = 0x8;  // a level with its own sequence number

// The three items of an entry go after the request's items without counting.
Status send_entry(const ActionCall& c, int32_t output_entry) {
  StatementData* d = c.d;
  // The three items are written past count without raising it, so room for them is tested first;
  // with a limit of 40, a count of 37 passes and 38 is refused. On refusal the path stays with the
  // statement, to be freed by drop_path.
  if (d->count + 3 > kBlockItems) return block_full(c);
  d->items[d->count] = item_i32(attr::entry_flags, d->entry.flags);
  d->items[d->count + 1] = item_i32(attr::output_entry, output_entry);
  d->items[d->count + 2] = item_ptr(attr::name, d->path);
  // The path is the server's from now on.
  d->path = nullptr;
  // The next entry starts without flags. As count has not moved, that entry overwrites the same
  // three slots and is sent with the request's own items again.
  d->entry.flags = 0;
  return block_send(c, sel::sel, 3);
}

// Fills all but the last byte with blanks, so a field of 9 bytes becomes 8 blanks and a
// terminator; trimmed then reads it as empty.
void blank(char* field, size_t size) {
  std::memset(field, ' ', size - 1);
  field[size - 1] = '\0';
}

std::string_view trimmed(const char* field) {
  std::string_view v(field);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v;
}

// The recorded options text into the entry, in a buffer of 256 bytes that
// grows to what was recorded.
Status record_options(const ActionCall& c, EntryState* e) {
  Tokenizer* t = c.descriptor->tokenizer;
  // The old text is given back and the pointer cleared before memory is asked for, so a failed
  // allocation leaves an entry without options and not one with a stale pointer.
  pool_free(c.self->pool, e->options);
  e->options = nullptr;
  e->options_length = 0;
  int32_t capacity = 256;
  for (;;) {
    char* buffer = static_cast<char*>(pool_alloc(c.self->pool, capacity));
    if (!buffer) return st::out_of_memory;
    int32_t length = 0;
    xttkrs(t, 1, buffer, capacity - 1, &length);
    // The reported length may exceed the buffer. A text of 300 characters does not fit the first
    // 256 bytes, so that buffer is freed and the next has 301, which leaves room for the
    // terminator.
    if (length < capacity) {
      buffer[length] = '\0';
      e->options = buffer;
      e->options_length = length;
      return 0;
    }
    pool_free(c.self->pool, buffer);
    capacity = length + 1;
  }
}

void reset_entry(EntryState* e, Pool* pool) {
  // The options must be freed before the memset wipes the only pointer to them.
  pool_free(pool, e->options);
  std::memset(e, 0, sizeof *e);
  blank(e->library, sizeof e->library);
}

// 286: the data set of an OUTPUT entry, with the items it has.
Status send_data_set(const ActionCall& c) {
  Object* server = c.server();
  if (!server) return 0;
  StatementData* d = c.d;
  EntryState& e = d->entry;
  // The items are gathered in a local vector, so the request collected in d->items is not
  // disturbed. They view the entry's own fields, which must therefore stay unchanged until the
  // send returns.
  std::vector<AttributeItem> items;
  if (e.physical_length) items.push_back(item_text(attr::file_path, std::string_view(e.physical, e.physical_length)));
  if (!trimmed(e.library).empty()) items.push_back(item_text(attr::library, trimmed(e.library)));
  if (e.member_length) items.push_back(item_text(attr::member, std::string_view(e.member, e.member_length)));
  if (e.options) {
    AttributeItem it = item_text(attr::ds_options, std::string_view(e.options, e.options_length));
    it.type = 6;
    items.push_back(it);
  }
  if (e.match_all) items.push_back(item_flag(attr::match_all, 1));
  if (e.flags) items.push_back(item_i32(attr::entry_flags, e.flags));
  if (e.match_all_var_length) {
    const std::string_view var(e.match_all_var, e.match_all_var_length);
    // The same variable name goes out under one of two tags, depending on whether the dscount step
    // was seen.
    items.push_back(item_text(e.dscount ? attr::dscount_var : attr::match_all_var, var));
  }
  if (d->dest_name_length)
    items.push_back(item_text(attr::entry_destination, std::string_view(d->dest_name, d->dest_name_length)));
  Status s = send(server, sel::output_data_set, std::span<AttributeItem>(items));
  // The options belong to this one data set and are freed after the send, as an item refers to
  // them until then.
  pool_free(c.self->pool, e.options);
  e.options = nullptr;
  e.options_length = 0;
  return s;
}

// The data set's library and member; a one-level name leaves the library blank.
void split_data_set(EntryState& e) {
  std::vector<std::string_view> parts;
  // On failure a message is logged and library and member are left as they were. For LIB.SALES the
  // first part is copied over the blanks, so the library trims to LIB, and the member is SALES
  // with length 5.
  if (znamdiv(name_view(e.name), 2, &parts) != 0) {
    xpmlog(kMessages, kNameNotSplit, {"OUTPUT", std::string(name_view(e.name))});
    return;
  }
  if (parts.size() == 2) std::memcpy(e.library, parts[0].data(), parts[0].size());
  const std::string_view member = parts.back();
  std::memcpy(e.member, member.data(), member.size());
  e.member[member.size()] = '\0';
  e.member_length = size32(member.size());
}
}  // namespace

void drop_path(StatementData* d) {
  // No server is passed, so levels are freed without a directory-end event.
  if (d->path) server_link().free_path(&d->path, nullptr);
  d->path = nullptr;
}

// The second value of the record names the group and the third is its code. Selection items and
// flags build up over several calls until a step that sends them.
Status selection_action(const ActionCall& c) {
  StatementData* d = c.d;
  const int16_t code = c.value(2);
  switch (c.value(1)) {
    case group::selection:
      if (!block_add_i32(d, attr::selection, code)) return block_full(c);
      // Code 2 is complete in itself and is sent at once; the other codes wait for their entries,
      // which send_entry sends one by one.
      return code == 2 ? block_send(c, sel::sel) : 0;
    case group::which:
      if (!block_add_i32(d, attr::selection_which, code)) return block_full(c);
      return block_send(c, sel::sel);
    case group::entry_end: return send_entry(c, code);
    case group::persist: d->entry.flags |= entry_flag::persist_run; return 0;
    case group::nowarn: d->entry.flags |= entry_flag::nowarn; return 0;
    default: return 0;
  }
}

Status output_path_action(const ActionCall& c) {
  StatementData* d = c.d;
  switch (c.value(0)) {
    case 0: drop_path(d); return 0;
    case 1: {
      Object* server = c.server();
      // The path is handed over to the server when the entry is sent, so its levels come from the
      // server's pool if there is one, and otherwise from the object's own.
      Pool* pool = server ? server->pool : c.self->pool;
      const std::string_view text = c.text();
      // A quoted string is added to the path as a label, any other token as a name.
      const bool label = c.token && c.token->kind == TokenKind::string;
      const int32_t n = size32(text.size());
      Status s = label ? yolv::yoladdp(&d->path, pool, 0, nullptr, 0, 0, text.data(), n, 0, 0)
                       : yolv::yoladdp(&d->path, pool, 0, text.data(), n, 0, nullptr, 0, 0, 0);
      if (failed(s)) {
        xprrlog(0, s);
        // The error is logged and the statement marked as failed, yet the action returns 0.
        c.fail();
      }
      return 0;
    }
    case 2: {
      int32_t n = 0;
      // The number applies to the level added last, and must be positive. A missing token reads as
      // 0 and changes nothing.
      if (token_int32(c, &n) && n > 0 && d->path) {
        d->path->sequence = n;
        d->path->count = n;
        d->path->flags |= kNumbered;
      }
      return 0;
    }
    default: return 0;
  }
}

// The data-set options in "( ... )": the tokens are taken and recorded up to
// the ")" that closes them (or the statement's end), and that last token is
// put back for the grammar to read. Without `keep` they are only read past.
Status read_data_set_options(const ActionCall& c, bool keep) {
  Tokenizer* t = c.descriptor->tokenizer;
  // Recording has to be on before the first token is taken, or the start of the options would be
  // lost.
  xttksp(t, tokopt::recording, 1);
  int32_t depth = 0;
  for (;;) {
    const Token* k = xttknx(t, 0);
    if (!k || k->kind == TokenKind::end || k->ends_statement()) break;
    // This test comes before the depth is lowered. In KEEP=(A B) ) the first closing parenthesis
    // brings the depth from 1 back to 0, and the second, met at depth 0, ends the loop.
    if (k->is_special(")") && depth == 0) break;
    if (k->is_special("(")) ++depth;
    if (k->is_special(")")) --depth;
  }
  // The recorded text is fetched before recording is switched off; after that the last token goes
  // back to the grammar.
  Status s = keep ? record_options(c, &c.d->entry) : 0;
  xttksp(t, tokopt::recording, 0);
  xttrscn(t, 1);
  return s;
}

// Picks out the record that case 3 of output_entry_action handles, so the two conditions must be
// changed together.
bool reads_data_set_options(const ActionRecord& r) {
  return r.kind == action::output_entry && r.value(0) == 3;
}

// An entry is built step by step in d->entry: reset, then name or physical file, flags and options
// in between, and case 4 sends it. The reset must come first, because the other steps add to what
// is there.
Status output_entry_action(const ActionCall& c) {
  EntryState& e = c.d->entry;
  switch (c.value(0)) {
    case 1:
      switch (c.value(1)) {
        case 0: reset_entry(&e, c.self->pool); return 0;
        case 1: e.match_all = 1; return 0;
        case 2: {
          const std::string_view name = c.text();
          // The variable name is cut to leave one byte for the terminator.
          const size_t n = std::min<size_t>(name.size(), sizeof e.match_all_var - 1);
          std::memcpy(e.match_all_var, name.data(), n);
          e.match_all_var[n] = '\0';
          e.match_all_var_length = static_cast<int32_t>(n);
          e.match_all = 1;
          xpmlog(kMessages, kMatchAllNote, {std::string(name.substr(0, n))});
          return 0;
        }
        // The two persist flags exclude each other, so setting one clears the other and the later
        // word wins.
        case 3: e.flags = (e.flags | entry_flag::persist_proc) & ~entry_flag::persist_run; return 0;
        case 4: e.flags = (e.flags | entry_flag::persist_run) & ~entry_flag::persist_proc; return 0;
        case 5: e.flags |= entry_flag::nowarn; return 0;
        case 6: e.dscount = 1; return 0;
        default: return 0;
      }
    case 2:
      // A quoted string is a physical file path and is cut to kTextMax; anything else starts a
      // library and member name.
      if (c.token && c.token->kind == TokenKind::string) {
        const std::string_view t = c.text().substr(0, kTextMax);
        std::memcpy(e.physical, t.data(), t.size());
        e.physical_length = size32(t.size());
      } else {
        name_start(&e.name, c.text());
      }
      return 0;
    case 5: name_append(&e.name, c.text()); return 0;
    case 3: return read_data_set_options(c, true);
    case 4:
      // An entry given by a quoted path has no name to split. Otherwise the split must precede the
      // send, which reads library and member.
      if (e.name.length) split_data_set(e);
      return send_data_set(c);
    default: return 0;
  }
}
