// The grammar's actions: statements begun and ended, tokens and constants put
// in slots, flags, and the procedure's own actions that build document names,
// paths, path lists, GRSEG= names and DEST= destinations. A custom action that
// fails (no free slot, a name that cannot be used) is logged at once and
// cancels the statements of its group.
#include <cmath>
#include <string>

#include "destinations/document/procedure/proc_state.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/parsing/tokens.h"
#include "yol/include/parser_driver.h"

namespace docproc {
namespace {
constexpr int32_t kStoreMessages = 580;
constexpr int32_t kEmptyNameLiteral = 564;
constexpr int32_t kMemberMax = 32;
constexpr int32_t kLibraryMax = 8;

ProcState* state_of(parse_grammar* descriptor) {
  auto* context = descriptor ? static_cast<SemanticContext*>(descriptor->semantic_context) : nullptr;
  return context ? static_cast<ProcState*>(context->user) : nullptr;
}

std::string upper_text(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// A name literal may hold anything; a member or library name must stay inside
// its library's folder.
bool leaves_library(std::string_view name) {
  return name.find("..") != std::string_view::npos || name.find_first_of("/\\") != std::string_view::npos;
}

Status refuse_name(const Token* token, std::string_view name) {
  error_at(token ? token->position : 0,
           "\"" + std::string(name) + "\" cannot name a document or data set: it would leave its library.");
  return dpst::bad_name;
}

// The first slot without a value; 0 when none is left.
int32_t free_slot(const Statement& t) {
  for (int32_t i = 1; i <= t.count; ++i)
    if (t.slot(i).kind == slotkind::empty) return i;
  return 0;
}

Status put_in_free_slot(Statement& t, Slot&& value) {
  const int32_t i = free_slot(t);
  if (i == 0) return dpst::no_slot;
  t.slots[i] = std::move(value);
  return 0;
}

// Action 3: the token as a number or a text.
void store_token(Statement& t, int32_t i, const Token* token) {
  if (!token || i < 1 || i > 10) return;
  Slot& slot = t.slots[i];
  if (token->kind == TokenKind::number) {
    slot.kind = slotkind::number;
    slot.number = token->number;
  } else {
    slot.kind = slotkind::text;
    slot.text = token->text;
  }
}

// ---- kind 0: document names ----
Status document_name(ProcState& s, const Token* token, int16_t type) {
  switch (type) {
    case 0:  // NAME=: the first level
      s.pending = DocPath{};
      s.pending.document = token ? token->text : std::string();
      s.pending.position = token ? token->position : 0;
      return 0;
    case 1: {  // a second level after a path's first: the level was the library
      if (s.pending.levels.empty() || !token) return 0;
      const std::string library = s.pending.levels.front().name;
      s.pending.levels.clear();
      if (library.size() > size_t(kLibraryMax) || leaves_library(library)) return refuse_name(token, library);
      if (token->text.size() > size_t(kMemberMax) || leaves_library(token->text)) return refuse_name(token, token->text);
      s.pending.document = upper_text(library + "." + token->text);
      if (!s.pending.absolute) s.pending.whole_document = true;
      return 0;
    }
    case 2:  // NAME=a.b: the member
      if (token) s.pending.document += "." + token->text;
      return 0;
    case 3: {  // NAME= complete: one level takes the default library
      std::string name = s.pending.document;
      const size_t dot = name.find('.');
      std::string library = dot == std::string::npos ? std::string() : name.substr(0, dot);
      const std::string member = dot == std::string::npos ? name : name.substr(dot + 1);
      if (leaves_library(library) || leaves_library(member) || member.size() > size_t(kMemberMax))
        return refuse_name(token, name);
      if (library.empty()) {
        char fallback[8];
        if (failed(xhldflb(fallback))) return dpst::no_document;
        library.assign(fallback, 8);
        while (!library.empty() && library.back() == ' ') library.pop_back();
      }
      Slot slot;
      slot.kind = slotkind::docname;
      slot.text = upper_text(library + "." + member);
      slot.path.position = s.pending.position;  // where the name starts, for messages
      s.pending = DocPath{};
      return put_in_free_slot(*s.building, std::move(slot));
    }
    default:
      return 0;
  }
}

// The number after "#": NaN and numbers past the largest sequence number give the largest.
int32_t sequence_of(const Token* token) {
  const double v = token ? token->number : 0;
  if (!std::isfinite(v) || v >= double(kSequenceMax)) return kSequenceMax;
  return v < 0 ? 0 : int32_t(v);
}

// The end of a path: into the list being parsed, or the first free slot.
Status end_path(ProcState& s) {
  DocPath path = std::move(s.pending);
  s.pending = DocPath{};
  if (path.dropped) return 0;  // its message is written: nothing else happens for it
  if (s.in_list) {
    s.building->slots[s.list_slot].list.push_back(std::move(path));
    return 0;
  }
  Slot slot;
  if (path.whole_document) {
    slot.kind = slotkind::docname;
    slot.text = path.document;
  } else {
    slot.kind = slotkind::path;
  }
  slot.path = std::move(path);
  return put_in_free_slot(*s.building, std::move(slot));
}

// ---- kind 1: paths ----
Status path_action(ProcState& s, const Token* token, int16_t type) {
  DocPath& p = s.pending;
  switch (type) {
    case 0:
    case 1:
      p = DocPath{};
      p.absolute = type == 1;
      p.position = token ? token->position : 0;
      return 0;
    case 2:
      p.levels.push_back(Level{token ? token->text : std::string(), kNoSequence, false});
      return 0;
    case 3:
      if (!p.levels.empty()) p.levels.back().sequence = sequence_of(token);
      return 0;
    case 4:
      p.levels.push_back(Level{"^", kNoSequence, true});
      p.parent_steps = true;
      return 0;
    case 5:
      if (!p.levels.empty()) p.levels.back().name = "^^";
      return 0;
    case 6:
      return end_path(s);
    case 7: {  // ''n: no name is empty
      const std::string shown = token && token->kind == TokenKind::string && token->text.empty()
                                    ? std::string("''n")
                                    : "'" + (token ? token->text : std::string()) + "'";
      xpmlog(kStoreMessages, kEmptyNameLiteral, {shown});
      ++s.warnings;
      p.dropped = true;
      return 0;
    }
    default:
      return 0;
  }
}

// ---- kind 2: RENAME's new name in slot 2 ----
Status new_name(ProcState& s, const Token* token, int16_t type) {
  Slot& slot = s.building->slots[2];
  if (type == 2) {
    xpmlog(kStoreMessages, kEmptyNameLiteral, {"''n"});
    ++s.warnings;
    slot = Slot{};
    return 0;
  }
  if (!token) return 0;
  if (type == 0) {
    slot.kind = slotkind::text;
    slot.text = token->text;
  } else {
    // a.b TO c.d: the new document name
    slot.text = upper_text(slot.text + "." + token->text);
    if (leaves_library(token->text)) return refuse_name(token, slot.text);
    slot.kind = slotkind::docname;
  }
  return 0;
}

// ---- kind 3: path lists ----
Status list_action(ProcState& s, int16_t type) {
  if (type == 0) {
    const int32_t i = free_slot(*s.building);
    if (i == 0) return dpst::no_slot;
    s.in_list = true;
    s.list_slot = i;
    s.building->slots[i].kind = slotkind::list;
    return 0;
  }
  if (type == 2) s.in_list = false;
  return 0;
}

// ---- kind 5: GRSEG= one to three names; the last is the entry ----
void catalog_name(ProcState& s, const Token* token, int16_t type) {
  std::string* parts = s.building->catalog;
  if (type == 0) {
    parts[0].clear();
    parts[1].clear();
  } else {
    parts[0] = parts[1];
    parts[1] = parts[2];
  }
  parts[2] = token ? bounded(s, token->text, kCatalogNameMax, "The GRSEG= name") : std::string();
}

// ---- kind 6: one destination of DEST= ----
void destination(ProcState& s) {
  Statement& t = *s.building;
  std::string name = upper_text(t.slot(6).text);
  if (name == "OUTPUT") name = "DS";
  if (name == "LISTING") name = "MONOSPACE";
  const Slot& option = t.slot(7);
  if (option.kind == slotkind::number) name += "(" + std::to_string(int64_t(option.number)) + ")";
  else if (option.kind == slotkind::text) name += "(" + option.text + ")";
  t.destinations.push_back(bounded(s, name, kDestinationMax, "The destination name"));
  t.dest_given = true;
  t.slots[6] = Slot{};
  t.slots[7] = Slot{};
}

Status custom(ProcState& s, const Token* token, const ActionRecord& a) {
  switch (a.value(0)) {
    case 0: return document_name(s, token, a.value(1));
    case 1: return path_action(s, token, a.value(1));
    case 2: return new_name(s, token, a.value(1));
    case 3: return list_action(s, a.value(1));
    case 4: {  // the optional text is absent: its slot holds an empty text
      Slot& slot = s.building->slots[a.value(1)];
      slot.kind = slotkind::text;
      slot.text.clear();
      return 0;
    }
    case 5: catalog_name(s, token, a.value(1)); return 0;
    case 6: destination(s); return 0;
    default: return 0;
  }
}

// ---- data-set names (action 6) ----
// The options in "( ... )": their tokens taken and recorded up to the ")"
// that closes them (or the statement's end), that last token read again by
// the grammar.
std::string read_options(parse_grammar* descriptor) {
  Tokenizer* t = descriptor->tokenizer ? descriptor->tokenizer : xtanch()->tokenizer;
  xttksp(t, tokopt::recording, 1);
  int32_t depth = 0;
  for (;;) {
    const Token* k = xttknx(t, 0);
    if (!k || k->kind == TokenKind::end || k->ends_statement()) break;
    if (k->is_special(")") && depth == 0) break;
    if (k->is_special("(")) ++depth;
    if (k->is_special(")")) --depth;
  }
  std::string options(t->recorded(true));
  xttksp(t, tokopt::recording, 0);
  xttrscn(t, 1);
  return options;
}

Status dataset_action(ProcState& s, parse_grammar* descriptor, const Token* token, const ActionRecord& a) {
  Slot& slot = s.building->slots[a.value(0)];
  DataSetName& d = slot.dataset;
  slot.kind = slotkind::dataset;
  switch (a.value(1)) {
    case 0: d = DataSetName{}; d.member = token ? token->text : std::string(); break;
    case 1: d.library = d.member; d.member = token ? token->text : std::string(); break;
    case 2: d.options = read_options(descriptor); return 0;
    case 3: d = DataSetName{}; d.member = token ? token->text : std::string(); break;
    default: return 0;
  }
  if (leaves_library(d.member) || leaves_library(d.library)) return refuse_name(token, d.member);
  return 0;
}

// ---- begin and end ----
// Every statement but RUN and QUIT gets its record as it starts, so that one
// whose first word is already wrong still stops its group.
void begin_statement(ProcState& s, const Token* token) {
  close_group_statements(s);
  s.building = nullptr;
  s.pending = DocPath{};
  s.in_list = false;
  if (!token || token->is_word("RUN") || token->is_word("QUIT")) return;
  s.group.emplace_back();
  Statement& t = s.group.back();
  t.keyword = token->text;
  t.name = upper_text(t.keyword).substr(0, 8);
  t.position = token->position;
  s.building = &t;
}

Status action(ProcState& s, parse_grammar* descriptor, const Token* token, const ActionRecord& a) {
  Statement* t = s.building;
  switch (a.kind) {
    case 3: if (t) store_token(*t, a.value(0), token); return 0;
    case 4:
      if (t && a.value(0) >= 1 && a.value(0) <= 10) {
        t->slots[a.value(0)].kind = slotkind::number;
        t->slots[a.value(0)].number = a.value(1);
      }
      return 0;
    case 5:
      if (t) t->flags |= a.value(0) == 1 ? stflag::first : a.value(0) == 2 ? stflag::second : stflag::third;
      return 0;
    case 6: return t ? dataset_action(s, descriptor, token, a) : 0;
    case 8:
      if (t && token) {
        Slot& slot = t->slots[a.value(0)];
        slot.kind = slotkind::text;
        slot.text = a.value(1) == 0 ? token->text : slot.text + "." + token->text;
      }
      return 0;
    case 41: return t ? custom(s, token, a) : 0;
    default: return 0;
  }
}
}  // namespace

void close_group_statements(ProcState& s) {
  // A statement the parser left before its end failed on a syntax error.
  if (!s.group.empty() && !s.group.back().closed) s.group.back().syntax_failed = true;
}

Status docsem(parse_grammar* descriptor, const Token* token, const ActionRecord* a) {
  ProcState* s = state_of(descriptor);
  if (!s || !a) return 0;
  switch (a->kind) {
    case 10: begin_statement(*s, token); return 0;
    case 1:
      if (s->building) s->building->count = a->value(0);
      return 0;
    case 2:
      // A statement with a syntax error stops its group where it stands.
      if (s->building) {
        s->building->closed = true;
        if (descriptor->status) s->building->syntax_failed = true;
      }
      s->building = nullptr;
      s->in_list = false;
      return 0;
    case 7:
      if (descriptor->status) return 0;
      close_group_statements(*s);
      interpret(*s);
      return 0;
    case 12:
      if (!descriptor->status && token)
        error_at(token->position, "Statement \"" + token->text + "\" is not known to the DOCUMENT procedure.");
      if (s->building) s->building->syntax_failed = true;
      return 0;
    case 11: {
      Tokenizer* t = descriptor->tokenizer ? descriptor->tokenizer : xtanch()->tokenizer;
      for (const Token* next = xttknx(t, 1); next && next->kind != TokenKind::end && !next->ends_statement();
           next = xttknx(t, 1))
        xttknx(t, 0);
      return 0;
    }
    case 9:
      if (!descriptor->status && s->building && token && token->number < 1) {
        error_at(token->position, "LEVELS= takes ALL or a whole number from 1, not " + token->text + ".");
        descriptor->status = 1;
        return 0;
      }
      if (!descriptor->status && s->building) store_token(*s->building, a->value(0), token);
      return 0;
    default: break;
  }
  if (descriptor->status || failed(s->parse_status)) {
    s->in_list = false;
    return 0;
  }
  const Status st = action(*s, descriptor, token, *a);
  if (failed(st)) {
    if (st != dpst::bad_name && st != dpst::bad_path) xprrlog(0, st);
    s->parse_status = st;
    s->in_list = false;
  }
  return 0;
}

}  // namespace docproc
