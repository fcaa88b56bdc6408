#include "hostcm/event_grammar.h"

#include <array>
#include <cctype>

namespace {

// Action values: 31(1, t) a command of type t (yol/include/event_records.h,
// evcmd), 33(k) an argument of kind k (evarg), 36(s) a variable set (evset),
// 39(t) a condition type (evcond). A value action stands after its token.
//
// "/" always starts a condition: it is no operator inside a command.
constexpr std::string_view kGrammar = R"GRAMMAR(
statement = body statement_end ;
statement_end = ';' | %end ;
body = 'NOTES' %string @7(1)
     | 'DYNAMIC' { declared_dynamic }
     | ( 'MVAR' | 'MACROVAR' ) { declared_mvar }
     | ( 'NMVAR' | 'NMACROVAR' ) { declared_nmvar }
     | 'END' @11
     | 'STYLE' @4(1) '=' %name @4(2, 6)
     | 'PURE_STYLE' @4(1) boolean_option
     | 'FILE' @4(1) '=' ( %name | %string ) @4(2, 6)
     | list_switch
     | command ;
list_switch = 'START' ':' @29 after_switch | 'FINISH' ':' @30 after_switch ;
after_switch = [ command | list_switch ] ;
declared_dynamic = %name @8(1, 1) [ %string @8(1, 4) ] ;
declared_mvar = %name @8(1, 2) [ %string @8(1, 4) ] ;
declared_nmvar = %name @8(1, 3) [ %string @8(1, 4) ] ;
undefine = '_UNDEFINE_' | '_UNDEF_' | '_UND_' ;
on_word = 'ON' | 'YES' | 'TRUE' | '_ON_' | '_YES_' ;
off_word = 'OFF' | 'NO' | 'FALSE' | '_OFF_' | '_NO_' ;
boolean_option = @4(2, 5, 1) [ '=' boolean_value ] ;
boolean_value = ( %integer | on_word | off_word ) @4(2, 5) | undefine @4(2, 1, 98) | %name @4(2, 1, 0) ;

command = ( 'PUT' @31(1, 0) | 'PUTQ' @31(1, 1) | 'PUTL' @31(1, 8) ) { put_item } command_end
        | 'PUTLOG' @31(1, 17) { put_value } command_end
        | 'SET' @32(1, 9) '$' variable { put_item } command_end
        | 'EVAL' @34(1, 18) '$' variable expression command_end
        | 'UNSET' @37(1, 10) ( '$' variable | ( 'ALL' | '_ALL_' ) @33(9) ) command_end
        | 'TRIGGER' @31(1, 2) %name @31(2) [ 'START' @31(3, 1) | 'FINISH' @31(3, 2) ] command_end
        | 'BLOCK' @31(1, 3) %name @31(2) command_end
        | 'UNBLOCK' @31(1, 4) %name @31(2) command_end
        | 'BREAK' @31(1, 5) command_end
        | 'NDENT' @31(1, 6) command_end
        | 'XDENT' @31(1, 7) command_end
        | 'FLUSH' @31(1, 15) command_end
        | ( 'CLOSE' | 'CLOSESTREAM' ) @31(1, 12) command_end
        | ( 'OPEN' | 'OPENSTREAM' ) @31(1, 11) stream command_end
        | 'PUTSTREAM' @31(1, 13) stream command_end
        | 'DELSTREAM' @31(1, 14) stream command_end
        | 'PUTVARS' @31(1, 16) variable_set { put_item } command_end
        | 'DOVARS' @31(1, 19) variable_set %name @31(2) command_end
        | 'DO' @35(1, 20) condition @31(999)
        | 'ELSE' @35(1, 21) command_end
        | 'DONE' @35(1, 24) @31(999)
        | 'STOP' @35(1, 27) command_end
        | 'CONTINUE' @35(1, 28) command_end
        | 'ITERATE' @31(1, 25) '$' %name @31(2) command_end
        | 'NEXT' @31(1, 26) '$' %name @31(2) command_end ;
command_end = [ condition ] @31(999) ;

put_item = ( 'NL' | 'CR' | 'LF' ) @33(0) | put_value ;
put_value = %string @33(1) | %number @33(11) | reference ;
reference = '$' variable | '@' %name @33(7) [! call ] | %name @33(4) [! call ] ;
variable = '$' %name @33(10) | %name @33(8) [ '[' expression ']' @33(27) ] ;
call = '(' { expression_item } ')' @33(13) ;
stream = %name @33(28) | '$' variable ;
variable_set = 'EVENT' @36(1) | ( 'MEM' | 'MEMORY' ) @36(2) | 'STYLE' @36(3) | 'DYNAMIC' @36(4)
             | 'STREAM' @36(5) | '$' %name @36(6) @33(8) ;

expression = expression_item { expression_item } ;
expression_item = put_value
                | operator @33(14)
                | '(' @33(15) { expression_item } ')' @33(16)
                | ',' @33(17) ;
operator = '+' | '-' | '*' | '**' | '^' | '~' | '>' | '<' | '>=' | '<=' | '^=' | '~=' | '!=' | '=' | '&' | '!'
         | '|' | '||' | '!!' | ':' | '?' | 'NOT' | 'MIN' | 'MAX' | 'AND' | 'OR' | 'LIKE' | 'IN' | 'GT' | 'GE'
         | 'NE' | 'EQ' | 'LE' | 'LT' | 'BETWEEN' ;

condition = '/' @39(1) [ condition_type ] [! ( '!' | '^' | '~' ) @40 ] condition_body ;
condition_type = 'WHEN' @39(2) | 'IF' @39(3) | 'WHERE' @39(4) | ( 'BREAKIF' | 'BREAK_IF' ) @39(5) | 'WHILE' @39(6) ;
condition_body = condition_function | expression ;
condition_function = ( 'CMP' @33(21) | 'ANY' @33(22) | ( 'EXISTS' | 'EXIST' ) @33(23) | 'CONTAINS' @33(24) )
                     '(' { expression_item } ')' @33(20) ;
)GRAMMAR";

