/*
 * Formats single values and sends them to a document as start, finish and empty events. The event
 * helpers differ only in their leading items and share one sender, which joins both item lists and
 * keeps the status of the latest send. A value is turned into text first and then goes through the
 * same sender as a data element, so a failed send silences everything after it.
 */
#include "destinations/markup/views/cube_events.h"

#include <algorithm>
#include <bit>
#include <span>
#include <vector>

#include "destinations/markup/tables/cell_raw.h"
#include "host/formats/format_values.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/include/tagset_vocabulary.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kDoubleType = 5;
constexpr int32_t kBest = 99;
constexpr int32_t kField = 32;
// Indexed by the negated kind byte: 0 is a blank, 1 the underscore, 2 the period, 3 to 28 the
// letters A to Z.
constexpr std::string_view kLetters = " _.ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The signed byte after a missing value's top 16 bits.
int32_t missing_kind(double x) { return static_cast<int8_t>(std::bit_cast<uint64_t>(x) >> 40); }

std::string without_leading_blanks(const char* field, int32_t length) {
  std::string_view v(field, static_cast<size_t>(length > 0 ? length : 0));
  const size_t first = v.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(v.substr(first));
}
}  // namespace

AttributeItem cube_byte_item(int16_t id, char value) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = static_cast<uint8_t>(value);
  return it;
}

std::string cube_format_value(const CubeFormat& format, double x) {
  if (markup_missing_letter(x)) {
    // A kind byte of -3 gives 3 and the text ".A"; -2 gives 2 and a plain ".", as does a kind
    // outside the table.
    const int32_t at = -missing_kind(x);
    const char letter = at >= 0 && at < size32(kLetters.size()) ? kLetters[static_cast<size_t>(at)] : '.';
    return letter == '.' ? std::string(".") : std::string(".") + letter;
  }
  char field[kField + 1] = {};
  FormatRequest r;
  // Wider formats are cut to 32, the length the formatter is told it may fill.
  r.width = std::min<int32_t>(format.width, kField);
  r.decimals = format.decimals;
  r.value = &x;
  r.out = field;
  r.out_length = kField;
  r.flags = fmtreq::fit;
  const Status s = format.format != 0 ? xffmt(format.format, &r) : zfmt(&r);
  if (failed(s)) return {};
  // Without a written length the capped width is used, which keeps the view inside the buffer.
  return without_leading_blanks(field, r.written > 0 ? r.written : r.width);
}

// Eight bytes make twelve Base64 characters, so the buffer has room to spare; a failed encoding
// gives an empty text.
std::string cube_raw_value(double x) {
  char text[16] = {};
  int32_t length = 0;
  if (yolv::yoleb64(x, text, sizeof text, &length) < 0) return {};
  return std::string(text, static_cast<size_t>(length));
}

Status CubeEvents::send_items(std::initializer_list<AttributeItem> head, std::initializer_list<AttributeItem> items) {
  if (failed(status_)) return status_;
  if (!document_) return status_ = st::bad_item;
  std::vector<AttributeItem> all(head);
  all.insert(all.end(), items);
  status_ = send(document_, sel::event_out, std::span(all));
  // A status that is not a failure is answered as 0, though status_ keeps it.
  return failed(status_) ? status_ : 0;
}

Status CubeEvents::start(int32_t event, std::initializer_list<AttributeItem> items) {
  return send_items({item_i32(0, event)}, items);
}

Status CubeEvents::finish(int32_t event) { return send_items({item_i32(0, event), item_i32(attr::finish, 1)}, {}); }

Status CubeEvents::empty(int32_t event, std::initializer_list<AttributeItem> items) {
  return send_items({item_i32(0, event), item_i32(attr::empty, 1), item_i32(attr::control_options, 1)}, items);
}

Status CubeEvents::value(const CubeFormat& format, double x) {
  const std::string text = cube_format_value(format, x);
  if (const char letter = markup_missing_letter(x)) {
    const char missing[1] = {letter};
    return value_element(text, {}, 0, 0, std::string_view(missing, 1), {});
  }
  // Decimals of 99 are sent as the name BEST with precision 0; width 7 with 2 decimals goes out
  // unnamed, as scale 7 and precision 2.
  const bool best = format.decimals == kBest;
  return value_element(text, best ? "BEST" : "", format.width, best ? 0 : format.decimals, {}, cube_raw_value(x));
}

Status CubeEvents::value_element(std::string_view text, std::string_view format_name, int32_t scale,
                                 int32_t precision, std::string_view missing, std::string_view raw) {
  if (failed(start(tev::data, {item_text(attr::scalar_value, text), item_text(attr::style, "Data"),
                           item_text(attr::format_name_text, format_name), item_i32(attr::format_width, scale),
                           item_i32(attr::decimals_code, precision), item_i32(attr::value_type, kDoubleType),
                           cube_byte_item(attr::text_align, 'R'), item_text(attr::missing_value_text, missing),
                           item_text(attr::raw_value, raw)})))
    return status_;
  return finish(tev::data);
}
