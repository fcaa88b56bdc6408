// One user format built from the rows of a format control data set and
// written as its catalog entry (the rules are in host/services/format_procedure.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One observation of a control data set: texts as stored (blank-padded to
// their variable's length, empty when the variable is missing), numbers with
// missing values already turned into 0.
struct ControlRow {
  std::string fmtname, start, end, label, prefix, fill, type, sexcl, eexcl, hlo, decsep, dig3sep, datatype, language;
  double min = 0, max = 0, deflt = 0, length = 0, fuzz = 0, mult = 0, noedit = 0;
};

class FormatBuilder {
 public:
  // Begins a format with its first row (whose range it does not add yet).
  // False, with the reason, when the row names no valid format.
  bool begin(const ControlRow& row, std::string* reason);
  // True when the row belongs to the format begun (same name and type).
  bool same_format(const ControlRow& row) const;
  // Adds the row's range or OTHER label. False, with the reason, for a row
  // that cannot be read; a row read with a doubt leaves a warning.
  bool add(const ControlRow& row, std::string* reason, std::string* warning);
  // Writes the catalog entry WORK.FORMATS.<entry>, replacing any earlier one.
  // False, with the reason, when it could not be written.
  bool write(std::string* reason) const;

  // The name as the log shows it: "$" before a character format's name, and
  // whether it is an informat.
  std::string shown_name() const { return (type_code_ == 11 || type_code_ == 30 ? "$" : "") + entry_; }
  bool informat() const { return type_code_ == 20 || type_code_ == 30; }

 private:
  struct Range {
    uint8_t kind;
    uint8_t flags;
    std::vector<uint8_t> values;
    std::vector<std::vector<uint8_t>> labels;
  };

  bool numeric() const { return type_code_ == 1 || type_code_ == 3 || type_code_ == 20; }
  bool range_of(const ControlRow& row, const std::string& letters, Range* range, std::string* reason) const;
  bool label_of(const ControlRow& row, const std::string& letters, std::vector<uint8_t>* label,
                std::string* reason) const;
  std::vector<uint8_t> header() const;
  static std::vector<uint8_t> range_record(const Range& range);

  std::string key_;    // the name and type the rows of this format share
  std::string entry_;  // the catalog entry name
  std::string entry_type_;
  int16_t type_code_ = 0;
  int16_t min_ = 0, max_ = 0, default_ = 0, length_ = 0;
  double fuzz_ = 0;
  uint8_t options_ = 0;
  bool multilabel_ = false;
  std::vector<Range> ranges_;
  std::vector<uint8_t> other_;
};
