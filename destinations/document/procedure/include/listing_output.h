// One listing the procedure makes itself (public: a benchmark fills one
// without a store): an output manager of its own with a
// page started, a data object with its columns, and the output it is added
// as. Whatever happens between, the listing ends in one place: the data
// object is terminated, the output ended and the manager deleted, so a
// listing that failed half-way leaves nothing open for the next statement.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "host/core/status.h"

namespace docproc {

// A scalar the listing carries (its value a text or a number).
struct ListingScalar {
  std::string name;
  std::string text;
  bool is_number = false;
  int32_t number = 0;
};

class ListingOutput {
 public:
  ListingOutput() = default;
  ~ListingOutput();
  ListingOutput(const ListingOutput&) = delete;
  ListingOutput& operator=(const ListingOutput&) = delete;

  // The manager, its page and the data object named `name` with the label of
  // message `label_message`.
  Status begin(std::string_view name, int32_t label_message);
  // Column definitions, before `open`: the observation number; a text read
  // from a fixed buffer of `width` bytes; an int32 or a double at an address.
  Status counter_column();
  Status text_column(std::string_view name, int32_t width, char* buffer);
  Status int_column(std::string_view name, int32_t* value);
  Status double_column(std::string_view name, double* value);
  // A date-time value (seconds since 1960), shown as one.
  Status datetime_column(std::string_view name, double* value);
  // Initialises the data object and adds the output with its template.
  Status open(std::string_view template_name, const std::vector<ListingScalar>& scalars);
  // One row from the columns' buffers.
  Status row();
  // Ends the listing now; a footnote of message `footnote` (0: none) goes
  // with the end of the output. Later calls do nothing.
  Status end(int32_t footnote = 0);
  // A note written through a manager of its own (no data object).
  static Status note(std::string_view text);

 private:
  Status column(std::vector<AttributeItem> items);
  Object* manager_ = nullptr;
  Object* data_ = nullptr;
  Object* output_ = nullptr;
  bool initialised_ = false;
};

// A text cut and blank-padded to a fixed column buffer.
void fill_fixed(char* buffer, int32_t width, std::string_view text);
// The text of message `number` of the procedure's message table.
std::string listing_text(int32_t number);

}  // namespace docproc
