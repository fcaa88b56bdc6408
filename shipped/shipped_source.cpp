// Reading the data file of the shipped items: one item a line, words
// separated by blanks, a double-quoted word may hold blanks, and a line
// whose first word starts with "#" is a comment (a later "#" is part of a
// value, as in colours).
#include "shipped/shipped_source.h"

#include <set>

namespace shipped {
namespace {

// A quote opens a quoted word only at the start of a word: a"b is one word with the quote in it.
// The closing quote ends the word even without a blank, so "a b"c gives two words, and "" gives an
// empty one. There is no escape for a quote inside quotes.
bool split_words(std::string_view line, std::vector<std::string>* words, std::string* reason) {
  size_t i = 0;
  while (i < line.size()) {
    // Counting the carriage return as a blank keeps it out of the last word when lines end in CR
    // LF.
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) {
        *reason = "a quoted value is not closed";
        return false;
      }
      words->emplace_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    words->emplace_back(line.substr(i, end - i));
    i = end;
  }
  return true;
}

// "NAME" or "NAME from OTHER" after the leading word.
bool name_and_from(const std::vector<std::string>& w, std::string* name, std::string* from, std::string* reason) {
  // Two words are a bare name, four with "from" in third place add the other name; three words, as
  // in "style A from", are refused.
  if (w.size() == 2 || (w.size() == 4 && w[2] == "from")) {
    *name = w[1];
    *from = w.size() == 4 ? w[3] : std::string();
    return true;
  }
  *reason = "\"" + w[0] + "\" takes a name and optionally \"from\" and another name";
  return false;
}

// Keeps no separate state for what is open: the last item, and the last element in it, take the
// lines that follow.
class Reader {
 public:
  explicit Reader(std::vector<Item>* items) : items_(items) {}

  // Expects at least one word, which read_source ensures by skipping blank lines. A word that is
  // none of the five falls through to attribute(), so a misspelt one below an element may be
  // stored as an attribute and is refused only when the item is built.
  bool line(int number, const std::vector<std::string>& w, std::string* reason) {
    const std::string& word = w[0];
    if (word == "table" || word == "style") return item(number, w, reason);
    if (word == "column" || word == "generic") return column(w, reason);
    if (word == "element") return element(number, w, reason);
    return attribute(number, w, reason);
  }

 private:
  Item* current(Item::Kind kind) {
    // Only the last item counts, so a new table ends the style before it. The pointer holds until
    // the next item is pushed, which may move the vector.
    return !items_->empty() && items_->back().kind == kind ? &items_->back() : nullptr;
  }

  bool item(int number, const std::vector<std::string>& w, std::string* reason) {
    Item it;
    it.kind = w[0] == "table" ? Item::Kind::table : Item::Kind::style;
    it.line = number;
    if (!name_and_from(w, &it.name, &it.parent, reason)) return false;
    if (it.kind == Item::Kind::table && !it.parent.empty()) {
      *reason = "a table derives from no other item here";
      return false;
    }
    // Tables and styles share one set of names, compared without regard to case: "style Base"
    // followed by "table BASE" is refused.
    if (!names_.insert(upper(it.name)).second) {
      *reason = "\"" + it.name + "\" is given twice";
      return false;
    }
    items_->push_back(std::move(it));
    return true;
  }

  bool column(const std::vector<std::string>& w, std::string* reason) {
    Item* table = current(Item::Kind::table);
    if (!table || w.size() != 2) {
      *reason = table ? "\"" + w[0] + "\" takes one column name" : "a column belongs under a table";
      return false;
    }
    // Plain and generic columns share their names within a table, and the comparison is exact,
    // unlike that of items and elements.
    for (const Column& c : table->columns)
      if (c.name == w[1]) {
        *reason = "the column \"" + w[1] + "\" is given twice";
        return false;
      }
    table->columns.push_back({w[1], w[0] == "generic"});
    return true;
  }

  bool element(int number, const std::vector<std::string>& w, std::string* reason) {
    Item* style = current(Item::Kind::style);
    if (!style) {
      *reason = "an element belongs under a style";
      return false;
    }
    Element e;
    e.line = number;
    if (!name_and_from(w, &e.name, &e.from, reason)) return false;
    // Case is ignored, and only this style is searched, so other styles may use the same element
    // name.
    for (const Element& other : style->elements)
      if (upper(other.name) == upper(e.name)) {
        *reason = "the element \"" + e.name + "\" is given twice";
        return false;
      }
    style->elements.push_back(std::move(e));
    return true;
  }

  bool attribute(int number, const std::vector<std::string>& w, std::string* reason) {
    Item* style = current(Item::Kind::style);
    if (!style || style->elements.empty()) {
      *reason = "\"" + w[0] + "\" is no item word, and attributes belong under a style's element";
      return false;
    }
    if (w.size() != 2) {
      *reason = "\"" + w[0] + "\" takes one value (quote a value with blanks)";
      return false;
    }
    // The line number is kept so that the builder can still point to the source line when it
    // refuses the word or the value.
    style->elements.back().attributes.push_back({w[0], w[1], number});
    return true;
  }

  static std::string upper(std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  }

  std::vector<Item>* items_;
  std::set<std::string> names_;
};

}  // namespace

// Items are appended as they are read, so after a failure those from earlier lines are still in
// *items.
bool read_source(std::string_view text, std::vector<Item>* items, std::string* error) {
  Reader reader(items);
  int number = 0;
  size_t start = 0;
  // With <= the text after the last newline is read too, even when empty. For "a\n" the second
  // pass sees an empty line at 2 and sets start to 3, which ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    const size_t first = line.find_first_not_of(" \t\r");
    // Comments are dropped before the words are split, so an unclosed quote in one does no harm;
    // the line is already counted.
    if (first == std::string_view::npos || line[first] == '#') continue;
    std::vector<std::string> words;
    std::string reason;
    if (!split_words(line, &words, &reason)) {
      *error = std::to_string(number) + ": " + reason;
      return false;
    }
    if (!reader.line(number, words, &reason)) {
      *error = std::to_string(number) + ": " + reason;
      return false;
    }
  }
  return true;
}

}  // namespace shipped
