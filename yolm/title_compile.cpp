// TEMPLATE.TITLE (titles, headers and footers), compile side: `parse` (522)
// runs the title grammar; `semantics` (262) builds the TEXT, TEXT2 and TEXT3
// values (kind 13) and hands every other kind to the base.
//
// A stored text is one line: literal text with every "%" doubled, and variable
// references "%(name)" (DYNAMIC or undeclared), "%(&name)" (MVAR) or
// "%(*name)" (NMVAR); a format given with a reference stands in braces after
// the "%": "%{8.2}(&name)".
#include <string>

#include "host/classes/methods.h"
#include "yol/include/template_element.h"
#include "yolm/class_compile.h"
#include "yolm/quvyolm.h"

namespace {
constexpr std::string_view kTitleSettings = R"GRAMMAR(
# Title statements; several settings may share one statement. Kind 13:
# (0, n) TEXT, TEXT2 or TEXT3 starts; 1 a quoted piece; 3 a variable piece
# (with its format); 5 the text is complete. END=name (the last column a
# spanning line covers) shares its first word with the END of the definition:
# a statement that starts with END is read by `end_tail`, and END= after
# another setting by `later_setting`.
settings = setting { later_setting } ;
later_setting = setting | 'END' @4(1) '=' word_value ;
setting = ( 'TEXT' @13(0, 0) | 'TEXT2' @13(0, 1) | 'TEXT3' @13(0, 2) ) { text_piece } @13(5)
        | 'PARENT' @4(1) '=' parent_value
        | 'STYLE' @4(1) '=' style_value
        | 'FORMAT' @4(1) '=' format_value
        | 'JUST' @4(1) '=' just_value
        | 'VJUST' @4(1) '=' vjust_value
        | ( 'CONTENTS_LABEL' | 'ALT' | 'LONGDESC' | 'ABBR' | 'ACRONYM' ) @4(1) '=' text_value
        | ( 'SPACE' | 'WIDTH' ) @4(1) '=' integer_value
        | ( 'SPLIT' | 'EXPAND' ) @4(1) '=' character_value
        | 'START' @4(1) '=' word_value
        | ( 'CONTENTS' | 'TRUNCATE' | 'EXPAND_PAGE' | 'REPEAT' | 'SPILL_ADJ' | 'SPILL_MARGIN'
          | 'FIRST_PANEL' | 'LAST_PANEL' | 'HIGHLIGHT' | 'PREFORMATTED' | 'FORCE' | 'GENERIC'
          | 'OVERLINE' | 'UNDERLINE' | 'MAXIMIZE' | 'PRINT' | 'DEF_SPLIT' ) @4(1) boolean_option ;
text_piece = %string @13(1) | %name @13(3) ;
end_tail = @11 | @4(1) '=' word_value { later_setting } ;
character_value = %string @4(2, 3, 1) | undefine @4(2, 1, 99) | %name @4(2, 1) ;
)GRAMMAR";

enum : int16_t { text_start = 0, literal_piece = 1, variable_piece = 3, text_end = 5 };
constexpr int16_t kTexts[3] = {attr::text, attr::text2, attr::text3};

// The statement in progress: the text built so far, where the last
// reference starts, and which text it is.
struct TitleScratch : yolm::ClassScratch {
  std::string text;
  size_t mark = 0;
  int32_t which = 0;
};


// A format written after a variable: a number (8.2), or a word followed by
// its digits and dots (dollar10.2), all without blanks between.
std::string take_format(Tokenizer* t) {
  const Token* first = xttknx(t, 1);
  if (!first || !(first->kind == TokenKind::number || first->kind == TokenKind::word))
    return {};
  if (first->kind == TokenKind::word) {
    const Token* after = xttkpk(t, 1);
    if (!after || after->blank_before || !(after->is_special(".") || after->kind == TokenKind::number)) return {};
    if (first->text.find_first_of("0123456789") == std::string::npos && !after->is_special(".")) return {};
  }
  std::string format = first->text;
  xttknx(t, 0);
  for (const Token* next = xttknx(t, 1); next && !next->blank_before; next = xttknx(t, 1)) {
    if (!(next->is_special(".") || next->kind == TokenKind::number)) break;
    format += next->text;
    xttknx(t, 0);
  }
  return format;
}

Status variable(const yolm::SemanticCall& c, TitleScratch& s) {
  const std::string name = c.tokens()->current().text;
  const std::string_view marker = yolm::title_marker(yolm::dictionary_kind(c.dictionary, name));
  s.mark = s.text.size();
  const std::string format = take_format(c.tokens());
  s.text += '%';
  if (!format.empty()) s.text += "{" + format + "}";
  s.text += '(';
  s.text += marker;
  s.text += name + ")";
  return 0;
}

Status finish(const yolm::SemanticCall& c, TitleScratch& s) {
  AttributeItem items[2] = {item_of(static_cast<int16_t>(-kTexts[s.which]), ty::handle),
                            item_i32(attr::tmpl_kind, tkind::plain_text)};
  items[0].v.ptr = yolm::text_handle(c.self, s.text);
  if (!items[0].v.ptr && !s.text.empty()) return yolm::text_refused(c, s.text);
  const Status status = send(c.self, sel::set_attrs, std::span(items));
  if (!failed(status)) s.text.clear();
  return status;
}

Status title_actions(const yolm::SemanticCall& c) {
  auto* s = yolm::own_scratch<TitleScratch>(c.self);
  if (!s) return st::out_of_memory;
  switch (c.arg(0)) {
    case text_start:
      s->text.clear();
      s->which = c.arg(1) >= 0 && c.arg(1) <= 2 ? c.arg(1) : 0;
      return 0;
    case literal_piece: s->text += yolm::title_literal(c.tokens()->current().text); return 0;
    case variable_piece: return variable(c, *s);
    case text_end: return finish(c, *s);
    default: return 0;
  }
}

yolm::ClassGrammar yolttlg() {
  static const std::string text = yolm::class_grammar_text(kTitleSettings, false);
  return yolm::class_grammar("yolttlg", text);
}

Status title_parse(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  return yolm::base_parse(self, count, items, yolttlg());
}

Status title_semantics(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  return yolm::class_semantics(self, context, count, items, title_actions);
}
}  // namespace

Status yoltit2l_compile(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::parse, title_parse, Bind::instance},
      {sel::semantics, title_semantics, Bind::instance},
  };
  bind_methods(request, kMethods);
  return 0;
}
