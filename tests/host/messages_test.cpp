#include "host/core/messages.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "host/core/log.h"

namespace {

// ---- What the sources use, read from the sources themselves ----
// The product's source folders (tests, fuzz targets and benchmarks aside).
std::vector<std::string> product_sources() {
  namespace fs = std::filesystem;
  std::vector<std::string> texts;
  for (const char* folder : {"host", "hostcm", "core", "yol", "yolm", "cli", "dsup", "subs", "destinations", "statement"}) {
    const fs::path root = fs::path(YOL_SOURCE_DIR) / folder;
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".def")) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return texts;
}

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':'; }

// The word (an identifier, possibly qualified, or a number) at `at`, after blanks.
std::string word_at(const std::string& text, size_t* at) {
  while (*at < text.size() && std::isspace(static_cast<unsigned char>(text[*at]))) ++*at;
  const size_t start = *at;
  while (*at < text.size() && word_char(text[*at])) ++*at;
  return text.substr(start, *at - start);
}

// True when a name starts at `at` (a qualifier such as "st::" may come before it).
bool starts_word(const std::string& text, size_t at) {
  return at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_');
}

// Every status the sources make: the codes given to st::make (or make inside
// a status namespace).
std::set<uint32_t> statuses_made(const std::vector<std::string>& sources) {
  std::set<uint32_t> codes;
  for (const std::string& text : sources)
    for (size_t at = text.find("make(0x"); at != std::string::npos; at = text.find("make(0x", at + 1))
      if (starts_word(text, at)) codes.insert(static_cast<uint32_t>(std::stoul(text.substr(at + 5, 10), nullptr, 16)));
  return codes;
}

// Named integer constants of one source text ("constexpr <type> kName = <number>;",
// qualified or not), by their last name part.
using Constants = std::map<std::string, std::set<int64_t>>;
void add_constants(const std::string& text, Constants* out) {
  for (size_t at = text.find("constexpr "); at != std::string::npos; at = text.find("constexpr ", at + 1)) {
    size_t p = at + 10;
    word_at(text, &p);  // the type
    const std::string name = word_at(text, &p);
    while (p < text.size() && text[p] == ' ') ++p;
    if (name.empty() || p >= text.size() || text[p] != '=') continue;
    ++p;
    while (p < text.size() && text[p] == ' ') ++p;
    const bool negative = p < text.size() && text[p] == '-';
    if (negative) ++p;
    std::string number = word_at(text, &p);
    if (number.empty() || !std::isdigit(static_cast<unsigned char>(number[0]))) continue;
    while (!number.empty() && (number.back() == 'u' || number.back() == 'U')) number.pop_back();
    while (p < text.size() && text[p] == ' ') ++p;
    if (p >= text.size() || text[p] != ';') continue;
    const int64_t value = static_cast<int64_t>(std::stoull(number, nullptr, 0));  // masks may use all 64 bits
    (*out)[name].insert(negative ? -value : value);
  }
}

// A message argument: a number, or a constant's name (kName or space::name)
// defined once in the file or once in all the sources. Anything else (a
// variable, an expression) is read at run time and answers nothing here.
std::optional<int64_t> resolve(const std::string& word, const Constants& file, const Constants& all) {
  if (word.empty()) return std::nullopt;
  if (std::isdigit(static_cast<unsigned char>(word[0]))) return static_cast<int64_t>(std::stoull(word, nullptr, 0));
  const size_t colon = word.rfind("::");
  const bool constant_name = colon != std::string::npos || (word.size() > 1 && word[0] == 'k' && std::isupper(word[1]));
  if (!constant_name) return std::nullopt;
  const std::string name = colon == std::string::npos ? word : word.substr(colon + 2);
  for (const Constants* c : {&file, &all})
    if (auto it = c->find(name); it != c->end() && it->second.size() == 1) return *it->second.begin();
  return std::nullopt;
}

