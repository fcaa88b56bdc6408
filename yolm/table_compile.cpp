// TEMPLATE.TABLE, compile side: `parse` (522) runs the table grammar;
// `semantics` (262) fills the table's name lists from the COLUMN, ROW, HEADER,
// FOOTER and CELL statements (kinds 13 and 14) and from nested definitions
// (kind 9); `init_var` (798) registers the names of an edited table's lists;
// `is_link` (1812) and `query` (2330) answer from the lists.
#include <cctype>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "host/core/keywords.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/include/template_table.h"
#include "yolm/class_compile.h"
#include "yolm/quvyolm.h"

namespace {
constexpr std::string_view kTableSettings = R"GRAMMAR(
# Table statements. Kinds: 13 a list keyword; 14(1) its list starts; 14(2)
# one element; 14(3, 1) a parenthesised group opens at its first name;
# 14(3, 2) the group closes.
settings = list_statement | setting { setting } ;
list_statement = 'COLUMN' @13 @14(1) column_group { [ '*' ] column_group }
               | ( 'HEADER' | 'FOOTER' | 'ROW' | 'CELL' ) @13 @14(1) element { element } ;
column_group = element | '(' %name @14(3, 1) @14(2) { %name @14(2) } ')' @14(3, 2) ;
element = ( %name | %string ) @14(2) ;
setting = ( 'NEWPAGE' | 'UNDERLINE' | 'OVERLINE' | 'BYLINE' | 'PRINT_HEADERS' | 'FORCE' | 'CENTER' | 'EVEN'
          | 'BALANCE' | 'PRINT_FOOTERS' | 'JUSTIFY' | 'USE_NAME' | 'SPLIT_STACK' | 'WRAP' | 'WRAP_SPACE'
          | 'ORDER_DATA' | 'DOUBLE_SPACE' | 'USE_FORMAT_DEFAULTS' | 'DATA_FORMAT_OVERRIDE' | 'CLASSLEVELS'
          | 'CONTENTS' ) @4(1) boolean_option
        | ( 'COL_SPACE_MIN' | 'COL_SPACE_MAX' | 'HEADER_SPACE' | 'FOOTER_SPACE' | 'TOP_SPACE' | 'PANELS'
          | 'PANEL_SPACE' | 'REQUIRED_SPACE' ) @4(1) '=' integer_value
        | ( 'LABEL' | 'FORMCHAR' | 'TYPE' | 'ALT' | 'LONGDESC' | 'ABBR' | 'SUMMARY' | 'ACRONYM'
          | 'CONTENTS_LABEL' ) @4(1) '=' text_value
        | 'CONTROL' @4(1) '=' word_value
        | 'PARENT' @4(1) '=' parent_value
        | 'STYLE' @4(1) '=' style_value
        | 'FORMAT' @4(1) '=' format_value
        | 'JUST' @4(1) '=' just_value
        | 'VJUST' @4(1) '=' vjust_value ;
)GRAMMAR";

// The most entries one name list can hold: the stream counts them in 16 bits.
// A range that would pass it is refused before anything is made.
constexpr int32_t kMaxListEntries = INT16_MAX;
constexpr int32_t kMaxRangeDigits = 9;  // a range end's number fits an int32
constexpr int32_t kMaxListWord = 31;
constexpr int16_t kPairList = 599;

enum : int16_t { list_keyword = 13, list_action = 14 };
enum : int16_t { list_start = 1, list_element = 2, list_group = 3 };
enum : int16_t { group_open = 1, group_close = 2 };

// The working record of a table's parse.
struct TableCompileState : yolm::ClassScratch {
  std::string list_word;
  int16_t list_id = 0;
  int16_t started = 0;       // the list this statement replaced, 0 before its first element
  bool pairs_started = false;
  int32_t implicit_counter = 0;
  StringHandle current_group = nullptr;
  StringHandle pending_stack = nullptr;
};

// The table list of an id, or null.
TableNameList* list_of(Object* self, int32_t id) {
  for (int32_t i = 0; i < kTableNameListCount; ++i)
    if (kTableNameLists[i].tag == id) return &table_data(self)->lists[i];
  return nullptr;
}

void free_list(Object* self, TableNameList& list) {
  RawNameEntry* e = list.raw_last ? list.raw_last->next : nullptr;
  if (list.raw_last) list.raw_last->next = nullptr;
  while (e) {
    RawNameEntry* next = e->next;
    pool_free(self->pool, e);
    e = next;
  }
  list.raw_last = nullptr;
  list.raw_count = 0;
  list.record_count = 0;  // records built by a restore no longer describe the list
}

