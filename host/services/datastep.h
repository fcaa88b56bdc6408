// The data step's side of the objects it drives: an object of the output
// system made by its class name, and requests sent to it one at a time, each
// with its items as the data step gives them (numbers as doubles, texts as
// counted texts). Rows come from a data set or a CSV file and go to the object
// as row and cell requests, one row at a time.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/classes/classes.h"
#include "host/core/status.h"

// One item of a request: an attribute id with a number or a text.
struct DataStepArg {
  int16_t id = 0;
  bool is_text = false;
  double number = 0;
  std::string text;
};

class DataStepObject {
 public:
  DataStepObject() = default;
  DataStepObject(const DataStepObject&) = delete;
  DataStepObject& operator=(const DataStepObject&) = delete;
  ~DataStepObject();

  // Makes the object of a class by its package and name.
  Status make(std::string_view package, std::string_view name);
  bool made() const { return object_ != nullptr; }
  // One request with its items.
  Status call(int32_t selector, const std::vector<DataStepArg>& args);
  // Deletes the object (what it holds open ends with it).
  Status end();

 private:
  Object* object_ = nullptr;
};

namespace dsrows {
constexpr Status no_data = st::make(0x8001F8D0u);    // the data set does not exist or cannot be read
constexpr Status no_file = st::make(0x8001F8D1u);    // the file cannot be opened
constexpr Status bad_record = st::make(0x8001F8D2u); // a CSV record that breaks the rules
}  // namespace dsrows

// Where rows go: each row as its cells' texts; `numeric` tells which columns
// hold numbers (right-justified, their headings too). A head row carries the
// labels.
struct RowReceiver {
  virtual ~RowReceiver() = default;
  virtual Status row(const std::vector<std::string>& cells, const std::vector<bool>& numeric, bool head) = 0;
};

// Sends the observations of a data set, each value formatted with its
// variable's format (numbers without one in BEST12.), blanks trimmed; with
// `header` first a head row of the variables' labels (their names when they
// have none). On failure `error` says what went wrong.
Status datastep_dataset_rows(std::string_view library, std::string_view member, bool header, RowReceiver& to,
                             std::string* error);

// Sends the records of a CSV file (RFC 4180: quoted fields, doubled quotes,
// line ends inside quotes; CR LF or LF between records), checked to be UTF-8;
// with `header` the first record is sent as the head row. A record that breaks
// the rules stops the reading: the rows before it have been sent, `error`
// names its line.
Status datastep_csv_rows(const std::string& path, bool header, RowReceiver& to, std::string* error);
