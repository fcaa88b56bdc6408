// Small services of the class system and the executive that the output manager
// needs: finding a method's routine once (xobfnd) so a hot loop calls it
// directly, naming a request that got too few or bad items (xobmksb), and the
// name of the procedure a task is running (xalpnam).
#pragma once
#include <cstdint>
#include <string_view>

#include "host/classes/classes.h"

// The routine that answers the selector for the object (walking its class
// chain as a call would) and the class context it runs in. A selector that is
// declared without a routine answers 0 with a null callable; one that no class
// of the chain declares answers 0x80008001.
Status xobfnd(Object* object, int32_t selector, Callable** callable, ClassRecord** context);
// Calls a routine found by xobfnd (a null callable answers 0, as a selector
// declared without a routine does).
Status xobcall(Object* object, Callable* callable, ClassRecord* context, int32_t count, AttributeItem* items);

// Records "CLASS.method" of the request as message substitution 2, for the
// status the caller then answers (too few items, an item out of range).
void xobmksb(const ClassRecord* context, int32_t selector);

// The name of the procedure running in the context (or an enclosing one):
// copied, at most capacity bytes, with its length; 0x8001B009 when no
// procedure is running there.
Status xalpnam(const TaskContext* context, char* buffer, int32_t capacity, int32_t* length);
// The front end and tests say which procedure runs in a context (an empty
// name: none).
void host_set_procedure_name(TaskContext* context, std::string_view name);
