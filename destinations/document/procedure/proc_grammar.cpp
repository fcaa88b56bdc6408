// The statements of the document procedure as grammar text for the host's
// engine. Action kinds (custom_actions.cpp):
//   10             the start of a statement (the first token is the token)
//   1 (n)          the statement has n slots
//   2              end of the statement: it joins the group
//   3 (slot)       store the token in the slot (number or text)
//   4 (slot, v)    store the constant v in the slot
//   5 (f)          set flag f (1 = 0x40, 2 = 0x20, 3 = 0x10)
//   6 (slot, t)    data-set name: 0 first level, 1 second level, 2 options, 3 quoted name
//   7              end of the statement group (RUN;, QUIT;)
//   8 (slot, t)    dotted name: 0 first level, 1 another level
//   9 (slot)       LEVELS=n: a whole number from 1 in the slot
//   12, 11         a statement the procedure does not know: named, and its words passed over
//   41 (kind, type) the procedure's custom actions: 0 document names, 1 paths,
//                  2 RENAME's new name, 3 path lists, 4 absent text, 5 GRSEG= names,
//                  6 one DEST= destination
// Keywords the statement language writes with "$" (DUMP, DYNAMDATA, TEMPLATE,
// XML) are written without it. The OB statements carry their line number in
// the keyword (OBTITLE, OBTITLE1 ... OBTITLE10): the alternatives are made
// here, one constant action each.
#include <memory>
#include <string>

#include "destinations/document/procedure/proc_state.h"
#include "host/core/log.h"

