/*
 * Produces a listing table from values the caller keeps in its own variables, using two host
 * objects: a data object that takes the columns and rows, and a manager that puts it into an
 * output. begin() makes both objects, the column calls describe the table, open() starts the
 * output, row() adds one row and end() closes and releases everything. A column is given the
 * address of a caller's variable, so the caller fills its variables before each row(), which
 * passes no values itself. The destructor also runs end(), so a listing abandoned after an error
 * still releases its objects.
 */
#include "destinations/document/procedure/include/listing_output.h"

#include <algorithm>
#include <cstring>

#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "yol/include/data_records.h"
#include "yol/include/yol_services.h"

namespace docproc {
namespace {
constexpr int32_t kMessageTable = 580;
constexpr int32_t kMostMessage = 256;
constexpr int32_t kDateTimeWidth = 20;

// Empty text gives an item with a null handle, and yoltxt is not called; the item itself is still
// sent.
AttributeItem handle(int16_t id, std::string_view text) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = text.empty() ? nullptr : yolv::yoltxt(text.data(), int32_t(text.size()));
  return it;
}

// A creation that reports success but yields no object becomes bad_item. If the page message
// fails, the manager stays in *manager and the caller must still delete it.
Status new_manager(Object** manager) {
  Status st = host_new_inst("YOL", "Manager", manager, nullptr);
  if (failed(st)) return st;
  return *manager ? send(*manager, sel::page) : st::bad_item;
}
}  // namespace

// Blanks go in first, so short text is padded and long text is cut: "ABC" in width 5 gives "ABC"
// and two blanks. No terminating null is written, and the buffer must hold width bytes.
void fill_fixed(char* buffer, int32_t width, std::string_view text) {
  std::memset(buffer, ' ', size_t(width));
  std::memcpy(buffer, text.data(), std::min(text.size(), size_t(width)));
}

// A message that can't be fetched, or has no length, comes back as an empty string, which handle()
// turns into a null handle.
std::string listing_text(int32_t number) {
  char text[kMostMessage];
  int32_t length = 0;
  if (failed(xpmstr(kMessageTable, number, text, kMostMessage, &length)) || length <= 0) return {};
  return std::string(text, size_t(length));
}

ListingOutput::~ListingOutput() { end(); }

Status ListingOutput::begin(std::string_view name, int32_t label_message) {
  Status st = new_manager(&manager_);
  if (failed(st)) return st;
  if (failed(st = host_new_inst("yol", "data", &data_, nullptr))) return st;
  const std::string label = listing_text(label_message);
  return send(data_, sel::set_attrs, handle(attr::name, name), handle(attr::label, label));
}

Status ListingOutput::column(std::vector<AttributeItem> items) {
  return send(data_, sel::new_col, std::span<AttributeItem>(items));
}

Status ListingOutput::counter_column() {
  return column({handle(attr::name, "Obs"), item_i32(attr::value_type, coltype::i32), item_i32(attr::counter, 1)});
}

// The width is sent negated, so a 12-byte buffer goes as -12.
Status ListingOutput::text_column(std::string_view name, int32_t width, char* buffer) {
  return column({handle(attr::name, name), item_i32(attr::value_type, coltype::text), item_i32(attr::length, -width),
                 item_ptr(attr::source, buffer)});
}

Status ListingOutput::int_column(std::string_view name, int32_t* value) {
  return column({handle(attr::name, name), item_i32(attr::value_type, coltype::i32), item_ptr(attr::source, value)});
}

Status ListingOutput::double_column(std::string_view name, double* value) {
  return column({handle(attr::name, name), item_i32(attr::value_type, coltype::number), item_ptr(attr::source, value)});
}

Status ListingOutput::datetime_column(std::string_view name, double* value) {
  return column({handle(attr::name, name), item_i32(attr::value_type, coltype::number), item_ptr(attr::source, value),
                 handle(attr::format_name, "DATETIME"), item_i32(attr::col_width, kDateTimeWidth)});
}

Status ListingOutput::open(std::string_view template_name, const std::vector<ListingScalar>& scalars) {
  Status st = send(data_, sel::init);
  if (failed(st)) return st;
  // Set only once init has succeeded, because end() sends term on the strength of it.
  initialised_ = true;
  // The out item must stay first: the output object is read back from items[0] after the call.
  std::vector<AttributeItem> items = {item_obj_out(attr::positional), item_obj(attr::positional, data_),
                                      handle(attr::template_name, template_name)};
  // Each scalar adds a name item directly followed by its value item, so two scalars make seven
  // items in all.
  for (const ListingScalar& s : scalars) {
    items.push_back(handle(attr::scalar_name, s.name));
    items.push_back(s.is_number ? item_i32(attr::scalar_value, s.number) : handle(attr::scalar_value, s.text));
  }
  st = send(manager_, sel::add_output, std::span<AttributeItem>(items));
  if (!failed(st)) output_ = items[0].type == ty::object ? items[0].v.obj : nullptr;
  return st;
}

Status ListingOutput::row() { return send(data_, sel::put); }

// Teardown carries on past a failure, and the first failing status is the one returned.
Status ListingOutput::end(int32_t footnote) {
  Status st = 0;
  if (data_ && initialised_) st = send(data_, sel::term, item_i32(attr::delete_on_term, 0));
  if (output_) {
    const std::string text = footnote ? listing_text(footnote) : std::string();
    const Status ended = text.empty() ? send(manager_, sel::end_output, item_obj(attr::positional, output_))
                                      : send(manager_, sel::end_output, item_obj(attr::positional, output_),
                                             handle(attr::second_notes, text));
    if (!failed(st)) st = ended;
  }
  if (data_) host_delete(data_);
  if (manager_) host_delete(manager_);
  // With the pointers cleared, a second end(), such as the destructor's, finds nothing to do.
  data_ = output_ = manager_ = nullptr;
  initialised_ = false;
  return st;
}

// Works through a manager of its own, so it needs no begin() and leaves an open listing alone.
Status ListingOutput::note(std::string_view text) {
  Object* manager = nullptr;
  Status st = new_manager(&manager);
  if (!failed(st)) st = send(manager, sel::note, handle(attr::text, text));
  if (manager) host_delete(manager);
  return st;
}

}  // namespace docproc
