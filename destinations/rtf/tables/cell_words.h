// A cell's paragraph words (alignment, spacing, font, size, colour, indents).
// The cells of a table repeat a few kinds of words, row after row, so a cell
// shares the words of its kind instead of holding a copy: passing them on
// from the row's remembered kinds to the cell, into the row's record and
// back costs no copy of the bytes.
#pragma once
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

class RtfCellWords {
 public:
  RtfCellWords() = default;
  // Implicit: words are made from their bytes wherever a cell is filled in.
  RtfCellWords(std::string words) : words_(std::make_shared<const std::string>(std::move(words))) {}
  RtfCellWords(const char* words) : RtfCellWords(std::string(words)) {}

  std::string_view view() const { return words_ ? std::string_view(*words_) : std::string_view(); }
  size_t size() const { return view().size(); }
  // The same words, not only equal ones.
  bool shares(const RtfCellWords& other) const { return words_ == other.words_; }

  friend bool operator==(const RtfCellWords& a, const RtfCellWords& b) { return a.shares(b) || a.view() == b.view(); }
  friend std::ostream& operator<<(std::ostream& out, const RtfCellWords& w) { return out << w.view(); }

 private:
  std::shared_ptr<const std::string> words_;
};
