// YOL.DOC_MANAGER inside the module: its instance data and the path-object
// methods, which live in a file of their own.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "host/classes.h"
#include "host/pools.h"
#include "host/tasks.h"
#include "yol/include/output_paths.h"
#include "yol/include/yol_object.h"

struct ManagerData {
  YolData yol;  // the root class's words come first
  std::map<std::string, Object*>* cache;  // document name (as the document spells it) -> document
  Object* string_manager;
  bool own_strings;            // made by the manager (not given at new)
  Pool* pool;                  // every path node of the session comes from here
  OutputPathNode* free_list;   // nodes given back, reused first
  int32_t paths_out;           // path objects handed out and not given back
  TaskContext* context;        // the sub-context the manager was made in
};

inline ManagerData* manager_data(Object* self, ClassRecord* context) { return data_of<ManagerData>(self, context); }

// The manager may go only when nothing uses it: no cached document and no
// path object still held by a caller.
inline bool manager_unused(const ManagerData* d) { return (!d->cache || d->cache->empty()) && d->paths_out <= 0; }

// add_path 2516, remove_path 2517, parse_path 2518, free_path 2519, dup_path 2520.
Status man_add_path(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*);
Status man_remove_path(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*);
Status man_parse_path(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*);
Status man_free_path(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*);
Status man_dup_path(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*);

// Deletes the manager when it is no longer used (after the last cached
// document or path object went); 0 when it stays.
Status release_if_unused(Object* self, ClassRecord* context);
