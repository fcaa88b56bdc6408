// The event and variable vocabularies and the item map, against the fixed
// orders stored tagsets rely on, and the module entry that answers the
// markup, LaTeX and event classes.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "destinations/markup/quvxml.h"
#include "hostcm/event_grammar.h"
#include "support/class_request.h"
#include "yol/include/tagset_vocabulary.h"
#include "yolm/quvyolm.h"

namespace {

TEST(TagsetVocabulary, EventNamesKeepTheirNumbers) {
  EXPECT_EQ(yolevtlist.size(), 223u);
  const std::pair<int32_t, std::string_view> fixed[] = {
      {0, "Contents"},   {1, "Paragraph"},       {60, "yoltag-object"}, {79, "table"},
      {96, "cellspec"},  {151, "Member"},        {165, "StatDataValue"}, {200, "layout"},
      {222, "sub_header_stacked_colspec_head"},
  };
  for (const auto& [n, name] : fixed) EXPECT_EQ(yolevtlist[static_cast<size_t>(n)], name) << n;
  EXPECT_EQ(tev::table, 79);
  EXPECT_EQ(tev::yoltag_object, 60);
  EXPECT_EQ(tagset_event_number("cellspec"), 96);
  EXPECT_EQ(tagset_event_number("CELLSPEC"), std::nullopt);  // events are named in their own case
  std::set<std::string_view> unique(yolevtlist.begin(), yolevtlist.end());
  EXPECT_EQ(unique.size(), yolevtlist.size());
}

TEST(TagsetVocabulary, VariableNamesKeepTheirNumbers) {
  EXPECT_EQ(mupattrlist.size(), 167u);
  const std::pair<int32_t, std::string_view> fixed[] = {
      {0, "text"}, {24, "event_name"}, {32, "operator"}, {39, "state"}, {106, "_value_"}, {107, "_name_"},
      {141, "fuzz"}, {166, "suffix"},
  };
  for (const auto& [n, name] : fixed) EXPECT_EQ(mupattrlist[static_cast<size_t>(n)], name) << n;
  EXPECT_EQ(tv::operator_, 32);
  EXPECT_EQ(tagset_variable_number("Event_Name"), 24);
  EXPECT_EQ(tagset_variable_number("event_nam"), std::nullopt);
  for (std::string_view v : mupattrlist)
    for (char c : v) EXPECT_FALSE(c >= 'A' && c <= 'Z') << v;
}

TEST(TagsetVocabulary, ItemsMapToTheirVariablesInTheirForms) {
  struct Row {
    int16_t item;
    int32_t variable;
    VariableForm form;
  } rows[] = {
      {153, tv::text, VariableForm::cleaned},         {577, tv::text, VariableForm::cleaned},
      {103, tv::type, VariableForm::type_name},       {278, tv::colwidth, VariableForm::decimal_absent},
      {3772, tv::colwidth, VariableForm::decimal_absent}, {3890, tv::colwidth, VariableForm::integer},
      {391, tv::colcount, VariableForm::decimal},     {282, tv::fuzz, VariableForm::number},
      {811, tv::nobase, VariableForm::one_when_nonzero}, {858, tv::section, VariableForm::section},
      {1628, tv::position, VariableForm::character},  {209, tv::position, VariableForm::text},
      {3889, tv::list_index, VariableForm::integer_nonzero}, {3894, tv::page_columns, VariableForm::integer_positive},
      {1023, tv::basename, VariableForm::replaced},   {4177, tv::suffix, VariableForm::cleaned},
      {292, tv::title, VariableForm::cleaned},        {2968, tv::tag_name, VariableForm::text},
  };
  for (const Row& r : rows) {
    const ItemVariable* v = item_variable(r.item);
    ASSERT_NE(v, nullptr) << r.item;
    EXPECT_EQ(v->variable, r.variable) << r.item;
    EXPECT_EQ(v->form, r.form) << r.item;
  }
  EXPECT_EQ(std::size(kItemVariables), 103u);
  // Control items set nothing; neither do the passed-over item and unknown ids.
  for (int16_t c : kEventControlItems) EXPECT_EQ(item_variable(c), nullptr) << c;
  EXPECT_EQ(std::size(kEventControlItems), 18u);
  EXPECT_TRUE(is_event_control_item(2442));
  EXPECT_EQ(item_variable(kEventPassedOverItem), nullptr);
  EXPECT_EQ(item_variable(1), nullptr);
  // No item sets the variables that are always empty.
  for (const ItemVariable& v : kItemVariables)
    for (int16_t empty : kAlwaysEmptyVariables) EXPECT_NE(v.variable, empty) << v.item;
}

// Statements name variables by keyword: mostly the name in upper case, a few
// by a word of their own, one by two words.
TEST(TagsetVocabulary, StatementKeywordsNameTheVariables) {
  const std::pair<std::string_view, std::optional<int32_t>> cases[] = {
      {"TEXT", tv::text},         {"href", tv::url},           {"TOC_LEVEL", tv::toclevel},
      {"WIDTH", tv::colwidth},    {"ColWidth", tv::colwidth},  {"ALT", tv::alt_desc},
      {"ABBR", tv::abbrev},       {"LONGDESC", tv::long_desc}, {"BODY_NAME", tv::bodyname},
      {"GRAPH_PATH_URL", tv::gpathurl}, {"SUFFIX", tv::suffix},
      {"URL", std::nullopt},      {"bodyname", std::nullopt},  {"", std::nullopt},  {"TOC", std::nullopt},
  };
  for (const auto& [word, number] : cases) EXPECT_EQ(tagset_variable_by_keyword(word), number) << word;
  // Each keyword names one variable.
  std::set<std::string_view> words;
  for (const VariableKeywords& k : kTagsetVariableKeywords) {
    EXPECT_TRUE(words.insert(k.keyword).second) << k.keyword;
    if (!k.other.empty()) {
      EXPECT_TRUE(words.insert(k.other).second) << k.other;
    }
  }
}

// The event grammar's symbols: their number and size are fixed, every
// variable keyword and every word of the grammar text is one of them.
TEST(EventGrammar, TokensCoverTheKeywordsAndTheGrammar) {
  const auto tokens = yolevtg_tokens();
  ASSERT_EQ(tokens.size(), 408u);
  size_t bytes = 0;
  for (std::string_view t : tokens) bytes += 1 + t.size();
  EXPECT_EQ(bytes, 3448u);  // a length byte and the characters each
  EXPECT_EQ(tokens[0], "endjb");
  EXPECT_EQ(tokens[19], "!");
  EXPECT_EQ(tokens[44], "ABBR");
  EXPECT_EQ(tokens[407], "$$$");
  std::set<std::string_view> known;
  for (std::string_view t : tokens) known.insert(t.size() > 1 && t.back() == '$' && t != "$$$" ? t.substr(0, t.size() - 1) : t);
  EXPECT_EQ(known.size(), tokens.size());
  for (const VariableKeywords& k : kTagsetVariableKeywords) {
    EXPECT_TRUE(known.count(k.keyword)) << k.keyword;
    if (!k.other.empty()) {
      EXPECT_TRUE(known.count(k.other)) << k.other;
    }
  }
  // The host tokenizer reads "!=" as one word; the grammar keeps it as an
  // operator beside "^=" and "~=".
  known.insert("!=");
  const std::string grammar(yolevtg_text());
  const std::regex literal("'([^']+)'");
  for (auto it = std::sregex_iterator(grammar.begin(), grammar.end(), literal); it != std::sregex_iterator(); ++it)
    EXPECT_TRUE(known.count((*it)[1].str())) << (*it)[1].str();
}

Status lookup(const char* package, const char* name) {
  return testing_support::ask_entry(quvxml, package, name);
}

TEST(MarkupEntry, AnswersOnlyTheEventUntilTheOtherClassesLand) {
  const std::pair<const char*, const char*> unknown[] = {
      {"template", "tagset"}, {"markup", "tagset"}, {"markup", "report"}, {"latex", "tagset"},
      {"template", "events"}, {"html", "event"},    {"template", "even"},
  };
  for (const auto& [package, name] : unknown)
    EXPECT_TRUE(status_is(lookup(package, name), st::class_not_found)) << package << "." << name;
  EXPECT_EQ(quvxml(0, nullptr), 0);
  EXPECT_TRUE(status_is(quvxml(1, nullptr), st::class_not_found));
}

}  // namespace

