// The output statement's grammar: the text is the module's own; the host's
// engine reads it once and checks it is LL(1).
#include "statement/statement_grammar.h"

#include <memory>
#include <string>

#include "host/core/assert.h"
#include "host/core/log.h"

namespace {
// Holds the rules and action marks of the output statement as one text, and turns that text into a
// single shared Grammar the first time it is asked for. stmt_parse fetches the grammar and
// attaches it to a new descriptor; as the parser passes an @ mark, stmt_semantics receives the
// mark's kind and values, and dispatch picks the code to run by kind. The numbers in the text and
// the cases in dispatch therefore form one contract and must change together. A faulty text shows
// up at the first call of statement_grammar(), not at compile time, and callers then have to cope
// with null.
constexpr std::string_view kGrammar = R"GRAMMAR(
# The output statement, after its leading word. Action kinds: 1 refresh the
# template path's macro variable, 2 statement complete, 3 tokenizer option,
# 4 trace, 5 request items (1, group, code, detail), 6 OUTPUT entries,
# 7 preferences, 8-10, 12, 17 session flags, 11 graphics, 13 procedure label,
# 14 decimals, 15 escape characters, 16 monitor, 18 template path, 19 output
# path levels.
# Keywords that carry a "$" in the system's list are written without it.

statement = @1 body @2 statement_end ;
statement_end = ';' | %end ;

body = 'TRACE' trace { trace }
     | @reset @5(1, 1, 99) '_ALL_' 'CLOSE' @send
     | @reset @literals_on destination @literals_off
     | @reset @literals_on selection @literals_off
     | ( 'PATH' | 'TMPLPATH' ) path_form
     | 'LAYOUT' ( @5(1, 16, 1) 'START' { start_option } | @5(1, 16, 2) 'END' )
     | @5(1, 16, 3) 'REGION' { region_option }
     | 'GRAPHICS' graphics
     | session_option { session_option } ;

@reset = 5 (1, 0) ;
# Name literals ('text'n) in destination and selection statements: path levels,
# file, style and tagset names. Kind 3 switches a tokenizer option, on below
# 100 and off above, and reads the tokens ahead again.
@literals_on = 3 (3) ;
@literals_off = 3 (103) ;
@send = 5 (1, 999) ;

# ---- Destinations ----
destination = @5(1, 1, 1) ( 'LISTING' | 'TRADITIONAL' | 'MONOSPACE' | 'CLASSIC' ) [ dest_id ]
                ( selection | { listing_option } @send )
            | @5(1, 1, 5) 'DOCUMENT' [ dest_id ] ( selection | { document_option } @send )
            | @5(1, 1, 17) ( 'OUTPUT' | 'MIXED_OUTPUT' | 'DATASET' | 'TABLE' ) [ dest_id ] output_form
            | @5(1, 1, 7) 'PRINTER' [ dest_id ] printer_rest
            | @5(1, 1, 13) 'PDF' [ dest_id ] printer_rest
            | @5(1, 1, 14) 'PS' [ dest_id ] printer_rest
            | @5(1, 1, 15) 'PCL' [ dest_id ] printer_rest
            | @5(1, 1, 16) 'DISPLAY' [ dest_id ] printer_rest
            | @5(1, 1, 2) ( 'HTML' | 'HTML3' ) [ dest_id ] ( selection | { html_option } @send )
            | @5(1, 1, 9) 'RTF' [ dest_id ] ( selection | { rtf_option } @send )
            | @5(1, 1, 11) ( 'MARKUP' | 'XML' ) [ dest_id ] markup_rest
            | @5(1, 1, 12) tagset_alias [ dest_id ] markup_rest
            | @5(1, 1, 12) %name '.' @5(1, 1, 21) %name [ dest_id ] markup_rest
            | @5(1, 1, 18) ( 'MEASURED' | 'WORD' ) [ dest_id ] ( selection | { measured_option } @send )
            | @5(1, 1, 20) 'PMML' [ dest_id ] ( selection | { pmml_option } @send ) ;

tagset_alias = 'PHTML' | 'HTMLCSS' | 'CHTML' | 'IMODE' | 'WML' | 'WMLOLIST' | 'CSV' | 'CSVALL'
             | 'TROFF' | 'LATEX' | 'DOCBOOK' | 'HTML4' | 'QUVREPORT' | 'MSOFFICE2K' ;

dest_id = '(' [ 'ID' '=' ] @5(1, 4, 9) @5(1, 4, 101) ( %name | %number ) ')' ;

printer_rest = selection | { printer_option } @send ;
markup_rest = selection | { markup_option } @send ;

close = ( 'CLOSE' | '_CLEAR_' ) @5(1, 3) ;
yes = 'YES' | 'ON' ;
no = 'NO' | 'OFF' ;

listing_option = close
               | 'COLSEP' '=' @5(1, 14) %string
               | 'DATAPANEL' '=' datapanel
               | xpopt
               | @5(1, 4, 1) ( 'FILE' | 'BODY' ) '=' file_spec
               | @5(1, 4, 6) 'GPATH' '=' file_spec ;

datapanel = @5(1, 12, -1) 'PAGE' | @5(1, 12, -2) 'DATA' | @5(1, 12, -3) 'FULL' | @5(1, 12, -4) 'NONE'
          | @5(1, 12, 0) %integer ;

xpopt = @5(1, 4, 10) ( 'XPOPT0' | 'XPOPT1' | 'XPOPT2' | 'XPOPT3' | 'XPOPT4' | 'XPOPT5' | 'XPOPT6' | 'XPOPT7'
                     | 'XPOPT8' | 'XPOPT9' | 'XPOPT10' | 'XPOPT11' | 'XPOPT12' | 'XPOPT13' | 'XPOPT14'
                     | 'XPOPT15' ) '=' @5(1, 4, 11) %integer ;

document_option = close
                | 'NAME' '=' @5(1, 7, 1) %name [ '.' @5(1, 7, 2) %name ] [ access ] @5(1, 7, 4)
                | 'DIR' '=' '(' 'PATH' '=' @5(1, 7, 6) [ separator ] path [ access ] @5(1, 7, 7)
                  'LABEL' '=' @5(1, 7, 8) %string ')'
                | ( 'CATALOG' | 'CAT' ) '=' ( @5(1, 7, 10) '_NULL_'
                                            | @5(1, 7, 9) %name [ '.' @5(1, 7, 11) %name ] @5(1, 7, 12) ) ;
access = '(' @5(1, 7, 3) ( 'WRITE' | 'UPDATE' ) ')' ;

# The OUTPUT family: its own selection forms, and entries that name data sets.
output_form = 'SELECT' @5(1, 8, 0) 'NONE' @5(1, 9, 0)
            | 'EXCLUDE' @5(1, 8, 1) 'ALL' @5(1, 9, 1)
            | 'CLEAR' @5(1, 8, 1) @5(1, 9, 1)
            | 'SHOW' @5(1, 8, 2)
            | close @send
            | @5(1, 8, 0) output_entry { output_entry }
            | @send ;
output_entry = path @5(1, 10, 1) @6(1, 0) [ '(' entry_option { entry_option } ')' ] [ '=' data_set ] @6(4) ;
entry_option = 'MATCH_ALL' ( '=' @6(1, 2) %name | @6(1, 1) )
             | 'PERSIST' ( '=' ( 'PROC' @6(1, 3) | 'RUN' @6(1, 4) ) | @6(1, 3) )
             | 'NOWARN' @6(1, 5)
             | ( 'DSCNT' | 'DSCOUNT' ) @6(1, 6) ;
data_set = ( @6(2) %string | @6(2) %name [ '.' @6(5) %name ] ) [ '(' @6(3) ')' ] ;

printer_option = close
               | @5(1, 4, 1) ( 'FILE' | 'BODY' ) '=' file_spec
               | style
               | 'FONTSCALE' '=' @5(1, 2, 1) %number
               | ( 'PRINTER' | 'PRT' ) '=' @5(1, 2, 2) ( %name | %string )
               | 'HOST' @5(1, 2, 4)
               | ( 'DISPLAY' | 'PREVIEW' ) @5(1, 2, 5)
               | 'UNIFORM' @5(1, 2, 7)
               | ( 'POSTSCRIPT' | 'PS' ) @5(1, 2, 8)
               | 'QUV' @5(1, 2, 9)
               | 'PDFMARK' @5(1, 2, 10)
               | 'PCL' @5(1, 2, 11)
               | 'PDF' @5(1, 2, 12)
               | ( 'PDFNOTE' | 'PDFNOTES' ) ( '=' ( yes @5(1, 2, 14) | no @5(1, 2, 15) ) | @5(1, 2, 14) )
               | ( 'NOPDFNOTE' | 'NOPDFNOTES' ) @5(1, 2, 15)
               | 'NOTOC' @5(1, 2, 16)
               | 'STARTPAGE' '=' startpage
               | 'TEXT' '=' @5(1, 2, 29) %string
               | 'COLUMNS' '=' @5(1, 2, 30) %integer
               | ( 'COMPRESSION_LEVEL' | 'COMPRESS' ) '=' @5(1, 2, 31) %integer
               | ( 'IMAGE_DPI' | 'DPI' ) '=' @5(1, 2, 32) %integer
               | 'CONTENTS' ( '=' ( yes @5(1, 2, 40) | no @5(1, 2, 41) ) | @5(1, 2, 40) )
               | 'NOCONTENTS' @5(1, 2, 41)
               | 'BOOKMARKLIST' ( '=' ( ( 'SHOW' | yes ) @5(1, 2, 42) | ( 'NONE' | no ) @5(1, 2, 43)
                                      | 'HIDE' @5(1, 2, 44) ) | @5(1, 2, 42) )
               | 'NOBOOKMARKLIST' @5(1, 2, 43)
               | 'BOOKMARKGEN' ( '=' ( yes @5(1, 2, 45) | no @5(1, 2, 46) ) | @5(1, 2, 45) )
               | 'NOBOOKMARKGEN' @5(1, 2, 46)
               | 'COLOR' ( '=' ( yes @5(1, 2, 50) | no @5(1, 2, 51) | 'FULL' @5(1, 2, 52)
                               | ( 'GRAY' | 'GREY' ) @5(1, 2, 53) | ( 'MONO' | 'BW' ) @5(1, 2, 54) )
                         | @5(1, 2, 50) )
               | 'NOCOLOR' @5(1, 2, 51)
               | 'BACKGROUND' ( '=' ( yes @5(1, 2, 55) | no @5(1, 2, 56) ) | @5(1, 2, 55) )
               | 'NOBACKGROUND' @5(1, 2, 56)
               | anchor
               | 'BASE' '=' @5(1, 4, 61) %string
               | 'AUTHOR' '=' @5(1, 4, 69) %string
               | 'SUBJECT' '=' @5(1, 4, 74) %string
               | 'KEYWORDS' '=' @5(1, 4, 73) %string
               | newfile ;

startpage = yes @5(1, 2, 20) | no @5(1, 2, 21) | ( 'NOW' | 'COLUMN_NOW' ) @5(1, 2, 22) | 'NEVER' @5(1, 2, 23)
          | 'PAGE_NOW' @5(1, 2, 24) | 'ODD_PAGE_NOW' @5(1, 2, 25) | 'EVEN_PAGE_NOW' @5(1, 2, 26)
          | 'BLANK_NOW' @5(1, 2, 27) ;

style = ( 'STYLE' | 'PALETTE' ) '=' @5(1, 4, 23) %name [ '.' @5(1, 4, 24) %name ] ;
anchor = ( 'ANCHOR' | 'BOOKMARK' | 'NAMED_DEST' | 'NAMEDEST' ) '=' @5(1, 4, 60) %string ;
newfile = 'NEWFILE' '=' ( 'NONE' @5(1, 4, 40, 0) | 'PROC' @5(1, 4, 40, 1) | ( 'TABLE' | 'OUTPUT' ) @5(1, 4, 40, 2)
                        | 'PAGE' @5(1, 4, 40, 3) | 'BYGROUP' @5(1, 4, 40, 5) ) ;
record_separator = ( 'RECORD_SEPARATOR' | 'RECORD_SEPERATOR' | 'RECSEP' | 'RS' ) '='
                   ( @5(1, 4, 25, 1) %string | 'NONE' @5(1, 4, 25, 2) ) ;
trantab = 'TRANTAB' '=' @5(1, 4, 26) %name ;
encoding = 'ENCODING' '=' @5(1, 4, 68) ( %string | %name ) ;
gtitles = ( 'GTITLE' | 'GTITLES' ) @5(1, 4, 28, 1) | ( 'NOGTITLE' | 'NOGTITLES' ) @5(1, 4, 28, 0)
        | ( 'GFOOTNOTE' | 'GFOOT' ) @5(1, 4, 29, 1) | ( 'NOGFOOTNOTE' | 'NOGFOOT' ) @5(1, 4, 29, 0) ;

# File references: a quoted path, a fileref, or a dotted catalog entry,
# each with optional sub-options.
file_spec = @5(1, 4, 100) %string [ file_options ]
          | @5(1, 4, 101) %name { '.' @5(1, 4, 102) %name } [ file_options ]
          | @5(1, 4, 103) file_options ;
file_options = '(' file_option { file_option } ')' ;
file_option = 'URL' '=' ( @5(1, 4, 200, 1) %string | 'NONE' @5(1, 4, 200, 2) )
            | ( 'NO_BOTTOM_MATTER' | 'NOBOT' ) @5(1, 4, 201)
            | ( 'NO_TOP_MATTER' | 'NOTOP' ) @5(1, 4, 202)
            | 'DYNAMIC' @5(1, 4, 203)
            | 'TITLE' '=' @5(1, 4, 204) %string
            | 'INCLUDE' '=' ( @5(1, 4, 205, 1) %string
                            | @5(1, 4, 205, 2) %name { '.' @5(1, 4, 205, 3) %name } ) ;

# The options HTML and the markup family share; the markup family adds its
# document and tagset options, the measured destination has TABLEROWS where
# the markup family has OPTIONS, and only HTML knows CSS.
html_option = web_option | 'CSS' @5(1, 4, 31, 1) ;
markup_option = web_option | tagset_option
              | 'OPTIONS' '(' { @5(1, 15, 12) %name '=' @5(1, 15, 13) %string } ')' ;
measured_option = web_option | tagset_option
                | 'TABLEROWS' '=' @5(1, 2, 34) %integer ;
web_option = close
           | @5(1, 4, 1) ( 'FILE' | 'BODY' ) '=' file_spec
           | @5(1, 4, 2) 'FRAME' '=' file_spec
           | @5(1, 4, 3) 'CONTENTS' '=' file_spec
           | @5(1, 4, 4) 'PAGE' '=' file_spec
           | @5(1, 4, 5) 'PATH' '=' file_spec
           | @5(1, 4, 6) 'GPATH' '=' file_spec
           | @5(1, 4, 7) 'STYLESHEET' ( '=' file_spec | @5(1, 4, 31, 1) )
           | @5(1, 4, 8) 'CODE' '=' file_spec
           | style
           | gtitles
           | ( 'DEVICE' | 'DEV' ) '=' @5(1, 4, 22) %name
           | 'MARK' @5(1, 4, 30) %string
           | newfile
           | record_separator
           | trantab
           | encoding
           | anchor
           | 'BASE' '=' @5(1, 4, 61) %string
           | 'METATEXT' '=' @5(1, 4, 62) %string
           | 'HEADTEXT' '=' @5(1, 4, 63) %string
           | 'ARCHIVE' '=' @5(1, 4, 64) %string
           | 'CODEBASE' '=' @5(1, 4, 65) %string
           | 'CLASSID' '=' @5(1, 4, 66) %string
           | 'CHARSET' '=' @5(1, 4, 67) %string
           | ( 'ATTRIBUTES' | 'ATTR' ) '=' @5(1, 4, 50, 1) '(' { attribute_entry } ')' @5(1, 4, 55, 1)
           | ( 'PARAMETERS' | 'PARM' ) '=' @5(1, 4, 50, 2) '(' { parameter_entry } ')' @5(1, 4, 55, 2)
           | 'TEXT' '=' @5(1, 15, 11) %string ;
tagset_option = @5(1, 4, 12) 'DATA' '=' file_spec
              | 'AUTHOR' '=' @5(1, 4, 69) %string
              | 'OPERATOR' '=' @5(1, 4, 70) %string
              | 'ALIAS' '=' @5(1, 4, 75) %string
              | ( 'TYPE' | 'TAGSET' ) '=' @5(1, 4, 72) ( tagset_alias | %name [ '.' @5(1, 4, 71) %name ] )
              | 'EVENT' '=' @5(1, 15, 1) %name [ '(' event_option { event_option } ')' ] ;
event_option = 'TEXT' '=' @5(1, 15, 2) %string
             | 'NAME' '=' @5(1, 15, 3) %string
             | 'LABEL' '=' @5(1, 15, 4) %string
             | 'URL' '=' @5(1, 15, 5) %string
             | 'TARGET' '=' @5(1, 15, 6) %string
             | 'FILE' '=' @5(1, 15, 8) ( 'BODY' | 'CONTENTS' )
             | style
             | 'START' @5(1, 15, 9)
             | 'FINISH' @5(1, 15, 10) ;

attribute_entry = ( @5(1, 4, 51, 1) %name | @5(1, 4, 52, 1) %string ) ( '=' @5(1, 4, 53, 1) %string | @5(1, 4, 53, -1) ) ;
parameter_entry = ( @5(1, 4, 51, 2) %name | @5(1, 4, 52, 2) %string ) ( '=' @5(1, 4, 53, 2) %string | @5(1, 4, 53, -2) ) ;

rtf_option = close
           | @5(1, 4, 1) ( 'FILE' | 'BODY' ) '=' file_spec
           | @5(1, 4, 5) 'PATH' '=' file_spec
           | style
           | gtitles
           | newfile
           | record_separator
           | trantab
           | encoding
           | anchor
           | ( 'OUTLINE' @5(1, 4, 32, 1) | 'NOOUTLINE' @5(1, 4, 32, 0) )
           | ( 'LSTPIPE' @5(1, 4, 33, 1) | 'NOLSTPIPE' @5(1, 4, 33, 0) )
           | ( 'KEEPN' @5(1, 4, 34, 1) | 'NOKEEPN' @5(1, 4, 34, 0) )
           | ( 'BODYTITLE' @5(1, 4, 35, 1) | 'NOBODYTITLE' @5(1, 4, 35, 0) )
           | 'QUVDATE' @5(1, 4, 36)
           | 'DATAPANEL' '=' datapanel
           | 'BASE' '=' @5(1, 4, 61) %string
           | 'CHARSET' '=' @5(1, 4, 67) %string
           | 'AUTHOR' '=' @5(1, 4, 69) %string
           | 'OPERATOR' '=' @5(1, 4, 70) %string
           | 'SECTIONDATA' '=' @5(1, 4, 76) %string
           | 'TROWDATA' '=' @5(1, 4, 77) %string
           | 'WORDSTYLE' '=' @5(1, 4, 78) %string
           | 'HEADERRULESTYLE' '=' @5(1, 4, 79) %string
           | 'FOOTERRULESTYLE' '=' @5(1, 4, 80) %string
           | 'HEADERY' '=' @5(1, 4, 37) %integer
           | 'FOOTERY' '=' @5(1, 4, 38) %integer
           | 'STARTPAGE' '=' startpage
           | 'TEXT' '=' @5(1, 2, 29) %string
           | 'COLUMNS' '=' @5(1, 2, 30) %integer
           | 'HOST' @5(1, 2, 4)
           | 'QUV' @5(1, 2, 9)
           | 'FONTPAD' '=' @5(1, 2, 17) %number
           | 'FONTSCALE' '=' @5(1, 2, 1) %number
           | 'CONTENTS' ( '=' ( yes @5(1, 2, 40) | no @5(1, 2, 41) ) | @5(1, 2, 40) )
           | 'NOCONTENTS' @5(1, 2, 41)
           | ( 'IMAGE_DPI' | 'DPI' ) '=' @5(1, 2, 32) %integer
           | 'PREPAGE' '=' @5(1, 2, 33) %string
           | 'TOC_DATA' @5(1, 2, 35, 0)
           | 'NOTOC_DATA' @5(1, 2, 35, 1) ;

pmml_option = close
            | @5(1, 4, 1) ( 'FILE' | 'BODY' ) '=' file_spec
            | @5(1, 4, 5) 'PATH' '=' file_spec
            | record_separator
            | trantab
            | 'CHARSET' '=' @5(1, 4, 67) %string
            | encoding ;

# ---- Selection lists and output paths ----
selection = 'SELECT' @5(1, 8, 0) selection_list
          | 'EXCLUDE' @5(1, 8, 1) selection_list
          | 'SHOW' @5(1, 8, 2) ;
selection_list = 'ALL' @5(1, 9, 1) | 'NONE' @5(1, 9, 0) | 'DEFAULT' @5(1, 9, 2)
               | selection_entry { selection_entry } ;
selection_entry = path [ '(' selection_flag { selection_flag } ')' ] @5(1, 10, 0) ;
selection_flag = 'PERSIST' @5(1, 11) | 'NOWARN' @5(1, 13) ;

separator = '.' | '/' | '\' ;
path = @19(0) level { separator level } ;
level = @19(1) ( %name | %string ) [ '#' @19(2) %integer ] ;

# ---- Template path ----
path_form = 'SHOW' @18(4)
          | 'RESET' @18(5)
          | 'VERIFY' @18(6)
          | @18(1) [ '(' @18(10) path_mode ')' ] path_store { path_store } @18(3) ;
path_mode = 'APPEND' | 'A' | 'REMOVE' | 'R' | 'PREPEND' | 'P' ;
# The access word is READ (R), WRITE (W) or UPDATE (U); any other word, or no
# ")" after it, skips the store.
path_store = @18(2) %name [ '.' @18(7) %name ] [ '(' @18(8) %name access_end ] @18(9) ;
access_end = ')' | @18(11) ;

# ---- Layout ----
start_option = 'WIDTH' '=' @5(1, 16, 21) %number [ unit ]
             | 'HEIGHT' '=' @5(1, 16, 22) %number [ unit ]
             | 'COLUMN_GUTTER' '=' @5(1, 16, 23) %number [ unit ]
             | 'ROW_GUTTER' '=' @5(1, 16, 24) %number [ unit ]
             | 'COLUMN_WIDTHS' '=' '(' { @5(1, 16, 25) %number [ unit ] } ')'
             | 'ROW_HEIGHTS' '=' '(' { @5(1, 16, 26) %number [ unit ] } ')'
             | 'COLUMNS' '=' @5(1, 16, 61) %integer
             | 'ROWS' '=' @5(1, 16, 62) %integer
             | 'ENTIREPAGE' '=' @5(1, 16, 83) ;
region_option = 'WIDTH' '=' @5(1, 16, 21) %number [ unit ]
              | 'HEIGHT' '=' @5(1, 16, 22) %number [ unit ]
              | 'X' '=' @5(1, 16, 27) %number [ unit ]
              | 'Y' '=' @5(1, 16, 28) %number [ unit ]
              | 'COLUMN' '=' @5(1, 16, 63) %integer
              | 'ROW' '=' @5(1, 16, 64) %integer
              | 'COLUMN_SPAN' '=' @5(1, 16, 65) %integer
              | 'ROW_SPAN' '=' @5(1, 16, 66) %integer
              | 'CHAIN' @5(1, 16, 81)
              | 'CONTINUE' @5(1, 16, 82) ;
unit = @5(1, 16, 40) ( 'PT' | 'IN' | 'CM' | 'PX' | '%' | 'PCT' | 'MM' | 'SPX' | 'WT' | 'EM' | 'EX' | 'PC' ) ;

# ---- Trace ----
trace = 'METHODS' @4(0, 0)
      | ( 'DATASETS' | 'DS' ) @4(0, 6)
      | 'RC' @4(0, 7)
      | ( 'OUTPUT' | 'ON' ) @4(0, 8) [ '(' { output_trace } ')' | '/' { output_trace } ]
      | 'VALID_NAMES' @4(0, 11)
      | 'OFF' @4(99, 0)
      | 'ALLOFIT' @4(99, 1)
      | 'NOTES' @4(1, 0) { 'GENERIC' @4(1, 12) | 'LISTING' @4(1, 16) } ;
output_trace = 'GENERIC' @4(0, 12) | 'LABEL' @4(0, 13) | 'LISTING' @4(0, 16) | ( 'EXCLUDE' | 'EXCLUDED' ) @4(0, 19) ;

# ---- Graphics ----
graphics = 'OFF' @11(0, 0) | [ 'ON' ] @11(0, 1) [ '/' graphics_option { graphics_option } ] ;
graphics_option = 'IMAGEFMT' '=' [ @11(1, 1) image_format ]
                | 'PERSIST' ( '=' ( 'PROC' @11(2, 2) | 'RUN' @11(2, 1) ) | @11(2, 0) )
                | 'STIMER' @11(4, 0)
                | 'ANTIALIAS' ( '=' ( 'ON' @11(5, 1) | 'OFF' @11(5, 2) ) | @11(5, 0) )
                | 'NOANTIALIAS' @11(5, 2)
                | 'IMAGENAME' '=' @11(6, 0) %string
                | 'TEST' @11(7, 0)
                | 'BORDER' '=' ( 'OFF' @11(8, 0) | 'ON' @11(8, 1) )
                | 'RESET' @11(9, 0) ;
image_format = 'STATIC' | 'STATICMAP' | 'BMP' | 'DIB' | 'EMF' | 'EPSI' | 'GIF' | 'JAVA' | 'JPEG' | 'JFIF'
             | 'PBM' | 'PCD' | 'PICT' | 'PNG' | 'PS' | 'QUVEMF' | 'TIFF' | 'WMF' | 'XBM' | 'XPM' ;

# ---- Session options ----
session_option = 'VERIFY' ( [ '=' ] verify_level | @12(1) )
               | 'NOVERIFY' @12(0)
               | 'RBEST' ( [ '=' ] ( 'ON' @8(1) | 'OFF' @8(0) ) | @8(1) )
               | 'NORBEST' @8(0)
               | ( 'PROCTITLE' | 'PTITLE' ) ( [ '=' ] ( 'ON' @9(1) | 'OFF' @9(0) ) | @9(1) )
               | ( 'NOPROCTITLE' | 'NOPTITLE' ) @9(0)
               | 'RESULTS' ( [ '=' ] ( 'ON' @10(1) | 'OFF' @10(0) ) | @10(1) )
               | 'NORESULTS' @10(0)
               | 'DECIMAL_ALIGN' ( [ '=' ] ( ( 'ON' | 'YES' ) @10(11) | ( 'OFF' | 'NO' ) @10(10) ) | @10(11) )
               | 'NODECIMAL_ALIGN' @10(10)
               | 'USEGOPT' @17(1)
               | 'NOUSEGOPT' @17(0)
               | ( 'PROCLABEL' | 'PLABEL' ) [ '=' ] @13 %string
               | ( 'MAXDECIMALS' | 'MAXDEC' ) [ '=' ] @14 %integer
               | 'ESCAPECHAR' [ '=' ] @15 %string
               | 'PREFERENCES' @7
               | 'MONITOR' @16 ;
verify_level = ( 'WARN' | 'ON' ) @12(1) | 'ERROR' @12(2) | 'GENERATE' @12(3) | 'OFF' @12(0) ;
)GRAMMAR";
}  // namespace

