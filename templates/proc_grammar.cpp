// The statements of the template procedure as grammar text for the host's
// engine. Action kinds follow the procedure's action codes: 1 end of
// statement, 2 name levels, 3 store name, 4 STORE, 5 access, 6 file, 7 follow,
// 8/12/14/17/22/26/30 statement words, 9 names, 10/13/16/18/19/27/31 execute,
// 11 NOTES, 15 class word, 20 PATH, 21 a PATH store, 23-25 TEST, 28 LIST
// order and key, 29 STATS. Keywords the language writes with "$" are written
// here without it; the "$" is read as its own token.
#include <memory>
#include <string>

#include "host/core/log.h"
#include "templates/proc_state.h"

namespace tmpl {
namespace {
constexpr std::string_view kGrammar = R"GRAMMAR(
statement = body @1 ;
end = ';' | %end ;
dollar = [ '$' ] ;

body = ( 'DEFINE' | 'DEF' ) @14 %name @15 name @9(1) [ '/' store_option ] end @16
     | 'EDIT' @17 name @9(1) [ 'AS' name @9(2) ] [ '/' store_option ] end @18
     | 'END' end @19
     | 'DELETE' @12 name @9(1) [ '/' store_option ] end @13
     | 'LINK' @8 name @9(1) 'TO' name @9(2) [ '/' link_option { link_option } ] end @10
     | 'LIST' @26 [ name @9(1) ] [ '/' list_option { list_option } ] end @27
     | 'SOURCE' @30 [ name @9(1) ] [ '/' source_option { source_option } ] end @31
     | 'TEST' @22 'DATA' '=' name @3 @23(1) [ '/' test_option { test_option } ] end @23(2)
     | ( 'PATH' | 'TMPLPATH' dollar ) path_form end
     | 'TEMPLATE' dollar end ;

name = @2(0) %name @2(1) { '.' %name @2(1) } ;
store_option = 'STORE' @4 '=' name @3 @5 [ '(' %name ')' ] ;
file = %name | %string ;

link_option = 'NOTES' '=' %string @11 | store_option ;

list_option = store_option
            | 'EXPORT_STRINGS' dollar '=' file @6(2)
            | 'IMPORT_STRINGS' dollar '=' file @6(1)
            | 'SORT' '=' sort_key
            | ( 'ASCENDING' | 'A' ) @28(0)
            | ( 'DESCENDING' | 'D' ) @28(1)
            | 'STATS' '=' statistics ;
sort_key = 'SIZE' @28(2) | 'CREATED' @28(3) | 'TYPE' @28(4) | link_word @28(5) | label_word @28(6)
         | ( 'TEMPLATE' dollar | 'PATH' ) @28(7) ;
link_word = 'LINKVAL' dollar | 'LINK' ;
label_word = 'LABEL' | 'NOTES' ;
statistics = 'ALL' @29(-1) | statistic | '(' statistic ',' statistic { ',' statistic } ')' ;
statistic = link_word @29(0) | label_word @29(1) | 'SIZE' @29(2) | 'CREATED' @29(3) ;

source_option = 'FILE' '=' file @6(1) | store_option | 'FOLLOW' @7(1) | 'NOFOLLOW' @7(0) ;

test_option = 'SCALAR' '=' '(' { %name @24(1) '=' scalar_value @24(2) } ')'
            | 'TYPE' '=' '(' @25(0) { %name @25(1) '=' %name @25(2) } ')'
            | 'IMMEDIATE_FLUSH' @23(3)
            | store_option ;
scalar_value = %string | %number | '.' ;

path_form = 'SHOW' @20(4) | 'RESET' @20(5) | 'VERIFY' @20(6)
          | @20(1) [ '(' %name ')' ] path_store { path_store } @20(3) ;
path_store = @21 name @3 @20(2) [ '(' %name ')' ] ;
)GRAMMAR";
}  // namespace

const Grammar* tmplgrm() {
  static std::unique_ptr<Grammar> grammar = [] {
    std::string error;
    auto g = Grammar::load("tmplgrm", kGrammar, &error);
    if (!g) host_log_error(error);
    return g;
  }();
  return grammar.get();
}

}  // namespace tmpl
