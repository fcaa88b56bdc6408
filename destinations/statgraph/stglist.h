// The stored forms of a graph template's collections and records, written
// into and read from its "_def_" member (values big-endian, each aligned to
// its own size):
//
//   list               "i" count, then each element as its saver writes it
//   associative array  "i" count, then per entry the key (a property bag) and
//                      the value as its saver writes it; entries in the order
//                      of their keys' texts, so that one graph always stores
//                      the same bytes
//   DataTerm           "i" class, "s" registered flag, "i" reserved word
//   FuncInfo           "i" code, bag result name, "i" level, "i" argument
//                      count, per argument: bag option name, "i" kind, then
//                      "d" the number (kind 1) or a bag with the text; last,
//                      bag label
//   ExprInfo           bag result name, "i" level, the expression tree (the
//                      main module's tree writer, bound), bag source text
//
// A "bag" is one property-bag item (the main module's yolstpb/yolrspb). Every
// writer answers 0 or the status of the first write that failed; readers
// answer 0x80000000 for a value past the end of the member and
// 0x80122018 for a count that cannot be right.
#pragma once
#include <cstdint>

#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "host/stores/itemstore.h"
#include "host/core/status.h"
#include "hostcm/tagged_cursor.h"
#include "yol/include/string_tables.h"

struct Pool;

struct StgWriteTarget {
  IsHandle member = 0;
  StringTable* table = nullptr;
  Pool* pool = nullptr;       // scratch for the tree writer
  Object* strings = nullptr;  // the string manager of the keys' texts
};

struct StgReadSource {
  TaggedCursor* cursor = nullptr;
  StringTable* table = nullptr;
  Pool* pool = nullptr;       // where records and restored objects go
  Object* parent = nullptr;   // handed on to restored objects
  Object* context = nullptr;
};

using StgSaver = Status (*)(const StgWriteTarget& target, const AttributeItem& value);
using StgReader = Status (*)(const StgReadSource& source, AttributeItem* value);

// The number of elements of a collection (its attribute 158), 0 for none.
int32_t stg_count(Object* collection);

Status stg_persist_list(const StgWriteTarget& target, Object* list, StgSaver saver);
Status stg_persist_array(const StgWriteTarget& target, Object* array, StgSaver saver);
// Adds the stored elements or entries to the collection (which the caller
// made empty).
Status stg_restore_list(const StgReadSource& source, Object* list, StgReader reader);
Status stg_restore_array(const StgReadSource& source, Object* array, StgReader reader);

// Savers and readers of the element forms.
Status stg_save_bag(const StgWriteTarget& target, const AttributeItem& value);
Status stg_restore_bag(const StgReadSource& source, AttributeItem* value);
Status stg_save_data_term(const StgWriteTarget& target, const AttributeItem& value);
Status stg_restore_data_term(const StgReadSource& source, AttributeItem* value);
Status stg_save_func_info(const StgWriteTarget& target, const AttributeItem& value);
Status stg_restore_func_info(const StgReadSource& source, AttributeItem* value);
Status stg_save_expr_info(const StgWriteTarget& target, const AttributeItem& value);
Status stg_restore_expr_info(const StgReadSource& source, AttributeItem* value);

// Copy routines for a list's `apply` (170; host/collections/collection_list.h): the
// element's record copied into the pool given with the call (a FuncInfo with
// its arguments; an ExprInfo with a copy of its tree) and the copy added to
// the target list.
Status stg_copy_func_info(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                          AttributeItem* items, Callable* callable);
Status stg_copy_expr_info(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                          AttributeItem* items, Callable* callable);
