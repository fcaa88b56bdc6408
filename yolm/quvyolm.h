// The template compiler module: its class-lookup entry and the set-ups that
// give the template classes of the main module their compile-side methods.
// Each template class of the main module names "QUVYOLM " as its second
// module, and the class system calls this entry while it builds the class;
// the matching set-up then binds its methods to that class. TEMPLATE.TAGSET
// is this module's own class.
#pragma once
#include "dsup/module_frame.h"
#include "host/classes/methods.h"
#include "host/classes/classes.h"

#include <span>
#include <string>
#include <string_view>

YOL_EXPORT Status quvyolm(int32_t flag, ClassRequest** request);

Status yoltmp2l(ClassRequest* request);  // TEMPLATE.TEMPLATE
Status yoltbl2l(ClassRequest* request);  // TEMPLATE.TABLE
Status yolcol2l(ClassRequest* request);  // TEMPLATE.COLUMN
Status yoltit2l(ClassRequest* request);  // TEMPLATE.TITLE, for titles, headers and footers

// The parts of TEMPLATE.TEMPLATE's set-up, one per file: the compile side
// (parse, semantics and their helpers) and the source listing.
Status yoltmp2l_compile(ClassRequest* request);
Status yoltmp2l_source(ClassRequest* request);
Status yoltre2l(ClassRequest* request);  // TEMPLATE.TREE
Status yoltagl(ClassRequest* request);   // TEMPLATE.TAGSET, the whole class
// The tagset grammar (`yoltagg`): its whole text (the statements every class
// shares, then the tagset's settings), and its 72 symbols in table order.
const std::string& yoltagg_text();
std::span<const std::string_view> yoltagg_tokens();
// The parts of the title, column and table set-ups beside their writers.
Status yoltit2l_compile(ClassRequest* request);
Status yoltit2l_source(ClassRequest* request);
Status yolcol2l_compile(ClassRequest* request);
Status yolcol2l_source(ClassRequest* request);
Status yoltbl2l_compile(ClassRequest* request);
Status yoltbl2l_source(ClassRequest* request);
// TEMPLATE.EVENT (a class of the markup module that names this one second):
// parse, semantics, persist_yourself, source and print_cmd.
Status yolevt2l(ClassRequest* request);
Status yolevt2l_compile(ClassRequest* request);
Status yolevt2l_source(ClassRequest* request);
