// LAYOUT START, LAYOUT END and REGION: the request waits until the end of its
// statement, when it is broadcast to every open destination.
#include <cctype>
#include <string>

#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "statement/actions.h"
#include "statement/server_link.h"

namespace {
constexpr int32_t kTooManyNumbers = 587;

// The index is code - 1, so the order must follow codes 1 to 3; the size, whole-number and flag
// tables below work the same way from bases 21, 61 and 81.
constexpr int32_t kLayoutMethod[] = {sel::layout_start, sel::layout_end, sel::region};
constexpr int16_t kLayoutSizeTag[] = {attr::width,   attr::height,      attr::column_gutter, attr::row_gutter,
                                      attr::column_widths, attr::row_heights, attr::layout_x,      attr::layout_y};
constexpr int16_t kLayoutIntTag[] = {attr::layout_columns, attr::layout_rows, attr::column,
                                     attr::layout_row, attr::column_span, attr::row_span};
constexpr int16_t kLayoutFlagTag[] = {attr::chain, attr::continue_region, attr::entire_page};

// The unit of a word after a number, on its first two or three letters.
int32_t unit_of(std::string_view word) {
  std::string u;
  for (char ch : word.substr(0, 3)) u += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (u == "%" || u == "PCT") return layout_unit::percent;
  if (u == "SPX") return layout_unit::spx;
  const std::string two = u.substr(0, 2);
  if (u.size() == 2) {
    if (two == "PT") return layout_unit::pt;
    if (two == "IN") return layout_unit::in;
    if (two == "CM") return layout_unit::cm;
    if (two == "PX") return layout_unit::px;
    if (two == "MM") return layout_unit::mm;
  }
  return layout_unit::other;
}

Status start_request(const ActionCall& c, int16_t code) {
  StatementData* d = c.d;
  Status s = 0;
  // The waiting request shares the item array with the new one, so it is broadcast before count
  // drops to 0 and its items are overwritten. With no server it is dropped and the status stays 0.
  if (d->pending) {
    if (Object* server = c.server()) s = server_link().broadcast(server, d->pending, d->count, d->items);
  }
  d->count = 0;
  d->number_counter = -1;
  d->pending = kLayoutMethod[code - 1];
  return s;
}

Status size_option(const ActionCall& c, int16_t code) {
  StatementData* d = c.d;
  // number_counter is the index of the last number used, -1 when there is none, so the test looks
  // at the slot about to be taken.
  if (d->number_counter + 1 >= kLayoutNumbers) {
    xpmlog(580, kTooManyNumbers, {});
    return stmtst::too_many_numbers;
  }
  LayoutNumber& n = d->numbers[++d->number_counter];
  // The item is built from the slot's address. A unit word that comes later writes into this same
  // slot, so the slot must stay in place until the request is sent.
  n = LayoutNumber{c.token ? c.token->number : 0, layout_unit::spx, 0, nullptr};
  return block_add(d, item_ref(kLayoutSizeTag[code - 21], &n)) ? 0 : block_full(c);
}
}  // namespace

Status layout_action(const ActionCall& c) {
  StatementData* d = c.d;
  const int16_t code = c.value(2);
  // The quotient picks the family and each case checks its exact range before indexing a table.
  // Code 63 gives 3, then index 63 - 61 = 2, which is attr::column.
  switch (code / 20) {
    case 0: return code >= 1 && code <= 3 ? start_request(c, code) : 0;
    case 1: return code >= 21 && code <= 28 ? size_option(c, code) : 0;
    case 2:
      // A unit belongs to the number read last; before the first number there is nothing to
      // change.
      if (d->number_counter >= 0) d->numbers[d->number_counter].unit = unit_of(c.text());
      return 0;
    case 3:
      if (code < 61 || code > 66) return 0;
      // A number that does not fit has already failed the statement inside token_int32, so it adds
      // no item and returns 0; a full block goes on to block_full.
      if (int32_t n = 0; !token_int32(c, &n) || block_add_i32(d, kLayoutIntTag[code - 61], n)) return 0;
      return block_full(c);
    case 4:
      if (code < 81 || code > 83) return 0;
      return block_add_i32(d, kLayoutFlagTag[code - 81], 1) ? 0 : block_full(c);
    default: return 0;
  }
}
