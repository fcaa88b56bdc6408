#include "graphengine/data_stream.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "graphengine/xml_file.h"

namespace graph_engine {

int32_t find_variable(const std::vector<Variable>& variables, std::string_view name) {
  for (size_t i = 0; i < variables.size(); ++i)
    if (variables[i].name.size() == name.size() && strncasecmp(variables[i].name.data(), name.data(), name.size()) == 0)
      return static_cast<int32_t>(i);
  return -1;
}

namespace {
bool blank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Trims the trailing blanks in place, keeping the text's room for the next value.
// Below the space, XML text holds only the blanks (tab, line feed, return).
// The views pad numbers with spaces to 32 places: eight spaces at a time go first.
void trim_end(std::string* s) {
  constexpr uint64_t kSpaces = 0x2020202020202020ull;
  size_t b = s->size();
  for (uint64_t word; b >= sizeof word && (std::memcpy(&word, s->data() + b - sizeof word, sizeof word), word == kSpaces);)
    b -= sizeof word;
  while (b > 0 && static_cast<unsigned char>((*s)[b - 1]) <= ' ') --b;
  s->resize(b);
}

// The text as a number, all of it. Plain decimal texts (all the views
// write) take the quick conversion; a text it stops on (a sign, hexadecimal)
// gets strtod's reading, so the forms accepted stay strtod's.
bool to_number(const std::string& text, double* out) {
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, *out);
  if (error == std::errc() && end == last) return true;
  char* stop = nullptr;
  *out = std::strtod(text.c_str(), &stop);
  return stop && *stop == '\0';
}

struct DataReader {
  std::vector<Variable>* variables;
  const DataStream::RowFn* on_row;
  EngineLog* log;
  const std::string* path;
  bool report;
  XML_Parser parser = nullptr;
  XmlFile* file = nullptr;
  int depth_in_data = 0;  // >0 inside StatGraphData (the first one only)
  bool done = false;
  bool in_value = false;
  bool faulted = false;
  Row row;
  size_t column = 0;

  void fault(std::string_view element, const std::string& what) {
    if (report && !faulted) log->fault(*path, element, XML_GetCurrentLineNumber(parser), what);
    faulted = true;
  }

  void start(std::string_view n, const char** atts) {
    if (done) return;
    if (depth_in_data == 0) {
      if (n == "StatGraphData") depth_in_data = 1;
      return;
    }
    ++depth_in_data;
    if (n == "StatVariable") {
      Variable v;
      for (int i = 0; atts[i]; i += 2) {
        if (!std::strcmp(atts[i], "name")) v.name = atts[i + 1];
        else if (!std::strcmp(atts[i], "label")) v.label = atts[i + 1];
        else if (!std::strcmp(atts[i], "type")) v.numeric = std::strcmp(atts[i + 1], "String") != 0;
      }
      if (v.label.empty()) v.label = v.name;
      variables->push_back(std::move(v));
    } else if (n == "V") {
      if (variables->empty()) {
        fault(n, "a value stands before any variable; the values are left out");
        return;
      }
      if (row.size() != variables->size()) row.assign(variables->size(), Value{});
      Value& v = row[column];
      v.text.clear();
      v.number = 0;
      bool coded = false;
      for (int i = 0; atts[i]; i += 2)
        if (!std::strcmp(atts[i], "M")) coded = true;
      v.missing = coded;
      in_value = !coded;
    } else if (n != "StatVariableList" && n != "StatEmbeddedData") {
      fault(n, "the element is not part of a data section; it is left out");
    }
  }

  // Leading blanks are never kept, so only the trailing ones are trimmed
  // when the value ends (the views pad numbers to 32 places).
  void text(const char* s, int len) {
    if (!in_value || row.empty()) return;
    std::string& t = row[column].text;
    const char* end = s + len;
    if (t.empty())
      while (s < end && blank(*s)) ++s;
    t.append(s, end);
  }

  void end(std::string_view n) {
    if (done || depth_in_data == 0) return;
    --depth_in_data;
    if (n == "V" && !variables->empty() && !row.empty()) {
      finish_value(row[column]);
      in_value = false;
      if (++column == variables->size()) {
        (*on_row)(row);
        column = 0;
      }
    }
    if (depth_in_data == 0) {
      if (column != 0) fault("StatEmbeddedData", "the last row is incomplete; it is left out");
      done = true;
      file->stop();
    }
  }

  void finish_value(Value& v) {
    if (v.missing) return;
    trim_end(&v.text);
    const Variable& var = (*variables)[column];
    if (!var.numeric) {
      v.missing = v.text.empty();
      return;
    }
    v.missing = v.text.empty() || !to_number(v.text, &v.number);
    if (v.missing) fault("V", "the value '" + v.text + "' of " + var.name + " is not a number; it is taken as missing");
  }
};

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** atts) {
  static_cast<DataReader*>(data)->start(name, atts);
}
void XMLCALL on_end(void* data, const XML_Char* name) { static_cast<DataReader*>(data)->end(name); }
void XMLCALL on_text(void* data, const XML_Char* s, int len) { static_cast<DataReader*>(data)->text(s, len); }
}  // namespace

bool DataStream::pass(std::vector<Variable>* variables, const RowFn& row, bool report) {
  variables->clear();
  XmlFile file(path_, utf8_);
  if (!file.ok()) return false;
  DataReader reader{variables, &row, log_, &path_, report};
  reader.parser = file.parser();
  reader.file = &file;
  XML_SetUserData(file.parser(), &reader);
  XML_SetElementHandler(file.parser(), on_start, on_end);
  XML_SetCharacterDataHandler(file.parser(), on_text);
  if (report) {
    file.parse(*log_);
  } else {
    EngineLog quiet(LogSink{}, false);
    file.parse(quiet);
  }
  return true;
}

}  // namespace graph_engine
