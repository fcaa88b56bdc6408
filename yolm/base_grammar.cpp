// The statements every template class shares, as grammar text for the host's
// engine, and the loading of a class grammar. Value actions stand after their
// token: the action reads the value from the tokenizer's current token, and
// sees the token after it as the lookahead.
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include <cctype>

#include "host/core/log.h"
#include "yolm/compile.h"

namespace yolm {
namespace {
// Action kinds as the base `semantics` reads them (yolm/compile.h, act::).
constexpr std::string_view kCommonStart = R"GRAMMAR(
# One definition statement. Kinds: 4 attribute (1 keyword; 2 form, variant),
# 5 inline style, 6 TREE$, 7 NOTES, 8 declarations, 9 nested DEFINE,
# 10 nested EDIT, 11 END, 12 the conditional lists (0 a list starts: 1
# TRANSLATE, 2 CELLSTYLE; 1 the condition, 2 the value, read from the token
# after the current one; 3 the item is complete; 4 the AS name; 5 an inline
# style follows). An expression is read by its action, so the action stands
# in the same sequence as the keyword before it.
statement = body statement_end
          | ( 'DEFINE' | 'DEF' ) @9(0) %name @9(2) [ %name @9(1) ] [ '/' 'NOLIST' @9(4) ] statement_end @9(3)
          | 'EDIT' %name @10(1) [ [ 'SAVE' ] 'AS' %name @10(2) ] statement_end @10(3) ;
statement_end = ';' | %end ;

body = 'NOTES' %string @7(1)
     | 'DYNAMIC' { declared_dynamic }
     | ( 'MVAR' | 'MACROVAR' ) { declared_mvar }
     | ( 'NMVAR' | 'NMACROVAR' ) { declared_nmvar }
     | 'TREE' [ '$' ] @6(1)
     | 'TRANSLATE' @12(0, 1) @12(1) 'INTO' @12(2) @12(3) { ',' @12(1) 'INTO' @12(2) @12(3) }
     | 'CELLSTYLE' @12(0, 2) @12(1) 'AS' cellstyle_target @12(3) { ',' @12(1) 'AS' cellstyle_target @12(3) }
     | 'END' end_tail
)GRAMMAR";

// END alone ends the definition; a class whose language has an attribute
// named END (END=value) gives its own `end_tail`.
constexpr std::string_view kEndAlone = "end_tail = @11 ;\n";

// These rules follow the closed `body`. The second number of @8 tells the three declaration lists
// apart, and 4 passes the optional string after a name. In cellstyle_inline, @12(5) stands before
// the @5 actions so that the conditional list knows of the style before it is read.
constexpr std::string_view kCommonEnd = R"GRAMMAR(
declared_dynamic = %name @8(1, 1) [ %string @8(1, 4) ] ;
declared_mvar = %name @8(1, 2) [ %string @8(1, 4) ] ;
declared_nmvar = %name @8(1, 3) [ %string @8(1, 4) ] ;
cellstyle_target = %name @12(4) [ cellstyle_inline ] | cellstyle_inline ;
cellstyle_inline = '[' @12(5) @5(1, 1) @5(2) | '{' @12(5) @5(1, 2) @5(2) ;
)GRAMMAR";

// used_value_rules cuts this text after each semicolon that ends a line and takes the word before
// the first space as the rule's name. A new rule must keep that shape, and a comment here must not
// end a line with a semicolon.
constexpr std::string_view kValueRules = R"GRAMMAR(
# Values shared by the class grammars.
undefine = '_UNDEFINE_' | '_UNDEF_' | '_UND_' ;
text_value = %string @4(2, 3, 0) | undefine @4(2, 1, 99) | %name @4(2, 1) ;
word_value = %string @4(2, 6) | undefine @4(2, 1, 99) | %name @4(2, 6) ;
integer_value = %number @4(2, 2, 0) | undefine @4(2, 1, 99) | %name @4(2, 1) ;
on_word = 'ON' | 'YES' | 'TRUE' | '_ON_' | '_YES_' ;
off_word = 'OFF' | 'NO' | 'FALSE' | '_OFF_' | '_NO_' ;
boolean_option = @4(2, 5, 1) [ '=' boolean_value ] ;
boolean_value = ( %integer | on_word | off_word ) @4(2, 5)
              | undefine @4(2, 1, 98)
              | %name @4(2, 1, 0) ;
format_value = ( %number | %name ) @4(2, 4) | undefine @4(2, 1, 99) ;
parent_value = %name @4(2, 8) ;
style_value = %name @4(2, 6) [ inline_style ] | inline_style | undefine @4(2, 1, 99) ;
inline_style = '[' @5(1, 1) @5(2) | '{' @5(1, 2) @5(2) ;
just_value = ( 'R' | 'RIGHT' | 'L' | 'LEFT' | 'D' | 'DECIMAL' | 'C' | 'CENTER' | %string ) @4(2, 3, 1)
           | undefine @4(2, 1, 99) | %name @4(2, 1) ;
