// TEMPLATE.COLUMN, compile side: `parse` (522) runs the column grammar;
// `semantics` (262) carries out COMPUTE AS (kind 13), CHOOSE_FORMAT (14) and
// the HEADER value (15), and hands every other kind to the base.
#include <cctype>
#include <string>

#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "yol/include/template_column.h"
#include "yolm/class_compile.h"
#include "yolm/quvyolm.h"
#include "yolm/writer_support.h"

namespace {
// In a setting, @4(1) takes the keyword before the value's action runs. boolean_option and
// kind_option act before their optional "=", so a bare PRINT already has a value and PRINT=OFF
// acts a second time. kind_option accepts no variable name, unlike boolean_option. COMPUTE AS
// cannot share a statement with other settings. The shared rules named here are what
// used_value_rules copies in.
constexpr std::string_view kColumnSettings = R"GRAMMAR(
# Column statements. Kinds: 13(2) COMPUTE AS, the expression follows;
# 14 a CHOOSE_FORMAT word; 15 a HEADER value.
settings = 'COMPUTE' 'AS' @13(2) | setting { setting } ;
setting = ( 'PRINT_HEADERS' | 'PRINT' | 'ID' | 'FLOW' | 'DROP' | 'OPTIONAL' | 'JUSTIFY' | 'OVERLINE'
          | 'UNDERLINE' | 'PREFORMATTED' | 'MERGE' | 'PRE_MERGE' | 'BLANK_DUPS' | 'BLANK_INTERNAL_DUPS'
          | 'DATA_FORMAT_OVERRIDE' | 'TEXT_GRAPHIC' | 'MAXIMIZE' | 'CONTENTS' ) @4(1) boolean_option
        | ( 'GENERIC' | 'FIXED' ) @4(1) kind_option
        | ( 'GLUE' | 'FORMAT_NDEC' | 'FORMAT_WIDTH' | 'WIDTH' | 'WIDTH_MAX' | 'SPACE' | 'PRE_SPACE'
          | 'VARLEN' ) @4(1) '=' integer_value
        | 'FUZZ' @4(1) '=' fuzz_value
        | ( 'LABEL' | 'ALT' | 'LONGDESC' | 'ABBR' | 'ACRONYM' | 'CONTENTS_LABEL' ) @4(1) '=' text_value
        | ( 'SEPARATOR' | 'TEXT_SPLIT' ) @4(1) '=' character_value
        | ( 'DATANAME' | 'VARNAME' ) @4(1) '=' word_value
        | 'CHOOSE_FORMAT' @4(1) '=' choose_value
        | 'HEADER' @4(1) '=' header_value
        | 'PARENT' @4(1) '=' parent_value
        | 'STYLE' @4(1) '=' style_value
        | 'FORMAT' @4(1) '=' format_value
        | 'JUST' @4(1) '=' just_value
        | 'VJUST' @4(1) '=' vjust_value ;
kind_option = @4(2, 5, 1) [ '=' kind_value ] ;
kind_value = ( %integer | on_word | off_word ) @4(2, 5) | undefine @4(2, 1, 98) ;
fuzz_value = %number @4(2, 2, 1) | '.' @4(2, 2, 1) | undefine @4(2, 1, 99) | %name @4(2, 1) ;
character_value = %string @4(2, 3, 1) | undefine @4(2, 1, 99) | %name @4(2, 1) ;
choose_value = ( 'MAX_ABS' | 'MAX' | 'MIN_MAX' | 'COMPROMISE' ) @14 | undefine @4(2, 1, 99) | %name @4(2, 1) ;
header_value = %string @15 | undefine @4(2, 1, 99) | %name @15 ;
)GRAMMAR";

// Serves as the dictionary name, the child's name and the column's header name alike, so a column
// has one implicit header at a time.
constexpr std::string_view kImplicitHeader = "^def^ttl^";
// These must equal the action numbers in kColumnSettings and stay at 13 or above, or
// class_semantics would pass them to the parent.
enum : int16_t { compute = 13, choose_format = 14, header_value = 15 };

// Accepts any mix of case, so "_label_" matches. The cast keeps std::toupper within its valid
// range for characters above 127.
bool is_label_word(std::string_view text) {
  constexpr std::string_view kLabel = "_LABEL_";
  if (text.size() != kLabel.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != kLabel[i]) return false;
  return true;
}

// COMPUTE AS: the rest of the statement is the column's expression; a later
// COMPUTE replaces it.
Status compute_action(const yolm::SemanticCall& c) {
  ColumnData* d = column_data(c.self);
  ExprNode* tree = nullptr;
  Status s = xowrprsf(c.self->pool, c.tokens(), &tree);
  if (failed(s)) {
    // A syntax error is logged here with the statement's name and becomes `reported`; other
    // failures go up with their own status.
    if (status_is(s, exprst::syntax)) {
      xpmlog(yolm::kTemplateMessages, 165, {"COMPUTE"});
      return st::reported;
    }
    return s;
  }
  // Until the column takes the tree over at the end, this function owns it, so each failure from
  // here on must free it.
  if (failed(s = yolm::resolve_names(c.self, tree, c.dictionary, "COMPUTE"))) {
    xowrfret(tree);
    return s;
  }
  // The flag is set by the TREE$ action, so that statement has to come before COMPUTE to show this
  // tree.
  if (yolm::scratch_of(c.self)->trace_trees) xowrtrep(tree);
  AttributeItem item = item_ptr(static_cast<int16_t>(-attr::expression), tree);
  if (failed(s = send(c.self, sel::set_attrs, item))) {
    xowrfret(tree);
    return s;
  }
  // The old tree goes only after set_attrs has accepted the new one; when that call fails,
  // d->expression still points to the old tree.
  xowrfret(d->expression);
  d->expression = tree;
  return 0;
}

