// The methods of YOL.STRING_MANAGER that live in files of their own; the class
// set-up (yoltrnd) binds them.
#pragma once
#include "host/classes/classes.h"

// string_sets.cpp: expansion and string sets.
Status string_manager_get(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable* callable);
Status string_manager_get_raw(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                              AttributeItem* items, Callable* callable);
Status string_manager_string_set(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                 AttributeItem* items, Callable* callable);
Status string_manager_del_string_set(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                     AttributeItem* items, Callable* callable);
Status string_manager_reset_string_set(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                       AttributeItem* items, Callable* callable);

// An int32 read from an item of any integer or flag type.
int32_t string_item_int(const AttributeItem& item);
// Sets substitution 2 to the class and method name and answers 0x80122004.
Status string_invalid_request(const ClassRecord* context, int32_t selector);