namespace docproc {
namespace {
constexpr std::string_view kGrammar = R"GRAMMAR(
statement = @10 body ;
end = ';' | %end ;

body = @1(7) ( 'DOC' | 'DOCUMENT' ) { doc_option } end @2
     | @1(6) 'LIST' [ path_list ] [ '/' { list_option } ] end @2
     | @1(6) 'DIR' [ path ] end @2
     | @1(10) 'REPLAY' [ path_list ] [ '/' { replay_option } ] end @2
     | @1(6) ( 'COPY' | 'MOVE' ) path_list 'TO' path [ '/' { copy_option } ] end @2
     | @1(6) ( 'DELETE' | 'HIDE' | 'UNHIDE' ) path_list end @2
     | @1(6) 'MAKE' path_list [ '/' { position } ] end @2
     | @1(6) 'SETLABEL' path @3(2) %string end @2
     | @1(6) 'DUMP' [ path_list ] [ '/' { dump_option } ] end @2
     | @1(6) 'RENAME' path 'TO' new_name end @2
     | @1(6) 'LINK' path 'TO' path [ '/' { link_option } ] end @2
     | @1(6) 'IMPORT' import end @2
     | @1(6) 'NOTE' path note_text [ '/' { note_option } ] end @2
     | @1(6) ob_note_word path ob_text [ '/' { just_option } ] end @2
     | @1(6) ob_title_word path ob_text end @2
     | @1(6) 'OBPAGE' path [ '/' { obpage_option } ] end @2
     | @1(6) 'OBDYNAM' path end @2
     | @1(6) 'BYGROUPS' [ path_list ] [ '/' { bygroups_option } ] end @2
     | ( 'RUN' | 'QUIT' ) end @7
     | @12 %name @11 end @2 ;

# ---- DOC and DOCUMENT: slots 1 name, 2 access, 4 label, 7 library ----
doc_option = 'NAME' '=' docname [ '(' access ')' ]
           | 'LABEL' '=' @3(4) %string
           | @5(1) 'CLOSE'
           | ( 'LIB' | 'LIBRARY' ) '=' @3(7) %name ;
docname = @41(0, 0) %name [ '.' @41(0, 2) %name ] @41(0, 3) ;
access = @4(2, 1) 'READ' | @4(2, 2) 'WRITE' | @4(2, 3) 'UPDATE' ;

# ---- Paths ----
# A path that starts with "\" is absolute; a two-level name right after it
# names the document. A two-level name alone, in a list or where a document
# may stand, is a whole document.
path = @41(1, 1) '\' [ abs_levels ] @41(1, 6)
     | @41(1, 0) rel_levels @41(1, 6) ;
abs_levels = @41(1, 2) %name abs_named | caret more_levels ;
abs_named = '.' @41(0, 1) %name [ '\' level more_levels ] | [ sequence ] more_levels ;
rel_levels = @41(1, 2) %name rel_named | caret more_levels | empty_literal more_levels ;
rel_named = '.' @41(0, 1) %name | [ sequence ] more_levels ;
more_levels = { '\' level } ;
level = @41(1, 2) %name [ sequence ] | caret | empty_literal ;
sequence = '#' @41(1, 3) %number ;
caret = @41(1, 4) '^' [ @41(1, 5) '^' ] ;
# ''n: an empty name literal (the tokenizer gives it as an empty string and n).
empty_literal = @41(1, 7) %string %name ;

path_list = @41(3, 0) path { ',' path } @41(3, 2) ;

# ---- Options ----
levels = 'LEVELS' '=' ( @4(4, 0) 'ALL' | @9(4) %integer ) ;
order = 'ORDER' '=' ( @4(3, 1) ( 'INSERT' | 'INSERTION' ) | @4(3, 2) ( 'DATE' | 'DATETIME' )
                    | @4(3, 3) ( 'ALPHA' | 'ALPHABETIC' ) ) ;
list_option = levels | order | @5(1) 'DETAILS' | @5(2) 'FOLLOW' ;
dump_option = levels | @5(1) 'DETAILS' ;
bygroups_option = levels | order ;

# A position's element is one level, handed to the store as a one-level path.
position = @5(1) 'FIRST' | 'LAST' | 'BEFORE' '=' @5(1) element | 'AFTER' '=' element ;
element = @41(1, 0) @41(1, 2) %name [ sequence ] @41(1, 6) ;
copy_option = position | levels ;
link_option = position | @5(2) 'HARD' | @5(3) 'LABEL' ;
note_option = position | just ;
just_option = just ;
just = 'JUST' '=' ( @4(4, 1) ( 'L' | 'LEFT' ) | @4(4, 2) ( 'C' | 'CENTER' ) | @4(4, 3) ( 'R' | 'RIGHT' ) ) ;
obpage_option = @5(1) 'DELETE' | @5(2) 'AFTER' ;

note_text = @3(2) %string | @41(4, 2) ;
ob_text = @3(3) %string | @41(4, 3) ;
new_name = @41(2, 0) %name [ '.' @41(2, 1) %name ] | @41(2, 2) %string %name ;

# ---- IMPORT: DATA= slots 1 data set, 2 path, 3 reference (flag 2);
#      GRSEG= slots 1 path, 2 reference, the names kept apart ----
import = 'DATA' '=' dataset(1) @5(2) 'TO' path [ '/' { position } ]
       | 'GRSEG' '=' @41(5, 0) %name [ '.' @41(5, 1) %name [ '.' @41(5, 2) %name ] ] 'TO' path
         [ '/' { position } ] ;

# ---- REPLAY: slots 1 list, 4 levels, 6-7 the destination read, 8 the
#      destinations, 9 template, 10 data set; flags 1 ACTIVETITLE, 2 ACTIVEFOOTN ----
replay_option = 'DEST' '=' ( destination | '(' destination { destination } ')' )
              | 'TEMPLATE' '=' ( @8(9, 0) %name { '.' @8(9, 1) %name } | @3(9) %string )
              | 'DYNAMDATA' '=' dataset(10)
              | @5(1) ( 'ACTIVETITLE' | 'ACTITLE' )
              | @5(2) ( 'ACTIVEFOOTN' | 'ACFOOTN' )
              | levels ;
destination = @3(6) destination_word [ '(' [! 'ID' '=' ] @3(7) ( %name | %integer ) ')' ] @41(6, 0) ;
destination_word = 'LISTING' | 'HTML' | 'HTML3' | 'HTML4' | 'HTMLCSS' | 'PHTML' | 'CHTML' | 'RTF' | 'MARKUP'
                 | 'XML' | 'DOCUMENT' | 'PRINTER' | 'OUTPUT' | 'PDF' | 'PS' | 'PCL' | 'DISPLAY' | 'LATEX'
                 | 'IMODE' | 'WML' | 'WMLOLIST' | 'CSV' | 'CSVALL' | 'TROFF' | 'DOCBOOK' | 'QUVREPORT' ;
)GRAMMAR";

// A data set named in slot s: name or name.name or a quoted name, with options.
std::string dataset_rule(int s) {
  const std::string n = std::to_string(s);
  return "dataset" + n + " = ( @6(" + n + ", 0) %name [ '.' @6(" + n + ", 1) %name ] | @6(" + n +
         ", 3) %string ) [ '(' @6(" + n + ", 2) ')' ] ;\n";
}

// OBANOTE, OBANOTE1 ... OBANOTE10 and the like: slot 2 is the number.
std::string numbered_words(const std::string& rule, std::initializer_list<const char*> words) {
  std::string text = rule + " =";
  bool first = true;
  for (const char* word : words)
    for (int n = 0; n <= kObLines; ++n) {
      text += first ? " " : "\n  | ";
      first = false;
      text += "@4(2, " + std::to_string(n) + ") '" + word + (n ? std::to_string(n) : "") + "'";
    }
  return text + " ;\n";
}

std::string grammar_text() {
  std::string text(kGrammar);
  // "dataset(1)" stands for the rule of slot 1.
  for (int s : {1, 10}) {
    const std::string call = "dataset(" + std::to_string(s) + ")";
    for (size_t at = text.find(call); at != std::string::npos; at = text.find(call))
      text.replace(at, call.size(), "dataset" + std::to_string(s));
    text += dataset_rule(s);
  }
  text += numbered_words("ob_note_word", {"OBANOTE", "OBBNOTE", "OBSTITLE"});
  text += numbered_words("ob_title_word", {"OBTITLE", "OBFOOTN"});
  return text;
}
}  // namespace

const Grammar* docpg() {
  static std::unique_ptr<Grammar> grammar = [] {
    std::string error;
    auto g = Grammar::load("docpg", grammar_text(), &error);
    if (!g) host_log_error(error);
    return g;
  }();
  return grammar.get();
}

}  // namespace docproc