vjust_value = ( 'T' | 'TOP' | 'B' | 'BOTTOM' | 'M' | 'MIDDLE' | 'C' | 'CENTER' | %string ) @4(2, 3, 1)
            | undefine @4(2, 1, 99) | %name @4(2, 1) ;
)GRAMMAR";

// `grammar` stays null when the text did not load; the entry is kept all the same.
struct Loaded {
  std::unique_ptr<Grammar> grammar;
  bool nesting = true;
};
std::mutex g_grammar_lock;
// The table owns the grammars. Map nodes do not move when others are inserted, so the plain
// pointers given out by class_grammar stay good while the table grows. Hold g_grammar_lock while
// using it.
std::map<std::string, Loaded, std::less<>>& loaded() {
  static std::map<std::string, Loaded, std::less<>> table;
  return table;
}
}  // namespace

namespace {
// Matches whole words, with letters, digits and underscores as word characters. Looking for
// "just_value" in "vjust_value" finds it at 1, but the "v" before it rejects the hit and the
// search goes on from 2. Comments in the text count as well.
bool names_rule(std::string_view text, std::string_view rule) {
  for (size_t at = text.find(rule); at != std::string_view::npos; at = text.find(rule, at + 1)) {
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    const bool starts = at == 0 || !word(text[at - 1]);
    const bool ends = at + rule.size() >= text.size() || !word(text[at + rule.size()]);
    if (starts && ends) return true;
  }
  return false;
}

// The shared value rules a class's settings reach (a grammar may hold no
// rule it never uses), in their own order.
std::string used_value_rules(std::string_view settings) {
  struct Rule {
    std::string_view name;
    std::string_view text;
    bool used = false;
  };
  std::vector<Rule> rules;
  std::string_view rest = kValueRules;
  for (size_t end; (end = rest.find(";\n")) != std::string_view::npos; rest.remove_prefix(end + 2)) {
    std::string_view rule = rest.substr(0, end + 2);
    size_t start = 0;
    // Blank and comment lines ahead of a rule stay in its text but must be skipped to find its
    // name; otherwise the first rule would be called "#".
    while (start < rule.size() && (rule[start] == '\n' || rule[start] == '#')) {
      if (rule[start] == '#') start = rule.find('\n', start);
      else ++start;
    }
    std::string_view body = rule.substr(start);
    rules.push_back({body.substr(0, body.find(' ')), rule});
  }
  std::string reached(settings);
  // Repeats until a pass adds nothing, because a rule can name one that stands before it:
  // boolean_value names on_word, which the same pass has already gone by. Each rule is added at
  // most once, so the loop ends.
  for (bool grew = true; grew;) {
    grew = false;
    for (Rule& r : rules)
      if (!r.used && names_rule(reached, r.name)) {
        r.used = grew = true;
        reached += r.text;
      }
  }
  std::string out;
  for (const Rule& r : rules)
    if (r.used) out += r.text;
  return out;
}
}  // namespace

std::string class_grammar_text(std::string_view settings, bool nesting) {
  // kCommonStart breaks off inside the `body` rule, so further alternatives must be added before
  // the semicolon below closes it.
  std::string text(kCommonStart);
  if (!settings.empty()) text += "     | settings\n";
  if (!nesting) text += "     | '__NODEFINE'\n";
  text += "     ;\n";
  text += kCommonEnd;
  // The search is for this exact spelling, with one space before the equals sign; a class that
  // writes its rule otherwise would get a second end_tail.
  if (settings.find("end_tail =") == std::string_view::npos) text += kEndAlone;
  if (!settings.empty()) {
    text += used_value_rules(settings);
    text += settings;
  }
  return text;
}

ClassGrammar class_grammar(std::string_view name, std::string_view text) {
  // Held during the load too, so two threads asking for the same name cannot both load it.
  std::lock_guard<std::mutex> lock(g_grammar_lock);
  auto& table = loaded();
  auto it = table.find(name);
  // The name alone is the key: on a later call with the same name `text` is ignored. A failed load
  // is stored as well, so its error is logged once and later callers get a null grammar, at which
  // run_parse stops the parse.
  if (it == table.end()) {
    std::string error;
    Loaded l;
    l.grammar = Grammar::load(name, text, &error);
    if (!l.grammar) host_log_error(error);
    // Reads back the alternative that class_grammar_text adds when nesting is false.
    l.nesting = text.find("'__NODEFINE'") == std::string_view::npos;
    it = table.emplace(std::string(name), std::move(l)).first;
  }
  return ClassGrammar{it->second.grammar.get(), it->second.nesting};
}

ClassGrammar yoltmpg() {
  static const std::string text = class_grammar_text({}, true);
  return class_grammar("yoltmpg", text);
}

}  // namespace yolm
