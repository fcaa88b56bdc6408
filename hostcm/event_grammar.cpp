/*
 * Supplies the grammar and the symbol list for parsing the statements of a tagset event, both as
 * constant data. The actions of a statement form a flat sequence whose order carries the
 * structure: PUT "x" / IF a; gives 31(1, 0) for the command, 33(1) for the string, 39(1) and 39(3)
 * for the condition, 33(4) for the name and 31(999) for the end. The argument before 39(1) belongs
 * to the command, the one after it to the condition. The action numbers in the text are plain
 * digits, so a change to evact in the header must be repeated here by hand.
 */
#include "hostcm/event_grammar.h"

#include <array>

namespace {

// Action values: 31(1, t) a command of type t (yol/include/event_records.h,
// evcmd), 33(k) an argument of kind k (evarg), 36(s) a variable set (evset),
// 39(t) a condition type (evcond). A value action stands after its token.
//
// "/" starts a condition, with two exceptions where it can start none: inside
// parentheses and index brackets it divides, and in an EVAL's expression it
// divides unless a condition word (WHEN, IF, WHERE, BREAKIF, WHILE) follows,
// so an EVAL's condition names its type.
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
        | 'EVAL' @34(1, 18) '$' variable eval_expression @31(999)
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
variable = '$' %name @33(10) | %name @33(8) [ '[' { inner_item } ']' @33(27) ] ;
call = '(' { inner_item } ')' @33(13) ;
stream = %name @33(28) | '$' variable ;
variable_set = 'EVENT' @36(1) | ( 'MEM' | 'MEMORY' ) @36(2) | 'STYLE' @36(3) | 'DYNAMIC' @36(4)
             | 'STREAM' @36(5) | '$' %name @36(6) @33(8) ;

expression = expression_item { expression_item } ;
expression_item = put_value
                | operator @33(14)
                | '(' @33(15) { inner_item } ')' @33(16)
                | ',' @33(17) ;
inner_item = expression_item | '/' @33(14) ;
eval_expression = expression [ '/' eval_after_slash ] ;
eval_after_slash = @39(1) condition_type [! ( '!' | '^' | '~' ) @40 ] condition_body
                 | @33(14) eval_expression ;
operator = '+' | '-' | '*' | '**' | '^' | '~' | '>' | '<' | '>=' | '=<' | '=>' | '<=' | '^=' | '~=' | '!=' | '><'
         | '<>' | '=' | '&' | '!'
         | '|' | '||' | '!!' | ':' | '?' | 'NOT' | 'MIN' | 'MAX' | 'AND' | 'OR' | 'LIKE' | 'IN' | 'GT' | 'GE'
         | 'NE' | 'EQ' | 'LE' | 'LT' | 'BETWEEN' ;

condition = '/' @39(1) [ condition_type ] [! ( '!' | '^' | '~' ) @40 ] condition_body ;
condition_type = 'WHEN' @39(2) | 'IF' @39(3) | 'WHERE' @39(4) | ( 'BREAKIF' | 'BREAK_IF' ) @39(5) | 'WHILE' @39(6) ;
condition_body = condition_function | expression ;
condition_function = ( 'CMP' @33(21) | 'ANY' @33(22) | ( 'EXISTS' | 'EXIST' ) @33(23) | 'CONTAINS' @33(24) )
                     '(' { inner_item } ')' @33(20) ;
)GRAMMAR";

