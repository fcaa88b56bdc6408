// The level's source table read as a data set: the document data engine
// assigned to the graph document's directory above the source entry under
// a library name of the call's own, the entry opened by its member name and
// copy number. Summaries and WHERE read it so.
#pragma once
#include <string>

#include "host/stores/datasets.h"
#include "yol/xop/exp_op.h"

struct XopDataSet {
  std::string library;  // assigned while not empty
  DsHandle ds = 0;
};

// Opens the source entry for reading; what was done is undone by xop_close_source.
Status xop_open_source(ExpOpData* d, XopDataSet* set);
void xop_close_source(XopDataSet* set);
