// The instance data every adapter of the report client begins with, and the
// routines the adapter classes share.
#pragma once
#include "host/classes/methods.h"
#include "yol/include/yol_object.h"

struct AdapterData {
  YolData yol;
  void* const* proxy_table;  // 297: the report model's; word 0 its environment
  Object* client;            // 776: the report client (the client itself, for BI.CLIENT)
  Object* output_manager;    // 2160
  Object* string_manager;    // 284
};

inline AdapterData* adapter_data(Object* self, const ClassRecord* context) {
  return data_of<AdapterData>(self, context);
}

// Each adapter class keeps its one object in its class-wide word.
constexpr int32_t kAdapterClassWord = sizeof(Object*);

// The table rows of BI.ADAPTER's `new`, `delete` and `init` that every
// adapter class inherits; set-ups of the adapter classes.
Status biadapt(ClassRequest* request);   // BI.ADAPTER
Status bielema(ClassRequest* request);   // BI.ELEMENT_ADAPTER
Status bigrafa(ClassRequest* request);   // BI.GRAPH_ADAPTER