// Sends the word as text, just as it was typed; the grammar has already limited it to the four
// choices.
Status choose_format_action(const yolm::SemanticCall& c) {
  AttributeItem item = item_of(attr::best_strategy, ty::handle);
  item.v.ptr = yolm::text_handle(c.self, c.tokens()->current().text);
  if (!item.v.ptr) return st::out_of_memory;
  return send(c.self, sel::set_attrs, item);
}

// The column's header text (1811, derived: the column section writes it) and
// header definition name (267): one of them, or neither.
Status set_header(const yolm::SemanticCall& c, std::string_view text, std::string_view name) {
  // The order of the items matters, because a shorter request is made by cutting the tail: the
  // header name, then the text, then the kind that goes with the text.
  AttributeItem items[3] = {item_of(attr::header_text, ty::handle), item_of(static_cast<int16_t>(-tag::text), ty::handle),
                            item_i32(attr::tmpl_kind, tkind::plain_text)};
  if (!name.empty() && !(items[0].v.ptr = yolm::text_handle(c.self, name))) return st::out_of_memory;
  if (name.empty()) items[0].id = static_cast<int16_t>(-attr::header_text);  // not written, not listed
  if (!text.empty() && !(items[1].v.ptr = yolm::text_handle(c.self, text))) return st::out_of_memory;
  const bool had_text = yolm::own_attribute(template_data(c.self), tag::text) != nullptr;
  // A text sends all three items. With only a name, two go if the column already has a text, so
  // that the empty text item takes its place, and one if it has none. For example, HEADER='Total'
  // sends three, and a following HEADER=hdr, with hdr undeclared, sends two.
  const int32_t n = !text.empty() ? 3 : had_text ? 2 : 1;
  return send(c.self, sel::set_attrs, std::span(items, static_cast<size_t>(n)));
}

// The one implicit header of the column: a later HEADER= replaces it.
Status implicit_header(const yolm::SemanticCall& c, std::string_view text, bool parent) {
  // Stays null when the dictionary has no such header yet, and then there is nothing to remove.
  Object* old = nullptr;
  yolm::own_dictionary_kind(c.dictionary, kImplicitHeader, &old);
  if (old) {
    // The dictionary lets go of it before it goes.
    if (Status s = yolm::dictionary_add(c.dictionary, kImplicitHeader, attr::header_text, nullptr); failed(s)) return s;
    host_delete(old);
  }
  Object* made = nullptr;
  const yolm::ImplicitTitle title{"header", kImplicitHeader, attr::header_text, text, parent};
  Status s = yolm::make_implicit_title(c, title, &made);
  // Passing the name with an empty text also displaces a text that an earlier HEADER= left on the
  // column.
  return failed(s) ? s : set_header(c, {}, kImplicitHeader);
}

// A blank means a DYNAMIC variable, which is declared but has no marker, while 0 means that the
// name is not a variable at all. header_action depends on this difference.
char variable_marker(int32_t kind) {
  if (kind == yolm::varkind::mvar) return '&';
  if (kind == yolm::varkind::nmvar) return '#';
  if (kind == yolm::varkind::dynamic) return ' ';
  return 0;
}

// The order of the tests decides the meaning: a quoted string is the text itself, then come
// _LABEL_, a dotted name as the parent of an implicit header, a declared variable, and last the
// plain name of a header definition.
Status header_action(const yolm::SemanticCall& c) {
  const Token& value = c.tokens()->current();
  if (value.kind == TokenKind::string) return set_header(c, value.text, {});
  // Copied because `value` refers to the tokenizer's current token, and take_dotted_rest below
  // works on that same tokenizer.
  const std::string name = value.text;
  if (is_label_word(name) && !value.literal) return implicit_header(c, "%(" + name + ")", false);
  if (const std::string rest = yolm::take_dotted_rest(c.tokens()); !rest.empty())
    return implicit_header(c, name + rest, true);
  const char marker = variable_marker(yolm::dictionary_kind(c.dictionary, name));
  if (!marker) return set_header(c, {}, name);
  // An MVAR named hdr gives "%(&hdr)" and a DYNAMIC one gives "%(hdr)".
  std::string text = "%(";
  if (marker != ' ') text += marker;
  return implicit_header(c, text + name + ")", false);
}

// Reached through class_semantics, so kinds below 13 and statements already in error do not get
// here.
Status column_actions(const yolm::SemanticCall& c) {
  switch (c.action->kind) {
    case compute: return compute_action(c);
    case choose_format: return choose_format_action(c);
    case header_value: return header_action(c);
    default: return 0;
  }
}

yolm::ClassGrammar yolcolg() {
  // Built on the first call and then kept; later calls only look the grammar up by name.
  static const std::string text = yolm::class_grammar_text(kColumnSettings, true);
  return yolm::class_grammar("yolcolg", text);
}

Status column_parse(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  // If the grammar did not load, base_parse sets the parse to stop and still returns 0, so the
  // status alone does not show it.
  return yolm::base_parse(self, count, items, yolcolg());
}

Status column_semantics(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  // Passes on this method's own context, from which the parent class is found for the shared
  // kinds.
  return yolm::class_semantics(self, context, count, items, column_actions);
}
}  // namespace

Status yolcol2l_compile(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::parse, column_parse, Bind::instance},
      {sel::semantics, column_semantics, Bind::instance},
  };
  bind_methods(request, kMethods);
  return 0;
}
