// Base action kind 4: a keyword names the attribute (argument 1), then its value
// is assigned in one of the value forms (argument 2, form, variant). The value
// token is the tokenizer's current token: the action stands after it.
#include <cmath>
#include <string>

#include "host/classes/classes.h"
#include "host/core/keywords.h"
#include "hostcm/strings.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/include/template_element.h"
#include "yol/include/yol_services.h"
#include "yolm/compile.h"

namespace yolm {
namespace {
namespace st_warn {
// These three are logged as warnings. The caller then answers 0 with the attribute left unset, so
// a bad width or decimals does not stop the parse.
constexpr Status bad_decimals = st::make(0x001220A2u);
constexpr Status bad_width = st::make(0x0012223Au);
constexpr Status width_below_decimals = st::make(0x0012223Bu);
}  // namespace st_warn

constexpr int32_t kMaxNameLength = 32;

// Variants of the value forms.
constexpr int16_t kBindingSecondList = 0;  // form 1: the binding goes to the second list
constexpr int16_t kUndefine = 99;
constexpr int16_t kUndefineSecondList = 98;

// The numbers are argument 2 of the grammar's action. There is no 11, and a number without a case
// in assign() sets nothing and answers 0.
enum class Form : int16_t {
  variable = 1,
  number = 2,
  text = 3,
  format = 4,
  boolean = 5,
  word = 6,
  typed_text = 7,
  template_name = 8,
  string9 = 9,
  string10 = 10,
  constant = 12,
  name = 13,
};

// `value` refers to the tokenizer's current token, so a form that reads further tokens must copy
// its text first.
struct Assign {
  const SemanticCall& c;
  int16_t id;
  const Token& value;
};

bool is_variable_kind(int32_t kind) {
  return kind == varkind::dynamic || kind == varkind::mvar || kind == varkind::nmvar;
}

Status set(const Assign& a, AttributeItem item) { return send(a.c.self, sel::set_attrs, item); }

// A null handle is refused only when the text is not empty; an empty text is sent on with whatever
// handle it got. Kind 0 means that the kind item is left out of the call.
Status set_text(const Assign& a, std::string_view text, int32_t kind) {
  AttributeItem items[2] = {item_of(a.id, ty::handle), item_i32(attr::tmpl_kind, kind)};
  items[0].v.ptr = text_handle(a.c.self, text);
  if (!items[0].v.ptr && !text.empty()) return text_refused(a.c, text);
  return send(a.c.self, sel::set_attrs, std::span(items, kind ? 2 : 1));
}

// A binding {id, type 28, {variable kind, 66, name}}: in the first list, or
// through set_boolean in the second. An undefined binding has kind 0 and no name.
Status bind_variable(const Assign& a, int32_t kind, std::string_view name, bool second_list) {
  // The variable kind travels as the id of the nested item, and the name as its handle.
  AttributeItem nested = item_of(static_cast<int16_t>(kind), ty::handle);
  if (!name.empty() && !(nested.v.ptr = text_handle(a.c.self, name))) return st::out_of_memory;
  AttributeItem item = item_list(a.id, &nested, 1);
  return send(a.c.self, second_list ? sel::set_boolean : sel::set_attrs, item);
}

Status variable(const Assign& a, bool second_list) {
  const int32_t kind = dictionary_kind(a.c.dictionary, a.value.text);
  if (!is_variable_kind(kind)) {
    xpmlog(kTemplateMessages, 33, {a.value.text, "DYNAMIC/MVAR/NMVAR"});
    return st::reported;
  }
  return bind_variable(a, kind, a.value.text, second_list);
}

// A word that names a declared variable binds the attribute to it.
bool names_variable(const Assign& a) {
  // Only a word token can bind. A token of another kind with the same characters is taken as a
  // plain value, even if a variable of that name is declared.
  return a.value.kind == TokenKind::word && is_variable_kind(dictionary_kind(a.c.dictionary, a.value.text));
}

std::string attribute_label(int16_t id) {
  const char* keyword = keyword_name(id);
  return keyword ? std::string(keyword) : std::to_string(id);
}

// Attribute 272 is the width and 270 the decimals.
Status number(const Assign& a, int16_t variant) {
  // A token that is not a number counts as -1, which both range tests below refuse. Decimals may
  // be 0 to 32, and a width must be above 0.
  const double v = a.value.kind == TokenKind::number ? a.value.number : -1;
  if ((a.id == attr::decimals && (v < 0 || v > 32)) || (a.id == attr::col_width && v <= 0)) {
    wrmksub({attribute_label(a.id)});
    xprrlog(0, a.id == attr::decimals ? st_warn::bad_decimals : st_warn::bad_width);
    return 0;
  }
  // Variant 0 stores an integer and drops the fraction, so 2.7 becomes 2; any other variant keeps
  // the double.
  if (variant == 0) return set(a, item_i32(a.id, a.value.kind == TokenKind::number ? static_cast<int32_t>(v) : -1));
  return set(a, item_double(a.id, v));
}

Status text(const Assign& a, int16_t variant) {
  if (variant == 1) {
    // Variant 1 keeps just the first character, in upper case: "right" is stored as 'R'. An empty
    // text gives a blank.
    const char first = a.value.text.empty() ? ' ' : a.value.text[0];
    AttributeItem item = item_of(a.id, ty::byte);
    item.v.b = static_cast<int8_t>(first >= 'a' && first <= 'z' ? first - 'a' + 'A' : first);
    return set(a, item);
  }
  return set_text(a, a.value.text, tkind::plain_text);
}

// The rest of a format after its first token: "." and digits written on.
std::string take_format_rest(Tokenizer* t) {
  std::string rest;
  // Argument 1 looks ahead and 0 moves on, so the token that ends the loop stays unread. A blank
  // before a token also ends the format. If "comma8" is followed directly by "." and "2", the rest
  // is ".2".
  for (const Token* next = xttknx(t, 1); next && !next->blank_before; next = xttknx(t, 1)) {
    if (!(next->is_special(".") || next->kind == TokenKind::number)) break;
    rest += next->text;
    xttknx(t, 0);
  }
  return rest;
}

Status format(const Assign& a) {
  if (names_variable(a)) return variable(a, false);
  std::string spec = a.value.text;
  // A number that already holds its point, such as 8.2, is complete. Reading on could swallow a
  // number that belongs to what follows.
  if (a.value.kind == TokenKind::word || (a.value.kind == TokenKind::number && spec.find('.') == std::string::npos))
    spec += take_format_rest(a.c.tokens());
  char name[32];
  int32_t width = -1;
  int32_t decimals = 0;
  // Width starts at -1 so that a format without one passes the width tests below. Width 4 with 6
  // decimals is refused, and more than 32 decimals is reported first, whatever the width.
  yolv::yolsplf(nullptr, spec.data(), size32(spec.size()), name, nullptr, nullptr, &width, &decimals);
  Status warning = 0;
  if (decimals > 32) warning = st_warn::bad_decimals;
  else if (width >= 0 && width < decimals) warning = st_warn::width_below_decimals;
  else if (width == 0) warning = st_warn::bad_width;
  if (warning) {
    wrmksub({spec});
    xprrlog(0, warning);
    return 0;
  }
  return set_text(a, spec, 0);
}

bool on_word(std::string_view text) {
  for (const char* w : {"ON", "YES", "TRUE", "_ON_", "_YES_"})
    if (wzsteqn(w, static_cast<int32_t>(std::char_traits<char>::length(w)), text.data(),
                size32(text.size())) == 1)
      return true;
  // A word outside the list counts as off without any message, so a misspelt one acts like NO.
  return false;
}

// With `alone`, the keyword by itself switches the attribute on. If "=" comes next nothing is set
// yet, as a later call brings the value.
Status boolean(const Assign& a, bool alone) {
  int32_t on = 1;
  if (alone) {
    if (a.c.token->is_special("=")) return 0;  // the value follows
  } else if (a.value.kind == TokenKind::number) {
    // Any number but zero is on, so 2 and -1 both store 1.
    on = a.value.number != 0;
  } else {
    on = on_word(a.value.text);
  }
  return set(a, item_flag(a.id, on));
}

Status word(const Assign& a, int32_t kind) {
  if (names_variable(a)) return variable(a, false);
  return set_text(a, a.value.text, kind);
}

// `has_variant` matters for bindings: a missing variant binds in the first list, while an explicit
// 0 binds in the second.
Status assign(const Assign& a, Form form, bool has_variant, int16_t variant) {
  switch (form) {
    case Form::variable:
      if (!has_variant) return variable(a, false);
      if (variant == kBindingSecondList) return variable(a, true);
      if (variant == kUndefine || variant == kUndefineSecondList) return bind_variable(a, 0, {}, variant == kUndefineSecondList);
      return 0;
    case Form::number: return number(a, variant);
    case Form::text: return text(a, variant);
    case Form::format: return format(a);
    case Form::boolean: return boolean(a, has_variant && variant == 1);
    case Form::word: return word(a, 0);
    case Form::typed_text: return set_text(a, a.value.text, 1);
    case Form::template_name: {
      std::string name = a.value.text;  // the value token is no longer current once the rest is read
      name += take_dotted_rest(a.c.tokens());
      return set_text(a, name, tkind::names_template);
    }
    case Form::string9:
    case Form::string10: return set_text(a, a.value.text, 0);
    // The stored number is the grammar's variant; the token's text is not used.
    case Form::constant: return set(a, item_i32(a.id, variant));
    case Form::name: {
      std::string n = a.value.text;
      while (!n.empty() && n.back() == ' ') n.pop_back();
      // Trailing blanks are left out of the length, so 32 characters and two blanks pass. A name
      // of blanks alone is refused.
      if (n.empty() || n.size() > kMaxNameLength) {
        xpmlog(kTemplateMessages, 528, {a.value.text});
        return st::reported;
      }
      return word(a, 0);
    }
  }
  return 0;
}
}  // namespace

// Runs in two steps that share scratch->option_id. In the tree grammar, TYPE = FUNCTION first
// reaches @4(1), which stores the id of TYPE, then @4(2, 6), which assigns FUNCTION through
// Form::word. The id is not cleared afterwards, so the keyword step must come before each new
// attribute's value.
Status attribute_action(const SemanticCall& c) {
  CompileScratch* scratch = scratch_of(c.self);
  if (!scratch) return st::out_of_memory;
  const Token& current = c.tokens()->current();
  if (c.arg(0) == 1) {
    scratch->option_id = wobseli(current.text);
    if (scratch->option_id != 0) return 0;
    host_log_error("The template keyword " + current.text + " names no attribute.");
    return st::reported;
  }
  // Without a positive id from the keyword step the value is passed over silently.
  if (scratch->option_id <= 0) return 0;
  const Assign a{c, static_cast<int16_t>(scratch->option_id), current};
  return assign(a, static_cast<Form>(c.arg(1)), c.has_arg(2), c.arg(2));
}

}  // namespace yolm
