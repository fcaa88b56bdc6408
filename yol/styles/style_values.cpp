// TEMPLATE.STYLE: value-dependent attributes. For one output value (a table
// cell's, say) `format_val` evaluates the style's dynamic attributes (texts
// resolved per value, compiled expressions, values of the output object and
// values mapped through a format) and stores each result as an ordinary
// attribute of the style.
//
// The results change the style, so `format_val` works only on a style of the
// caller's own (a `duplicate`, or one it made): a style restored from a store
// is shared by everyone the restore cache hands it to and is never changed.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/formats/format_names.h"
#include "host/formats/format_values.h"
#include "host/core/log.h"
#include "host/parsing/macros.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "host/parsing/tokens.h"
#include "hostcm/strings.h"
#include "yol/include/control_blocks.h"
#include "yol/strings/format_specs.h"
#include "yol/core/keyed_values.h"
#include "yol/formats/name_resolution.h"
#include "yol/strings/quote_me.h"
#include "yol/include/string_services.h"
#include "yol/styles/style_internal.h"
#include "yol/core/tracing.h"

namespace {
constexpr char kValueSymbol[] = "_VAL_";
constexpr int32_t kSymbolMode = 71;
constexpr Status kSharedStyle = st::make(0x80122004u);  // invalid request
constexpr uint32_t kPlainFormatting = 0x400;              // session option: no fitting of formatted values
// A value longer than this is not evaluated: texts of the expression engine
// and of the format service are at most this long.
constexpr size_t kLongestValue = 32767;

// The value being formatted: a text, or a number.
struct Value {
  bool numeric = false;
  double number = 0;
  std::string text;
  int32_t length() const { return numeric ? kExprNumeric : size32(text.size()); }
  const void* row() const { return numeric ? static_cast<const void*>(&number) : text.data(); }
};

// What the default name resolver receives.
struct ResolveRecord {
  Object* style;
  Object* manager;
  int32_t length;
};

// The items of a call with more than one item.
struct Callers {
  const AttributeItem* sources = nullptr;
  ExprResolver resolver = nullptr;
  void* resolver_arg = nullptr;
  const void* row = nullptr;
};

bool take_value(const AttributeItem& it, Value* v) {
  switch (it.type) {
    case ty::byte: v->text.assign(1, static_cast<char>(it.v.b)); return true;
    case ty::i16: v->numeric = true, v->number = it.v.i16; return true;
    case ty::i32: v->numeric = true, v->number = it.v.i32; return true;
    case ty::i64: v->numeric = true, v->number = static_cast<double>(it.v.i64); return true;
    case ty::dbl: v->numeric = true, v->number = it.v.d; return true;
    case ty::text: v->text.assign(it.text_view()); return true;
    case ty::handle: v->text = style_text(static_cast<StringHandle>(it.v.ptr)); return true;
    default: return false;
  }
}

Status resolve_name(ExprNode* node, void* arg) {
  auto* r = static_cast<ResolveRecord*>(arg);
  return resolve_tree(r->style, node, r->manager, nullptr, "EVAL", r->length);
}

std::string number_text(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

// Parses a produced text into the outcome record; a text not understood marks it invalid.
void parse_into(Object* manager, StyleAttribute* o, const std::string& text) {
  o->invalid = static_cast<uint8_t>(style_parse_text(manager, o, text.data(), size32(text.size())));
}

// Evaluates a compiled expression on a copy: the record's tree stays as compiled.
Status evaluate(Object* style, Object* manager, const ExprNode* tree, const Value& v, const void* row,
                const Callers& c, StyleAttribute* o) {
  if (!tree) {
    o->invalid = 1;
    return 0;
  }
  ExprNode* copy = nullptr;
  Status s = xowrcpyt(template_pool(style), tree, &copy);
  ResolveRecord record{style, manager, v.length()};
  if (!failed(s))
    s = xowrcusr(copy, c.resolver ? c.resolver : resolve_name, c.resolver ? c.resolver_arg : &record);
  ExprResult result{};
  if (!failed(s)) s = xowrtran(copy);
  if (!failed(s)) s = xoweval(copy, row, &result);
  // A long text result lives in the copy's memory: it is taken before the copy goes.
  std::string text;
  if (!failed(s))
    text = result.type == exprres::number
               ? number_text(result.number)
               : std::string(result.text ? result.text : "", static_cast<size_t>(result.length));
  xowrfret(copy);
  if (failed(s)) {
    o->invalid = 1;
    return s;
  }
  parse_into(manager, o, text);
  return 0;
}

// RESOLVE: the argument text with "&_VAL_" (and other macro variables)
// substituted; the value is set as a variable, never run as code.
Status resolve_text(Object* style, Object* manager, StyleAttribute* u, const Value& v, const Callers& c,
                    StyleAttribute* o) {
  if (v.numeric) {
    o->invalid = 1;
    return 0;
  }
  xjsympc(xtanch(), kValueSymbol, static_cast<int32_t>(sizeof kValueSymbol - 1), v.text.data(),
          size32(v.text.size()), kSymbolMode);
  StyleFunction& f = u->value.function;
  const std::string argument = style_text(f.value);
  if (!f.expression) {
    std::string quoted(argument.size() * 2 + 2, ' ');
    std::memcpy(quoted.data(), argument.data(), argument.size());
    const int32_t n = quote_me(quoted.data(), size32(argument.size()), quote_kind::single, 0,
                               size32(quoted.size()));
    if (n < 0) {
      o->invalid = 1;
      return st::bad_item;
    }
    const std::string text = "RESOLVE(" + quoted.substr(0, static_cast<size_t>(n)) + ")";
    Status s = xowrpars(template_pool(style), text.data(), size32(text.size()), &f.expression);
    if (failed(s)) {
      f.expression = nullptr;
      o->invalid = 1;
      return s;
    }
  }
  return evaluate(style, manager, f.expression, v, argument.data(), c, o);
}

// A value looked up in the caller's data sources, as text.
bool source_text(const AttributeItem& found, std::string* text) {
  char buffer[64];
  switch (found.type) {
    case ty::byte: text->assign(1, static_cast<char>(found.v.b)); return true;
    case ty::i16: std::snprintf(buffer, sizeof buffer, "%d", found.v.i16); break;
    case ty::i32: std::snprintf(buffer, sizeof buffer, "%d", found.v.i32); break;
    case ty::i64: std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(found.v.i64)); break;
    case ty::dbl: std::snprintf(buffer, sizeof buffer, "%g", found.v.d); break;
    case ty::text: text->assign(found.text_view()); return true;
    case ty::handle: *text = style_text(static_cast<StringHandle>(found.v.ptr)); return true;
    default: return false;
  }
  *text = buffer;
  return true;
}

void dynamic_value(Object* manager, const StyleAttribute* u, const Callers& c, StyleAttribute* o) {
  const AttributeItem* list = c.sources;
  const int32_t n = list && list->p.ptr ? list->v.counted.len : 0;
  auto* const* sources = n > 0 ? static_cast<Object* const*>(list->p.ptr) : nullptr;
  for (int32_t i = 0; i < n; ++i) {
    if (!sources[i]) continue;
    AttributeItem found = yolscvl(sources[i], u->value.function.value, true);
    if (found.type == 0) continue;
    std::string text;
    if (!source_text(found, &text)) break;
    return parse_into(manager, o, text);
  }
  o->invalid = 1;
}

Status formatted_value(Object* style, Object* manager, const StyleAttribute* u, const Value& v, StyleAttribute* o) {
  const std::string spec = style_text(u->value.format);
  if (spec.empty()) {
    o->invalid = 1;
    return 0;
  }
  TaskContext* context = host_current_context();
  char name[kFormatNameLength];
  int16_t info[fmtinfo::kCount + 1] = {};
  int64_t handle = -1;
  int32_t width = -1, decimals = 0;
  Status s = yolsplf(context, spec.data(), size32(spec.size()), name, info, &handle, &width, &decimals);
  if (failed(s)) {
    o->invalid = 1;
    return s;
  }
  if ((name[0] == '$') != !v.numeric) {
    xpmlog(kStyleMessages, 60, {spec});
    o->invalid = 1;
    return s;
  }
  const int32_t field = std::clamp<int32_t>(std::max<int32_t>(width, info[1 + fmtinfo::kDefaultWidth]), 1,
                                            static_cast<int32_t>(kLongestValue));
  std::string out(static_cast<size_t>(field), ' ');
  FormatRequest request;
  request.width = field;
  request.value = v.numeric ? static_cast<const void*>(&v.number) : v.text.data();
  request.value_length = v.numeric ? 8 : size32(v.text.size());
  request.out = out.data();
  request.out_length = field;
  request.context = context;
  const StyleData* d = style_data(style);
  const bool plain = d && d->base.yol.options && (*d->base.yol.options & kPlainFormatting);
  request.flags = plain ? 0 : fmtreq::fit;
  s = xffmt(handle, &request);
  if (failed(s)) {
    xprrlog(0, s);
    o->invalid = 1;
    return s;
  }
  out.resize(static_cast<size_t>(std::clamp(request.written, 0, field)));
  if (wzstrip(out.data(), size32(out.size())) == 0) {
    o->invalid = 1;
    return s;
  }
  parse_into(manager, o, out);
  return s;
}

// True for the records whose evaluation compiles, resolves or formats: the
// call answers the status of the last such step.
bool runs_a_step(const StyleAttribute* u) {
  if (u->type == stytype::formatted) return true;
  const int32_t k = u->value.function.sub_kind;
  return k == stysub::resolve || k == stysub::expression;
}

// The outcome for one dynamic record; the status of the step that ran, if any.
Status produce(Object* style, Object* manager, StyleAttribute* u, const Value& v, const Callers& c,
               StyleAttribute* o) {
  if (u->type == stytype::formatted) return formatted_value(style, manager, u, v, o);
  switch (u->value.function.sub_kind) {
    case stysub::resolve: return resolve_text(style, manager, u, v, c, o);
    case stysub::expression: return evaluate(style, manager, u->value.function.expression, v, c.row ? c.row : v.row(),
                                             c, o);
    case stysub::dynamic: dynamic_value(manager, u, c, o); return 0;
    default: o->invalid = 1; return 0;
  }
}
}  // namespace

Status style_format_val(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  StyleData* d = style_data(self);
  Value v;
  Status status = 0;
  if (d && d->restored) {
    wrmksub({"", "format_val (the style is shared: duplicate it first)"});
    status = kSharedStyle;
  } else if (d && count >= 1 && take_value(items[0], &v) && v.text.size() <= kLongestValue) {
    Callers c;
    if (count >= 5) {
      c.sources = &items[1];
      c.resolver = reinterpret_cast<ExprResolver>(items[2].v.ptr);
      c.resolver_arg = items[3].v.ptr;
      c.row = items[4].v.ptr;
    }
    Object* manager = style_string_manager(self);
    for (StyleAttribute* u = d->dynamic_list; u; u = u->next) {
      StyleAttribute o{};
      o.id = u->id;
      o.name = u->name;
      const Status s = produce(self, manager, u, v, c, &o);
      if (runs_a_step(u)) status = s;
      style_store(self, &o);
    }
  }
  trace.exit();
  return status;
}