Status link_entry(Object* self, TableNameList& list, StringHandle name, StringHandle group, bool compound) {
  if (list.raw_count >= kMaxListEntries) return st::out_of_memory;
  auto* e = static_cast<RawNameEntry*>(pool_alloc(self->pool, sizeof(RawNameEntry)));
  if (!e) return st::out_of_memory;
  e->name = name;
  e->second = group;
  e->by_reference = compound ? 1 : 0;
  e->next = list.raw_last ? list.raw_last->next : e;
  if (list.raw_last) list.raw_last->next = e;
  list.raw_last = e;
  ++list.raw_count;
  return 0;
}

// A list statement replaces its list with its first element (the COLUMN
// list's stacking pairs go with it); later elements append.
Status append(const yolm::SemanticCall& c, TableCompileState& s, std::string_view name, bool compound) {
  TableNameList* list = list_of(c.self, s.list_id);
  if (!list) return 0;
  if (s.started == 0) {
    s.started = s.list_id;
    free_list(c.self, *list);
    if (s.list_id == attr::column) free_list(c.self, *list_of(c.self, kPairList));
  }
  StringHandle handle = yolm::text_handle(c.self, name);
  return handle ? link_entry(c.self, *list, handle, s.current_group, compound) : st::out_of_memory;
}

bool is_variable(int32_t kind) {
  return kind == yolm::varkind::dynamic || kind == yolm::varkind::mvar || kind == yolm::varkind::nmvar;
}

// The list a nested definition's dictionary kind belongs to: its class word's id.
int32_t child_list(int32_t kind) {
  std::string_view cls;
  if (kind <= 1000 || !template_class_at(kind - 1000, &cls)) return 0;
  return wobseli(cls);
}

std::string upper(std::string_view text, size_t at_most) {
  std::string out(text.substr(0, at_most));
  for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

// A name may stand in the current list unless the dictionary holds it as
// another kind (580/34: left out, the statement goes on). A new name is
// registered with the list's id; a registration that fails fails the
// statement, so no name is lost without a word.
Status add_name(const yolm::SemanticCall& c, TableCompileState& s, std::string_view name, bool compound) {
  const int32_t kind = yolm::dictionary_kind(c.dictionary, name);
  if (kind == 0) {
    if (Status st = yolm::dictionary_add(c.dictionary, name, s.list_id, nullptr); failed(st)) return st;
  } else if (kind != s.list_id && kind >= 0 && child_list(kind) != s.list_id) {
    xpmlog(yolm::kTemplateMessages, 34, {upper(name, kMaxListWord), s.list_word});
    return 0;
  }
  return append(c, s, name, compound);
}

bool header_list(const TableCompileState& s) { return s.list_id == attr::header_text || s.list_id == 595; }

// An element that is no list name: in a HEADER or FOOTER statement, a new
// header or footer definition "^def^ttl^N^" with the element as its text.
Status implicit_definition(const yolm::SemanticCall& c, TableCompileState& s, const std::string& text) {
  char name[32];
  std::snprintf(name, sizeof name, "^def^ttl^%d^", ++s.implicit_counter);
  Object* made = nullptr;
  const yolm::ImplicitTitle title{s.list_id == 595 ? "footer" : "header", name, s.list_id, text, false};
  if (Status st = yolm::make_implicit_title(c, title, &made); failed(st)) return st;
  return append(c, s, name, false);
}

// A name's trailing digits: where they start and their value; false without
// digits or with more than a range can count.
bool split_number(std::string_view name, size_t* at, int32_t* number) {
  size_t i = name.size();
  while (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1]))) --i;
  if (i == name.size() || name.size() - i > kMaxRangeDigits) return false;
  *at = i;
  *number = std::stoi(std::string(name.substr(i)));
  return true;
}

bool same_prefix(std::string_view a, std::string_view b) { return upper(a, a.size()) == upper(b, b.size()); }

// "-" and the range's last name follow the first: the names between, the
// last included, in the range's direction.
Status range(const yolm::SemanticCall& c, TableCompileState& s, const std::string& first) {
  Tokenizer* t = c.tokens();
  xttknx(t, 0);  // the "-"
  const Token* end = xttknx(t, 0);
  const std::string last = end && end->kind == TokenKind::word ? end->text : std::string();
  size_t a = 0, b = 0;
  int32_t from = 0, to = 0;
  const bool numbered = split_number(first, &a, &from) && split_number(last, &b, &to);
  if (!numbered || a != b || !same_prefix(first.substr(0, a), last.substr(0, b))) {
    xpmlog(yolm::kTemplateMessages, 37, {first + "-" + last});
    return st::reported;
  }
  const TableNameList* list = list_of(c.self, s.list_id);
  const int64_t span = from < to ? int64_t{to} - from : int64_t{from} - to;
  const int32_t held = s.started == 0 || !list ? 0 : list->raw_count;
  if (span > kMaxListEntries - held) {
    xpmlog(yolm::kTemplateMessages, 37, {first + "-" + last});
    return st::reported;
  }
  const int32_t step = from < to ? 1 : -1;
  const std::string prefix = first.substr(0, a);
  for (int32_t n = from; n != to;) {
    n += step;
    if (Status st = add_name(c, s, prefix + std::to_string(n), false); failed(st)) return st;
  }
  return 0;
}

