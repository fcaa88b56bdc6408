// TEMPLATE.STYLE, writing side: after the base section, the style section
// (layout in yol/include/style_element.h): the replacement flag, the from name, and
// the style's own attribute records, static ones first.
#include "yolm/style_writer.h"

#include "host/expressions.h"
#include "host/itemstore.h"
#include "yol/include/style_element.h"
#include "yol/include/yol_services.h"
#include "yolm/writer_support.h"

namespace {
using yolm::PersistTarget;
using yolm::written;

constexpr int16_t kCounts = 628;
constexpr int16_t kRecords = 622;
constexpr int32_t kLongestList = 1 << 20;

StyleData* style_of(Object* self) { return static_cast<StyleData*>(obj_data(self, self->cls)); }

// The records the style holds as its own: while a replacement element's list
// stands in for them, they are kept aside.
StyleAttribute* own_static(const StyleData* d) { return d->saved_own ? d->saved_own : d->static_list; }

int32_t length_of(const StyleAttribute* r) {
  int32_t n = 0;
  for (; r && n < kLongestList; r = r->next) ++n;
  return n;
}

int32_t function_values(const StyleAttribute* r) {
  int32_t n = 0;
  for (int32_t i = 0; r && i < kLongestList; r = r->next, ++i)
    n += r->type == stytype::function && r->value.function.sub_kind != stysub::reference;
  return n;
}

struct Writer {
  const PersistTarget& t;
  Status s = 0;

  int16_t index(StringHandle h, int32_t mark) {
    int16_t i = -1;
    if (s == 0 && failed(yolv::yolsstr(t.table, h, &i, mark))) s = st::stream_not_written;
    return i;
  }
  template <class... A>
  void put(const char* format, A... values) {
    if (s == 0) s = written(xyswrit(t.member, format, values...));
  }
};

// The stored image of a compiled expression, with its texts in the string
// table: made from a copy, so that the style's own tree stays as it is.
void write_expression(Writer& w, const ExprNode* tree, Pool* pool) {
  ExprNode* copy = nullptr;
  ExprPieces pieces{};
  if (w.s == 0 && (!tree || failed(xowrcpyt(pool, tree, &copy)) || failed(yolv::yolswi(copy, w.t.table, 1)) ||
                   failed(xowtput(copy, pool, &pieces))))
    w.s = st::stream_not_written;
  w.put("ii", pieces.total, pieces.count);
  for (const ExprPiece* p = pieces.first; p && w.s == 0; p = p->next) w.put("*b", p->length, p->bytes());
  expr_pieces_free(pool, &pieces);
  xowrfret(copy);
}

void write_value(Writer& w, const StyleAttribute* r, Pool* pool) {
  const StyleValue& v = r->value;
  switch (r->type) {
    case stytype::function: {
      const StyleFunction& f = v.function;
      const int16_t value = w.index(f.value, 0);
      const int16_t ref = f.ref_id ? static_cast<int16_t>(-f.ref_id) : w.index(f.ref_name, 1);
      w.put("ssss", int{value}, int{ref}, 0, f.sub_kind);
      if (f.sub_kind == stysub::expression) write_expression(w, f.expression, pool);
      break;
    }
    case stytype::colour:
      w.put("ss", int{w.index(v.colour.name, 0)}, int{v.colour.kind});
      if (v.colour.kind == kColourGiven || v.colour.kind == kColourUnknown)
        w.put("sss", int{v.colour.red}, int{v.colour.green}, int{v.colour.blue});
      break;
    case stytype::font: {
      const int16_t face = w.index(v.font.face, 0);
      const int16_t second = w.index(v.font.second, 0);
      w.put("ssdssss", int{face}, int{second}, v.font.size, v.font.unit, v.font.weight, v.font.style, v.font.width);
      break;
    }
    case stytype::dimension: w.put("dss", v.dimension.value, int{w.index(v.dimension.number, 0)}, v.dimension.unit); break;
    case stytype::text: w.put("sc", int{w.index(v.text.text, v.text.flag)}, int{v.text.flag}); break;
    case stytype::on_off:
    case stytype::justify: w.put("s", v.number); break;
    case stytype::weight: w.put("s", v.font.weight); break;
    case stytype::style: w.put("s", v.font.style); break;
    case stytype::width: w.put("s", v.font.width); break;
    case stytype::formatted: w.put("s", int{w.index(v.format, 0)}); break;
    default: break;
  }
}

void write_records(Writer& w, const StyleAttribute* r, Pool* pool) {
  for (int32_t i = 0; r && w.s == 0 && i < kLongestList; r = r->next, ++i) {
    const bool by_name = r->id == 0;
    w.put("sc", by_name ? -r->type : r->type, int{r->local});
    w.put("s", by_name ? int{w.index(r->name, 1)} : r->id);
    write_value(w, r, pool);
  }
}

Status write_style(Object* self, const PersistTarget& target) {
  const StyleData* d = style_of(self);
  Writer w{target};
  w.put("i", d->replacement);
  if (d->from_name) w.put("ss", int{tag::from_name}, int{w.index(d->from_name, 1)});
  const StyleAttribute* own = own_static(d);
  const int32_t statics = length_of(own), dynamics = length_of(d->dynamic_list);
  if (statics + dynamics > 0) {
    w.put("siiis", int{kCounts}, statics, dynamics, function_values(own), int{kRecords});
    write_records(w, own, self->pool);
    write_records(w, d->dynamic_list, self->pool);
  }
  return w.s;
}

// 183: the base section, then the style's.
Status persist_yourself(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return yolm::persist_level(self, context, count, items, write_style);
}
}  // namespace

Status yoltyl2l(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::persist_yourself, persist_yourself, Bind::instance},
  };
  bind_methods(request, kMethods);
  return 0;
}
