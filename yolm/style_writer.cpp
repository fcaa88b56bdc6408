// TEMPLATE.STYLE, writing side: after the base section, the style section
// (layout in yol/include/style_element.h): the replacement flag, the from name, and
// the style's own attribute records, static ones first.
#include "yolm/style_writer.h"

#include "host/parsing/expressions.h"
#include "host/stores/itemstore.h"
#include "hostcm/member_sink.h"
#include "yol/include/style_element.h"
#include "yol/include/yol_services.h"
#include "yolm/writer_support.h"

namespace {
using yolm::PersistTarget;

// Writes a style's own section as a run of numbers whose texts are replaced by indexes into the
// target's string table. write_style sends the replacement flag, the from name if there is one,
// and then the counts and records of both lists. Each record passes through write_records for its
// head and write_value for its body. All of them share one Writer, whose status turns every later
// write into a no-op after the first failure, so the steps need no checks of their own.
constexpr int16_t kCounts = 628;
constexpr int16_t kRecords = 622;
// Bounds each walk to 1,048,576 records, so a list that loops back on itself still ends.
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

// Counts function values other than plain references; write_style stores the result as the third
// count.
int32_t function_values(const StyleAttribute* r) {
  int32_t n = 0;
  for (int32_t i = 0; r && i < kLongestList; r = r->next, ++i)
    n += r->type == stytype::function && r->value.function.sub_kind != stysub::reference;
  return n;
}

// The section's records; the first failure (of a write or of a string's
// index) stops every later write.
struct Writer {
  const PersistTarget& t;
  // Must stay below t: members are initialised in the order of their declaration, and this one
  // reads t.
  MemberWriter out{t.member};
  Status s = 0;