Status element(const yolm::SemanticCall& c, TableCompileState& s) {
  const Token value = c.tokens()->current();
  const bool label_word = value.kind == TokenKind::word && !value.literal && upper(value.text, 8) == "_LABEL_";
  if (value.kind == TokenKind::word && !label_word) {
    std::string name = value.text;
    const std::string rest = yolm::take_dotted_rest(c.tokens());
    const int32_t kind = yolm::dictionary_kind(c.dictionary, name);
    if (rest.empty() && header_list(s) && is_variable(kind))
      return implicit_definition(c, s, "%(" + std::string(yolm::title_marker(kind)) + name + ")");
    if (!rest.empty()) return add_name(c, s, name + rest, true);
    if (Status st = add_name(c, s, name, false); failed(st)) return st;
    const Token* next = xttknx(c.tokens(), 1);
    return next && next->is_special("-") ? range(c, s, name) : 0;
  }
  if (!header_list(s)) {
    // A bad element fails the definition; nothing is made for it.
    if (value.kind == TokenKind::string) xpmlog(yolm::kTemplateMessages, 38, {s.list_word});
    else xpmlog(yolm::kTemplateMessages, 39, {value.text, s.list_word});
    return st::reported;
  }
  return implicit_definition(c, s, label_word ? "%(" + value.text + ")" : yolm::title_literal(value.text));
}

Status group(const yolm::SemanticCall& c, TableCompileState& s) {
  if (c.arg(1) == group_open) {
    s.current_group = yolm::text_handle(c.self, c.tokens()->current().text);
    return s.current_group ? 0 : st::out_of_memory;
  }
  const Token* next = xttknx(c.tokens(), 1);
  if (s.pending_stack && s.current_group) {
    TableNameList* pairs = list_of(c.self, kPairList);
    if (!s.pairs_started) free_list(c.self, *pairs);
    s.pairs_started = true;
    if (Status st = link_entry(c.self, *pairs, s.pending_stack, s.current_group, false); failed(st)) return st;
  }
  if (next && next->is_special("*")) s.pending_stack = s.current_group;
  s.current_group = nullptr;
  return 0;
}

Status table_actions(const yolm::SemanticCall& c) {
  auto* s = yolm::own_scratch<TableCompileState>(c.self);
  if (!s) return st::out_of_memory;
  if (c.action->kind == list_keyword) {
    // Each list statement starts afresh: no group, no stacking carried over.
    s->list_word = upper(c.tokens()->current().text, kMaxListWord);
    s->list_id = static_cast<int16_t>(wobseli(c.tokens()->current().text));
    s->current_group = nullptr;
    s->pending_stack = nullptr;
    s->pairs_started = false;
    return 0;
  }
  switch (c.arg(0)) {
    case list_start: s->started = 0; return 0;
    case list_element: return element(c, *s);
    case list_group: return group(c, *s);
    default: return 0;
  }
}

// The class word a list's one-word DEFINE implies, or empty.
std::string_view implied_class(int32_t kind) {
  if (kind == attr::column) return "column";
  if (kind == attr::header_text) return "header";
  if (kind == 595) return "footer";
  return {};
}

// The end of a nested DEFINE: a new child named in no list joins the list of
// its class word, unless NOLIST was given. "DEFINE name" of a listed name
// takes the class of its list.
Status nested_define(const yolm::SemanticCall& c) {
  yolm::CompileScratch* base = yolm::scratch_of(c.self);
  auto* s = yolm::own_scratch<TableCompileState>(c.self);
  if (!base || !s) return st::out_of_memory;
  if (base->child_name.empty()) {
    const std::string_view cls = implied_class(yolm::dictionary_kind(c.dictionary, base->child_class));
    if (!cls.empty()) {
      base->child_name = base->child_class;
      base->child_class = cls;
    }
  }
  const std::string name = base->child_name;
  const int32_t list_id = name.empty() ? 0 : wobseli(base->child_class);
  const bool unknown = !name.empty() && yolm::dictionary_kind(c.dictionary, name) == 0;
  const bool nolist = base->nolist;
  Status status = yolm::parent_semantics(c);
  if (failed(status) || !unknown || nolist || list_id == 0 || !list_of(c.self, list_id) || !yolm::may_act(c))
    return status;
  TableNameList* list = list_of(c.self, list_id);
  StringHandle handle = yolm::text_handle(c.self, name);
  status = handle ? link_entry(c.self, *list, handle, s->current_group, false) : st::out_of_memory;
  return failed(status) ? yolm::reject(c, status) : 0;
}

