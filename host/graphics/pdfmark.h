// A PDF mark as a record: its kind, an optional subtype and a tree of
// key/value items. The printer document builds them; a device that writes PDF
// itself takes them whole (a text call of length -1 at kMarkPosition), any
// other device gets them as pass-through text. The layout is fixed (a recorder
// stores the record and its items field by field).
#pragma once
#include <cstddef>
#include <cstdint>

namespace markkind {
constexpr int32_t ann = 0, out = 1, article = 2, dest = 3, ps = 4, pages = 5, docinfo = 6, docview = 7, obj = 8,
                  bp = 9, ep = 10, sp = 11;
constexpr int32_t count = 12;
}  // namespace markkind

// Value kinds of an item.
namespace markvalue {
constexpr int32_t integer = 0;  // value.integer
constexpr int32_t real = 1;     // value.real
constexpr int32_t string = 2;   // value.text, extra.length
constexpr int32_t name = 3;     // value.text, extra.length
constexpr int32_t raw = 4;      // value.text written as it stands, extra.length
constexpr int32_t rect = 5;     // value.point x, y; extra.size width, height (body coordinates)
constexpr int32_t colour = 6;   // value.colour (a device colour)
constexpr int32_t list = 7;     // a nested list: value.items, extra.count
constexpr int32_t array_start = 8;  // "[": the items up to the array end are written without keys
constexpr int32_t array_end = 9;    // "]"
constexpr int32_t view = 10;    // value.point x, y (page coordinates); extra.zoom
}  // namespace markvalue

struct PdfmarkItem {
  const char* key = nullptr;  // without the slash
  int32_t key_length = 0;
  int32_t padding1 = 0;
  int32_t value_kind = 0;
  int32_t padding2 = 0;
  union Value {
    int32_t integer;
    double real;
    const char* text;
    int64_t colour;
    const PdfmarkItem* items;
    struct {
      int32_t x, y;
    } point;
  } value{};
  union Extra {
    int32_t length;
    int32_t count;
    struct {
      int32_t width, height;
    } size;
    double zoom;
  } extra{};
};
static_assert(sizeof(PdfmarkItem) == 40 && offsetof(PdfmarkItem, value_kind) == 16 && offsetof(PdfmarkItem, value) == 24 && offsetof(PdfmarkItem, extra) == 32);

struct PdfmarkSpec {
  int32_t kind = 0;  // markkind
  const char* subtype = nullptr;
  int32_t subtype_length = 0;  // 0: no subtype
  const PdfmarkItem* items = nullptr;
  int32_t item_count = 0;
};
static_assert(sizeof(PdfmarkSpec) == 40 && offsetof(PdfmarkSpec, subtype_length) == 16 &&
              offsetof(PdfmarkSpec, items) == 24);

// The name of a kind ("ANN", "OUT", ...), null outside the table.
const char* pdfmark_kind_name(int32_t kind);
