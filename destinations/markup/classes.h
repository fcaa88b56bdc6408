// The set-ups of the markup module's classes.
#pragma once
#include "host/classes/classes.h"

Status yolevt(ClassRequest* request);  // TEMPLATE.EVENT, its run time
Status mupoda(ClassRequest* request);  // MARKUP.ODA
Status mupdoc(ClassRequest* request);  // MARKUP.DOCUMENT
Status mupfont(ClassRequest* request);  // MARKUP.FONT
Status mupclr(ClassRequest* request);   // MARKUP.COLOR
Status mupenv(ClassRequest* request);   // MARKUP.ENVIRONMENT
Status mupenvm(ClassRequest* request);  // MARKUP.ENV_MGR
Status mupbyv(ClassRequest* request);   // MARKUP.BY_VIEW
Status muptbl(ClassRequest* request);    // MARKUP.TABLE
Status muptrow(ClassRequest* request);   // MARKUP.TROW
Status muptcell(ClassRequest* request);  // MARKUP.TCELL
Status muptrel(ClassRequest* request);  // MARKUP.TREE_VIEW
Status muptbvl(ClassRequest* request);  // MARKUP.TABLE_VIEW
Status mupfrev(ClassRequest* request);  // MARKUP.FREQ_VIEW
Status muprptv(ClassRequest* request);  // MARKUP.REPORT_VIEW
Status mupgsgv(ClassRequest* request);  // MARKUP.GRSEG_VIEW
Status mupbchv(ClassRequest* request);  // MARKUP.BATCH_VIEW
Status muprepv(ClassRequest* request);  // MARKUP.REP_VIEW
Status mupprtv(ClassRequest* request);  // MARKUP.PRINT_VIEW
Status mupnulv(ClassRequest* request);  // MARKUP.NULL_VIEW
Status ltxenv(ClassRequest* request);   // LATEX.ENVIRONMENT
Status ltxfont(ClassRequest* request);  // LATEX.FONT
Status ltxclr(ClassRequest* request);   // LATEX.COLOR
Status ltxenvm(ClassRequest* request);  // LATEX.ENV_MGR
Status ltxtbl(ClassRequest* request);   // LATEX.TABLE
Status ltxtrow(ClassRequest* request);  // LATEX.TROW
Status ltxtcell(ClassRequest* request); // LATEX.TCELL
Status pmmlcls(ClassRequest* request);  // PMML.<name>: the markup class of that name
Status pmmlmdv(ClassRequest* request);  // PMML.PMODEL_VIEW