Status table_semantics(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  yolm::SemanticCall c;
  if (!yolm::semantic_call(self, context, count, items, &c)) return st::bad_item;
  if (c.action->kind == yolm::act::nested_define && c.arg(0) == 3 && c.control->state != parse_state::stop)
    return nested_define(c);
  return yolm::class_semantics(self, context, count, items, table_actions);
}

yolm::ClassGrammar yoltblg() {
  static const std::string text = yolm::class_grammar_text(kTableSettings, true);
  return yolm::class_grammar("yoltblg", text);
}

Status table_parse(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  return yolm::base_parse(self, count, items, yoltblg());
}

// The number N of an implicit definition's name "^def^ttl^N^", or 0.
int32_t implicit_number(std::string_view name) {
  constexpr std::string_view kPrefix = "^def^ttl^";
  if (name.size() < kPrefix.size() + 2 || name.substr(0, kPrefix.size()) != kPrefix || name.back() != '^') return 0;
  int32_t n = 0;
  for (char ch : name.substr(kPrefix.size(), name.size() - kPrefix.size() - 1)) {
    if (!std::isdigit(static_cast<unsigned char>(ch)) || n > INT32_MAX / 10 - 1) return 0;
    n = n * 10 + (ch - '0');
  }
  return n;
}

constexpr int16_t kNamedLists[5] = {attr::column, 1371, 597, attr::header_text, 595};

// 798: the base's declarations, then the names of the table's lists (an
// edited table), and the implicit counter after the stored definitions.
Status table_init_var(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = wobmth(self, context->parent, sel::init_var, count, items);
  if (failed(s) || count < 1 || !items[0].v.obj) return s;
  auto* state = yolm::own_scratch<TableCompileState>(self);
  if (!state) return st::out_of_memory;
  for (int16_t id : kNamedLists) {
    const TableNameList* list = list_of(self, id);
    const RawNameEntry* e = list->raw_last ? list->raw_last->next : nullptr;
    for (int32_t i = 0; e && i < list->raw_count; ++i, e = e->next) {
      const std::string name = yolm::handle_text(self, e->name);
      if (yolm::dictionary_kind(items[0].v.obj, name) == 0 &&
          failed(s = yolm::dictionary_add(items[0].v.obj, name, id, nullptr)))
        return s;
      if (id == attr::header_text || id == 595) state->implicit_counter = std::max(state->implicit_counter, implicit_number(name));
    }
  }
  return 0;
}

bool any_list(Object* self) {
  for (const TableNameList& list : table_data(self)->lists)
    if (list.raw_last) return true;
  return false;
}

// 1812: a table with a name in any list is no pure link.
Status table_is_link(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = wobmth(self, context->parent, sel::is_link, count, items);
  if (!failed(s) && any_list(self))
    for (int32_t i = 0; i < count; ++i) items[i].v.ptr = nullptr;
  return s;
}

// 2330: item 0 a name (type 66); item 1 gets the id of the first list that
// holds it (columns, rows, cells, headers, footers), or 0.
Status table_query(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 2 || items[0].type != ty::handle) return st::bad_item;
  const std::string wanted = upper(yolm::handle_text(self, static_cast<StringHandle>(items[0].v.ptr)), INT32_MAX);
  int32_t found = 0;
  for (int16_t id : kNamedLists) {
    const TableNameList* list = list_of(self, id);
    const RawNameEntry* e = list->raw_last ? list->raw_last->next : nullptr;
    for (int32_t i = 0; !found && e && i < list->raw_count; ++i, e = e->next)
      if (upper(yolm::handle_text(self, e->name), INT32_MAX) == wanted) found = id;
    if (found) break;
  }
  answer_i32(items[1], found);
  return 0;
}
}  // namespace

Status yoltbl2l_compile(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::parse, table_parse, Bind::instance},       {sel::semantics, table_semantics, Bind::instance},
      {sel::init_var, table_init_var, Bind::instance}, {sel::is_link, table_is_link, Bind::instance},
      {sel::query, table_query, Bind::instance},
  };
  bind_methods(request, kMethods);
  return 0;
}