// The tagset grammar's symbols: 72 of them, 565 bytes of names, and every
// punctuation mark and keyword among them is a word the grammar reads. The
// grammar's other words are the statements every template class shares.
TEST(TagsetGrammar, SymbolsAreTheWordsOfTheGrammar) {
  const auto tokens = yoltagg_tokens();
  ASSERT_EQ(tokens.size(), 72u);
  size_t bytes = 0;
  for (std::string_view t : tokens) bytes += 1 + t.size();
  EXPECT_EQ(bytes, 565u);
  EXPECT_EQ(tokens[0], "endjb");
  EXPECT_EQ(tokens[19], "/");
  EXPECT_EQ(tokens[71], "$$$");
  const std::string& grammar = yoltagg_text();
  const std::regex literal("'([^']+)'");
  std::set<std::string> words;
  for (auto it = std::sregex_iterator(grammar.begin(), grammar.end(), literal); it != std::sregex_iterator(); ++it)
    words.insert((*it)[1].str());
  // Lexical classes (the first 19) and the end marker are not written as
  // words; EVENT is the class a nested DEFINE names, read there as a name.
  words.insert("EVENT");
  for (size_t i = 19; i + 1 < tokens.size(); ++i) EXPECT_TRUE(words.count(std::string(tokens[i]))) << tokens[i];
  const std::set<std::string> shared = {"DYNAMIC", "NMVAR", "NMACROVAR", "TREE", "$", "TRANSLATE",
                                        "INTO",    ",",     "CELLSTYLE", "[",    "{"};
  std::set<std::string_view> known(tokens.begin(), tokens.end());
  for (const std::string& w : words) EXPECT_TRUE(known.count(w) || shared.count(w)) << w;
}
