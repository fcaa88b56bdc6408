// The instance data of the root view YOL.VIEW, which every view extends.
#pragma once
#include <cstdint>

#include "yol/include/output_interface.h"
#include "yol/include/yol_object.h"

struct TransferRecord;

struct ViewData {
  YolData base;
  OutputInterface interface_copy;
  int32_t string_set_size;  // 0: 1024; -1: no string set (a subclass sets it before setup)
  int32_t shared_pool;      // 1864: 1 when the view lives in the output object's pool
  void* strings;            // the view's string set
  Object* adapter;          // 776
  TransferRecord* transfer;
  int32_t reader_count;     // item 129 of model, passed on to setup
  AttributeItem* reader_items;
};
