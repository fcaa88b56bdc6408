// The set-ups of the data-set destination's classes.
#pragma once
#include "host/classes/classes.h"

Status datodal(ClassRequest* request);  // DS.ODA
Status dattbll(ClassRequest* request);  // DS.TABLE_VIEW
Status dattrev(ClassRequest* request);  // DS.TREE_VIEW
Status datbyvd(ClassRequest* request);  // DS.BY_VIEW
Status datbchv(ClassRequest* request);  // DS.BATCH_VIEW
Status datgsgv(ClassRequest* request);  // DS.GRSEG_VIEW
Status datbitv(ClassRequest* request);  // DS.BITABLE_VIEW
Status datgrhv(ClassRequest* request);  // DS.GRAPH_VIEW
Status datsgrv(ClassRequest* request);  // DS.GRAPH_VIEW, asked for as "StatGraphView"
