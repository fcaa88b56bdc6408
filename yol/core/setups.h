// The class set-ups of the main module and the lookup entry that calls them.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "dsup/module_frame.h"
#include "host/classes/classes.h"

YOL_EXPORT Status quvyol(int32_t flag, ClassRequest** request);
// Every (package, class) the entry answers, for tests that build them all.
std::vector<std::pair<std::string, std::string>> quvyol_classes();

Status yol(ClassRequest* request);  // YOL.YOL
Status yoltrnd(ClassRequest* request);  // YOL.STRING_MANAGER
Status yolfmt(ClassRequest* request);   // YOL.FORMAT
Status yolxop(ClassRequest* request);   // YOL.EXP_OP
Status yolstore(ClassRequest* request);  // YOL.OBJECTSTORE
Status yolfmtbi(ClassRequest* request);  // FORMAT.QUVREPORT
Status yolfmtst(ClassRequest* request);  // FORMAT.STREAM
Status yolosm(ClassRequest* request);   // YOL.OS_MANAGER
Status yoltmpl(ClassRequest* request);  // TEMPLATE.TEMPLATE
Status yoltcol(ClassRequest* request);  // TEMPLATE.COLUMN
Status yolttit(ClassRequest* request);  // TEMPLATE.TITLE (and header, footer, note)
Status yolttab(ClassRequest* request);  // TEMPLATE.TABLE
Status yolttre(ClassRequest* request);  // TEMPLATE.TREE
Status yoltyled(ClassRequest* request);  // TEMPLATE.STYLE
Status yolserv(ClassRequest* request);  // YOL.SERVER
Status yoldir(ClassRequest* request);   // YOL.DIRECTORY
Status yoldsul(ClassRequest* request);   // YOL.DSUPER
Status yoldatl(ClassRequest* request);   // YOL.DATA
Status yolmatx(ClassRequest* request);   // YOL.MATRIX
Status yoldlnk(ClassRequest* request);   // YOL.DATALINK
Status yolouto(ClassRequest* request);  // YOL.OUTPUT
Status yolman(ClassRequest* request);   // YOL.MANAGER
Status yoldtre(ClassRequest* request);   // YOL.DATATREE
Status yoleqn(ClassRequest* request);    // YOL.EQUATION
Status yolhelp(ClassRequest* request);   // YOL.OUTPUT_HELPER
Status yolfact(ClassRequest* request);   // YOL.FACTOID

// Exports and withdraws the main module's service vector.
Status zyoli();
Status zyold();