// Hands out a view of the constant without copying it or loading the grammar, so it works even
// when the text is faulty and statement_grammar() gives null. The characters belong to a string
// literal and live as long as the program, so a caller may keep the view. The text comes back
// whole, with its # remarks and the line break that follows the opening delimiter.
std::string_view statement_grammar_text() { return kGrammar; }

// Loads on the first call and afterwards returns the same pointer, so parses share one read-only
// grammar and the cost of reading the text is paid once. The caller borrows the pointer and must
// not delete it. Null is a possible result that has to be tested before use: stmt_parse then marks
// the control record as failed and returns st::reported without logging, relying on the ERROR line
// written here. It logs by itself only when the grammar exists but the descriptor could not be
// allocated.
const Grammar* statement_grammar() {
  // The lambda is called on the spot, so that loading, logging and checking all belong to the
  // initialisation of one static. The language runs this once, even if several threads arrive
  // together; the others wait until it is finished. A null result also counts as initialised, so a
  // faulty text is neither read nor logged again by later calls, whereas an exception leaving the
  // lambda would make the next call start over. Nothing called from inside the lambda may call
  // statement_grammar() again, because re-entering a static's initialisation is undefined
  // behaviour.
  static std::unique_ptr<Grammar> grammar = [] {
    // Receives the reason for a failed load through the pointer passed below. It is looked at only
    // when no grammar came back, so its content after a success plays no part. It lives only as
    // long as the lambda, which is why the message has to be logged before the return.
    std::string error;
    // The whole text is read here, rules for rarely used destinations included, so a mistake in
    // one rule can cost every output statement its grammar and not just the statements that use
    // that rule. When adding an alternative, keep it distinguishable by its first token: a
    // destination goes to selection on SELECT, EXCLUDE or SHOW, and otherwise to its option list,
    // which may be empty and ends in @send. The text is a constant with static storage, so it
    // outlives the grammar built from it.
    std::unique_ptr<Grammar> g = Grammar::load("output statement", kGrammar, &error);
    // This is the one place where the reason for a faulty grammar reaches the log. The line must
    // stay as long as the function can return null, because stmt_parse answers null with
    // st::reported, a status for which stmt_semantics likewise adds no message of its own. Without
    // it the statement would fail with no explanation. It comes ahead of the assertion so that the
    // reason is already written if the check stops the program.
    if (!g) host_log_error("The output statement's grammar is faulty: " + error);
    // A faulty text is an error in the program itself, not in the user's statement, hence an
    // assertion on top of the log line. It tests g while the local still owns the grammar, before
    // the return moves it out. Callers cannot take it as a promise of a non-null result: if
    // execution continues past it, the null is stored and returned.
    YOL_ASSERT(g);
    // Returning the local by name moves the ownership into the static without an explicit
    // std::move; a unique_ptr cannot be copied. The grammar object itself stays at the same
    // address, and a null passes through in the same way.
    return g;
  }();
  // Lends the raw pointer while the static keeps ownership until the program's static objects are
  // destroyed, so it must not be used after that point. new_descriptor stores this pointer in the
  // descriptor of a parse, and stmt_parse gives back only the descriptor's own memory to the pool;
  // the grammar remains for the next statement.
  return grammar.get();
}