struct MessageUse {
  int64_t table, number;
  bool operator<(const MessageUse& o) const { return std::tie(table, number) < std::tie(o.table, o.number); }
};

// Every message the sources write (xpmlog) or read (xpmstr, wkread, yolmsg)
// with a table and number the text shows.
std::set<MessageUse> messages_used(const std::vector<std::string>& sources, int32_t* dynamic) {
  Constants all;
  std::vector<Constants> per_file(sources.size());
  for (size_t i = 0; i < sources.size(); ++i) {
    add_constants(sources[i], &per_file[i]);
    add_constants(sources[i], &all);
  }
  std::set<MessageUse> used;
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string& text = sources[i];
    for (const char* call : {"xpmlog(", "xpmstr(", "wkread(", "yolmsg("}) {
      const size_t n = std::strlen(call);
      for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
        if (!starts_word(text, at)) continue;
        size_t p = at + n;
        const std::string table = word_at(text, &p);
        while (p < text.size() && text[p] == ' ') ++p;
        if (p >= text.size() || text[p] != ',') continue;  // the declaration, or no table
        ++p;
        const std::string number = word_at(text, &p);
        const auto t = resolve(table, per_file[i], all), m = resolve(number, per_file[i], all);
        if (t && m) used.insert({*t, *m});
        else ++*dynamic;
      }
    }
  }
  return used;
}

// Every message that the modules write or read with a table and number their
// sources name has a text in the catalog itself, not only one a test defined.
TEST(Messages, EveryMessageTheModulesUseHasAText) {
  int32_t dynamic = 0;
  const std::set<MessageUse> used = messages_used(product_sources(), &dynamic);
  EXPECT_GE(used.size(), 40u) << "the scan of the sources found too little";
  for (const auto& [table, number] : used) {
    const Message* m = host_message(static_cast<int32_t>(table), static_cast<int32_t>(number));
    ASSERT_NE(m, nullptr) << table << "/" << number;
    EXPECT_NE(std::string(m->text), "") << table << "/" << number;
  }
  // Read in a loop (the format language's words) or through a table of
  // numbers (the preference words), where the scan cannot see the numbers.
  for (int32_t number : {95, 96, 97, 98, 99, 100}) EXPECT_NE(host_message(205, number), nullptr) << number;
}

// Every status the sources make has its own text instead of the "Request
// failed with status" fallback; a note and its failure form differ.
TEST(Messages, EveryStatusTheModulesAnswerHasAText) {
  const std::set<uint32_t> used = statuses_made(product_sources());
  EXPECT_GE(used.size(), 100u) << "the scan of the sources found too little";
  for (uint32_t code : used)
    EXPECT_EQ(host_status_message(st::make(code)).rfind("Request failed", 0), std::string::npos) << std::hex << code;
  EXPECT_NE(host_status_message(st::make(0x00122141u)), host_status_message(st::make(0x80122141u)));
  // Callers attach the name of an invalid name as substitution 1 or 2.
  const std::string text = host_status_message(st::make(0x8001F857u));
  EXPECT_EQ(host_apply_substitutions(text, {"BAD NAME"}), host_apply_substitutions(text, {"", "BAD NAME"}));
  EXPECT_NE(host_apply_substitutions(text, {"BAD NAME"}).find("BAD NAME"), std::string::npos);
}

}  // namespace

// A positive status reported through the error log is a note, a failure an error.
TEST(Messages, ReportedStatusesTakeTheirSeverity) {
  std::string log;
  host_log_capture(&log);
  xprrlog(0, st::make(0x00122141u));
  xprrlog(0, st::make(0x80122141u));
  host_log_capture(nullptr);
  const auto note = log.find("NOTE: ");
  const auto error = log.find("ERROR: ");
  EXPECT_NE(note, std::string::npos) << log;
  EXPECT_NE(error, std::string::npos) << log;
  EXPECT_LT(note, error) << log;
}