// The event grammar's vocabulary in the host parser's symbol order: the
// lexical classes, the punctuation, then the keywords (a trailing "$" marks
// the keywords that begin a control statement). Stored listings number the
// symbols by this order, so it never changes.
constexpr std::array<std::string_view, 408> kTokens = {
    "endjb", "namex", "qs", "int", "nbr", "compound", "fmt", "date", "time", "datetime", "missing", "vliteral",
    "catname", "quvds", "r1", "r2", "r3", "r4", "r5", "!", "!!", "$", "&", "(", ")", "*", "**", "+", ",", "-", "/",
    ":", ";", "<", "<=", "<>", "=", "=<", "=>", ">", "><", ">=", "?", "@", "ABBR", "ABSTRACT", "ACRONYM",
    "ACTIVELINKCOLOR", "AFTER", "ALL", "ALT", "ANCHOR", "AND", "ANY", "ARCHIVE", "ASIS", "ATTR_NAME", "ATTR_VALUE",
    "AUTHOR", "BACKGROUND", "BACKGROUNDIMAGE", "BASENAME", "BEFORE", "BETWEEN", "BLOCK", "BLUE", "BODY",
    "BODYSCROLLBAR", "BODYSIZE", "BODY_NAME", "BODY_TITLE", "BODY_URL", "BORDERBOTTOMCOLOR$", "BORDERBOTTOMSTYLE$",
    "BORDERBOTTOMWIDTH$", "BORDERCOLOR", "BORDERCOLORDARK", "BORDERCOLORLIGHT", "BORDERLEFTCOLOR$",
    "BORDERLEFTSTYLE$", "BORDERLEFTWIDTH$", "BORDERRIGHTCOLOR$", "BORDERRIGHTSTYLE$", "BORDERRIGHTWIDTH$",
    "BORDERSTYLE$", "BORDERTOPCOLOR$", "BORDERTOPSTYLE$", "BORDERTOPWIDTH$", "BORDERWIDTH", "BOTTOM", "BOTTOMMARGIN",
    "BREAK", "BREAKIF", "BREAK_IF", "BULLET", "CAPTION", "CELLHEIGHT$", "CELLPADDING", "CELLSPACING", "CELLWIDTH$",
    "CLABEL", "CLASSID", "CLOSE", "CLOSESTREAM", "CLOSURE", "CMP", "CODE", "CODEBASE", "CODE_NAME", "CODE_TITLE",
    "CODE_URL", "COLCOUNT", "COLEND", "COLSPAN", "COLSTART", "COLUMNAXIS", "COLWIDTH", "COL_ID", "CONTAINS",
    "CONTENTPOSITION", "CONTENTS", "CONTENTSCROLLBAR", "CONTENTSIZE", "CONTENTS_NAME", "CONTENTS_TITLE",
    "CONTENTS_URL", "CONTINUE$", "CONTRASTCOLOR", "COORDINATE", "CR", "CSSSTYLE", "CSSTEXT", "DATA", "DATAENCODING",
    "DATATYPE", "DATA_NAME", "DATA_ROW", "DATA_TITLE", "DATA_URL", "DATA_VIEWER", "DATE", "DEFAULT", "DEFWIDTH",
    "DELSTREAM", "DEPTH", "DESCRIPTION", "DEST_FILE", "DIMENSION", "DNAME", "DO$", "DONE$", "DOVARS$", "DROPSHADOW",
    "DYNAMIC", "ELSE$", "EMPTY", "ENCODING", "END", "ENDCOLOR", "EQ", "EVAL", "EVENT", "EVENT_NAME", "EXIST",
    "EXISTS", "FALSE", "FILE", "FILL", "FILLRULEWIDTH", "FINISH", "FIRSTPAGE", "FIRST_STACKED_VALUE", "FLUSH",
    "FLYOVER", "FMTLANG", "FONT", "FONT_FACE", "FONT_SIZE", "FONT_STYLE", "FONT_WEIGHT", "FONT_WIDTH", "FOREGROUND",
    "FRAME", "FRAMEBORDER", "FRAMEBORDERWIDTH", "FRAMESPACING", "FRAME_NAME", "FRAME_TITLE", "FRAME_URL", "FUZZ",
    "GE", "GENFORMAT", "GRADIENT_DIRECTION", "GRAPH_PATH_NAME", "GRAPH_PATH_URL", "GREEN", "GT", "HIDDEN", "HREF",
    "HREFTARGET", "HTMLCLASS", "HTMLCONTENTTYPE", "HTMLDOCTYPE", "HTMLID", "HTMLSTYLE", "ID", "IF", "IMAGE",
    "IMAGESTYLE", "IN", "INDENT", "IN_ASSOCIATION", "IN_CAPTION", "IS_NOTE", "IS_STACKED", "IS_TITLE", "ITERATE$",
    "JAVADATE", "JAVATIME", "JUST", "KEEPN", "LABEL", "LANGUAGE", "LAST_STACKED_VALUE", "LE", "LEFT", "LEFTMARGIN",
    "LEVEL", "LF", "LIKE", "LINESTYLE", "LINETHICKNESS", "LINKCOLOR", "LISTENTRYANCHOR", "LISTENTRYDBLSPACE",
    "LIST_INDEX", "LONGDESC", "LT", "MACROVAR", "MARKERSIZE", "MARKERSYMBOL", "MAX", "MEM", "MEMORY", "MIN", "MINOR",
    "MISSING", "MULTILABEL", "MULTIPLIER", "MVAR", "NAME", "NDENT", "NE", "NEUTRALCOLOR", "NEXT$", "NL", "NMACROVAR",
    "NMVAR", "NO", "NOBASE", "NOBREAKSPACE", "NOCENTER", "NOEDIT", "NOT", "NOTES", "NOTSORTED", "NO_BOTTOM", "NO_TOP",
    "NO_WRAP", "OFF", "OFFSET", "ON", "OPEN", "OPENSTREAM", "OPERATOR", "OR", "OUTPUTHEIGHT", "OUTPUTWIDTH",
    "OUTPUT_LABEL", "OUTPUT_NAME", "OUTPUT_TYPE", "OVERHANGFACTOR", "PAGEBREAKHTML", "PAGES", "PAGES_NAME",
    "PAGES_TITLE", "PAGES_URL", "PAGE_COLUMNS", "PAGE_COUNT", "PARENTMEMBER", "PATH", "PATH_NAME", "PATH_URL",
    "POSITION", "POSTHTML", "POSTIMAGE", "POSTTEXT", "PRECISION", "PREFIX", "PREHTML", "PREIMAGE", "PRETEXT",
    "PROC_COUNT", "PROC_NAME", "PROTECTSPECIALCHARS", "PURE_STYLE", "PUT", "PUTL", "PUTLOG", "PUTQ", "PUTSTREAM",
    "PUTVARS", "RAWVALUE", "RED", "REF_ID", "RIGHT", "RIGHTMARGIN", "ROUND", "ROW", "ROWAXIS", "ROWSPAN", "RULES",
    "QUVFORMAT", "QUVLONGVERSION", "QUVVERSION", "SCALE", "SECTION", "SECTIONDATA", "SET", "SHAPE", "SLICEAXIS",
    "SPACE", "SPLIT", "START", "STARTCOLOR", "STATE", "STOP$", "STREAM", "STYLE", "STYLESHEET_NAME",
    "STYLESHEET_TITLE", "STYLESHEET_URL", "STYLE_ELEMENT", "SUFFIX", "SUMMARY", "SUPPRESS_CHARSET", "TAGATTR",
    "TAGSET", "TAGSET_ALIAS", "TAG_NAME", "TARGET", "TEXT", "TEXT_DECORATION$", "THRESHOLD", "TICKDISPLAY", "TIME",
    "TITLE", "TOC_LEVEL", "TOP", "TOPMARGIN", "TOTAL_PAGE_COUNT", "TOTAL_PROC_COUNT", "TRANSPARENCY", "TRANTAB",
    "TRIGGER", "TRIGGER_NAME", "TRUE", "TYPE", "UNBLOCK", "UNFORMATTEDTYPE", "UNFORMATTEDVALUE", "UNFORMATTEDWIDTH",
    "UNSET", "URL", "VALUE", "VALUESCOUNT", "VISITEDLINKCOLOR", "VJUST", "VMERGE", "WATERMARK", "WHEN", "WHERE",
    "WHILE$", "WIDTH", "XDENT", "XMLDATAFORM", "XMLMETADATA", "XMLSCHEMA", "YES", "[", "]", "^", "^=", "_ALL_",
    "_NAME_", "_NO_", "_OFF_", "_ON_", "_UNDEFINE_", "_UNDEF_", "_UND_", "_VALUE_", "_YES_", "|", "||", "~", "~=",
    "$$$",
};

}  // namespace

// The view refers to constant static data, so it stays valid for the whole run and the caller
// frees nothing. EVAL, DO and DONE write 31(999) in their own rules, while the other commands get
// it from command_end; a new command needs one of the two. EVAL handles the slash within its
// expression: in EVAL $x a / b / IF c the first slash becomes operator 33(14), and the second,
// with IF after it, opens the condition with 39(1) and 39(3). A bare PURE_STYLE writes 4(2, 5, 1);
// with "=" a second setting follows for the value.
std::string_view yolevtg_text() { return kGrammar; }

// A symbol's number is its position, counted from 0 here: the 19 lexical classes take 0 to 18 and
// "!" is 19. The list is not sorted throughout, as QUVFORMAT stands after RULES, so a binary
// search by text would miss entries. A search must also allow for the trailing "$", since DO is
// stored as "DO$", and must respect case, since "date" is a lexical class and "DATE" a keyword.
// The array's size is fixed: one entry too many does not compile, but one too few leaves an empty
// view at the end and shifts the numbers after the gap.
std::span<const std::string_view> yolevtg_tokens() { return kTokens; }
