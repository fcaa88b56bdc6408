// The class roster of a module and its lookup: every module entry answers a
// class request by finding the requested class in its roster and running
// that class's set-up; a class it does not know is reported and answers
// st::class_not_found.
#pragma once
#include <cstdint>
#include <span>

#include "host/classes/classes.h"

using SetupFn = Status (*)(ClassRequest*);

// One class a module answers. A null package matches every package; a null
// set-up names a class that is not part of the module yet (answers unknown).
struct ClassEntry {
  const char* package;
  const char* name;
  SetupFn setup;
};

// Equal length, equal text ignoring case.
bool dsup_same_name(const char* want, const char* got, int32_t length);

// The first entry whose package and name match the request, or null.
const ClassEntry* dsup_find_class(std::span<const ClassEntry> roster, const ClassRequest* request);

// The module's answer to a request it cannot set up: the "class not found"
// message naming the requested class and the module, and st::class_not_found.
Status dsup_class_unknown(const ClassRequest* request, const char* module);

// A class a module answers under a second name ("StatGraphView" for a
// destination's graph view): the request gets the record of `package`.`name`,
// found (and set up when it is not yet) through the catalog.
Status dsup_class_alias(ClassRequest* request, const char* package, const char* name);

// How a module entry treats a call without a request.
enum class NullRequest { quiet, reported };

// The whole class-lookup entry: flag 0 (the host loading the module) answers
// 0; otherwise the request's class is found in the roster and set up.
Status dsup_class_lookup(std::span<const ClassEntry> roster, int32_t flag, ClassRequest** request,
                         const char* module, NullRequest null_request = NullRequest::quiet);