// Event variables by number; number 18 has a second spelling.
constexpr std::array<std::string_view, 167> kVariables = {
    "TEXT", "TYPE", "NAME", "DNAME", "LABEL", "CLABEL", "PATH", "ANCHOR", "HREF", "TARGET", "ROWSPAN", "COLSPAN",
    "COLSTART", "COLEND", "ROW", "TOC_LEVEL", "RAWVALUE", "MISSING", "WIDTH", "SCALE", "PRECISION", "COLCOUNT",
    "BASENAME", "NOBASE", "EVENT_NAME", "EMPTY", "ENCODING", "TRANTAB", "LANGUAGE", "SPACE", "SPLIT", "AUTHOR",
    "OPERATOR", "DATE", "QUVVERSION", "QUVLONGVERSION", "TITLE", "TIME", "SECTION", "STATE", "COL_ID", "REF_ID",
    "TRIGGER_NAME", "XMLSCHEMA", "XMLDATAFORM", "VALUE", "CODEBASE", "ARCHIVE", "CODE", "CLASSID", "OUTPUT_NAME",
    "OUTPUT_LABEL", "HIDDEN", "PROC_COUNT", "TOTAL_PROC_COUNT", "PAGE_COUNT", "TOTAL_PAGE_COUNT", "FIRSTPAGE",
    "PROC_NAME", "DATA_ROW", "TAG_NAME", "ATTR_NAME", "ATTR_VALUE", "DEST_FILE", "IS_STACKED", "BODY_NAME",
    "BODY_URL", "CONTENTS_NAME", "CONTENTS_URL", "PAGES_NAME", "PAGES_URL", "STYLESHEET_NAME", "STYLESHEET_URL",
    "CODE_NAME", "CODE_URL", "DATA_NAME", "DATA_URL", "FRAME_NAME", "FRAME_URL", "PATH_NAME", "PATH_URL",
    "GRAPH_PATH_NAME", "GRAPH_PATH_URL", "IS_NOTE", "IS_TITLE", "BEFORE", "AFTER", "NO_WRAP", "ALT", "ABBR",
    "ACRONYM", "LONGDESC", "SUMMARY", "CAPTION", "BODY_TITLE", "CONTENTS_TITLE", "PAGES_TITLE", "FRAME_TITLE",
    "CODE_TITLE", "DATA_TITLE", "STYLESHEET_TITLE", "IN_CAPTION", "IN_ASSOCIATION", "TAGSET", "TAGSET_ALIAS", "STYLE",
    "_VALUE_", "_NAME_", "XMLMETADATA", "DEPTH", "LEVEL", "PARENTMEMBER", "VALUESCOUNT", "SHAPE", "COORDINATE",
    "DIMENSION", "COLUMNAXIS", "ROWAXIS", "SLICEAXIS", "PAGE_COLUMNS", "NOCENTER", "SECTIONDATA", "QUVFORMAT",
    "UNFORMATTEDVALUE", "UNFORMATTEDTYPE", "UNFORMATTEDWIDTH", "GENFORMAT", "POSITION", "SUPPRESS_CHARSET",
    "OUTPUT_TYPE", "RED", "BLUE", "GREEN", "LIST_INDEX", "DATAENCODING", "CLOSURE", "DATATYPE", "FMTLANG", "DEFWIDTH",
    "END", "FILL", "FUZZ", "MAX", "MIN", "MULTILABEL", "MULTIPLIER", "NOEDIT", "NOTSORTED", "PREFIX", "ROUND", "START",
    "TOP", "BOTTOM", "RIGHT", "LEFT", "KEEPN", "JAVADATE", "JAVATIME", "NO_TOP", "NO_BOTTOM", "VMERGE", "DATA_VIEWER",
    "STYLE_ELEMENT", "ID", "LAST_STACKED_VALUE", "FIRST_STACKED_VALUE", "SUFFIX"};
constexpr int32_t kWidth = 18;

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

}  // namespace

std::string_view yolevtg_text() { return kGrammar; }

int32_t event_variable_number(std::string_view word) {
  for (size_t i = 0; i < kVariables.size(); ++i)
    if (same_word(word, kVariables[i])) return static_cast<int32_t>(i);
  return same_word(word, "COLWIDTH") ? kWidth : -1;
}

std::string_view event_variable_name(int32_t number) {
  return number >= 0 && number < static_cast<int32_t>(kVariables.size()) ? kVariables[static_cast<size_t>(number)]
                                                                          : std::string_view();
}