  int16_t index(StringHandle h, int32_t mark) {
    // Stays -1 when an earlier step has failed; that value is not written, because the writes are
    // then skipped too.
    int16_t i = -1;
    if (s == 0 && failed(yolv::yolsstr(t.table, h, &i, mark))) s = st::stream_not_written;
    return i;
  }
  void i16(int32_t value) {
    if (s == 0) s = out.i16(static_cast<int16_t>(value));
  }
  void i32(int32_t value) {
    if (s == 0) s = out.i32(value);
  }
  void f64(double value) {
    if (s == 0) s = out.f64(value);
  }
  void byte(int32_t value) {
    if (s == 0) s = out.byte(static_cast<uint8_t>(value));
  }
  void counted(const void* data, int32_t count) {
    if (s == 0) s = out.counted(data, count);
  }
};

// The stored image of a compiled expression, with its texts in the string
// table: made from a copy, so that the style's own tree stays as it is.
void write_expression(Writer& w, const ExprNode* tree, Pool* pool) {
  // Both start out empty, so the two release calls at the end can run on every path.
  ExprNode* copy = nullptr;
  ExprPieces pieces{};
  // The steps depend on each other: copy the tree, move the copy's texts to the string table, then
  // cut it into pieces. A null tree counts as a failed write.
  if (w.s == 0 && (!tree || failed(xowrcpyt(pool, tree, &copy)) || failed(yolv::yolswi(copy, w.t.table, 1)) ||
                   failed(xowtput(copy, pool, &pieces))))
    w.s = st::stream_not_written;
  // Both sizes go out ahead of the pieces they describe.
  w.i32(pieces.total);
  w.i32(pieces.count);
  for (const ExprPiece* p = pieces.first; p && w.s == 0; p = p->next) w.counted(p->bytes(), p->length);
  expr_pieces_free(pool, &pieces);
  xowrfret(copy);
}

void write_value(Writer& w, const StyleAttribute* r, Pool* pool) {
  const StyleValue& v = r->value;
  switch (r->type) {
    case stytype::function: {
      const StyleFunction& f = v.function;
      const int16_t value = w.index(f.value, 0);
      // The sign tells the two forms apart: keyword id 12 is stored as -12, a named attribute as
      // its string index.
      const int16_t ref = f.ref_id ? static_cast<int16_t>(-f.ref_id) : w.index(f.ref_name, 1);
      w.i16(value);
      w.i16(ref);
      w.i16(0);
      w.i16(f.sub_kind);
      if (f.sub_kind == stysub::expression) write_expression(w, f.expression, pool);
      break;
    }
    case stytype::colour:
      w.i16(w.index(v.colour.name, 0));
      w.i16(v.colour.kind);
      // Only these two kinds carry the three colour numbers, so a reader must look at the kind to
      // know the record's length. Device colours end after it.
      if (v.colour.kind == kColourGiven || v.colour.kind == kColourUnknown) {
        w.i16(v.colour.red);
        w.i16(v.colour.green);
        w.i16(v.colour.blue);
      }
      break;
    case stytype::font: {
      const int16_t face = w.index(v.font.face, 0);
      const int16_t second = w.index(v.font.second, 0);
      w.i16(face);
      w.i16(second);
      w.f64(v.font.size);
      for (int32_t value : {v.font.unit, v.font.weight, v.font.style, v.font.width}) w.i16(value);
      break;
    }
    case stytype::dimension: {
      const int16_t number = w.index(v.dimension.number, 0);
      w.f64(v.dimension.value);
      w.i16(number);
      w.i16(v.dimension.unit);
      break;
    }
    case stytype::text:
      // The flag serves twice: as the mark for the string table and as a byte of the record.
      w.i16(w.index(v.text.text, v.text.flag));
      w.byte(v.text.flag);
      break;
    case stytype::on_off:
    case stytype::justify: w.i16(v.number); break;
    case stytype::weight: w.i16(v.font.weight); break;
    case stytype::style: w.i16(v.font.style); break;
    case stytype::width: w.i16(v.font.width); break;
    case stytype::formatted: w.i16(w.index(v.format, 0)); break;
    // Types not listed, such as the one an undefined setting gets, have a head and no body.
    default: break;
  }
}

void write_records(Writer& w, const StyleAttribute* r, Pool* pool) {
  for (int32_t i = 0; r && w.s == 0 && i < kLongestList; r = r->next, ++i) {
    // An attribute without an id is stored by name: type 3 is written as -3, and the name's string
    // index takes the place of the id.
    const bool by_name = r->id == 0;
    w.i16(by_name ? -r->type : r->type);
    w.byte(r->local);
    w.i16(by_name ? int{w.index(r->name, 1)} : r->id);
    write_value(w, r, pool);
  }
}

Status write_style(Object* self, ClassRecord*, const PersistTarget& target) {
  const StyleData* d = style_of(self);
  Writer w{target};
  w.i32(d->replacement);
  if (d->from_name) {
    // Looked up before the tag is written, so a failed lookup leaves no tag without its name.
    const int16_t from = w.index(d->from_name, 1);
    w.i16(tag::from_name);
    w.i16(from);
  }
  const StyleAttribute* own = own_static(d);
  const int32_t statics = length_of(own), dynamics = length_of(d->dynamic_list);
  // A style without records gets neither the counts nor the records tag.
  if (statics + dynamics > 0) {
    w.i16(kCounts);
    // Five static and two dynamic records give 5, 2 and the number of function values among the
    // five.
    for (int32_t count : {statics, dynamics, function_values(own)}) w.i32(count);
    w.i16(kRecords);
    // Static before dynamic, in the order of the counts, since nothing in the stream separates the
    // two lists.
    write_records(w, own, self->pool);
    write_records(w, d->dynamic_list, self->pool);
  }
  return w.s;
}

// 183: the base section, then the style's.
Status persist_yourself(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // Hands write_style over as the step for this class's own section.
  return yolm::persist_level(self, context, count, items, write_style);
}
}  // namespace

Status yoltyl2l(ClassRequest* request) {
  // Static, so the table outlives this call.
  static constexpr Method kMethods[] = {
      {sel::persist_yourself, persist_yourself, Bind::instance},
  };
  bind_methods(request, kMethods);
  Status s = yoltyl2l_compile(request);
  // The source part is set up only when the compile part succeeded.
  return failed(s) ? s : yoltyl2l_source(request);
}
