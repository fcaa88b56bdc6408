// The case groups of TEST.YOLTEST and the table that picks one by the case
// name's prefix.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "selftest/reader_state.h"

// What every group dispatcher and every case receives: the test object, the
// name (the whole lower-cased name for a dispatcher; the rest after the group
// name for a case), the items after the name item and the reader state.
struct CaseCall {
  Object* test;
  std::string_view name;
  int32_t count;
  AttributeItem* items;
  ReaderState* state;
};
using GroupFn = Status (*)(const CaseCall& call);

struct TestGroup {
  const char* name;
  GroupFn dispatch;
};

// The groups in the order they are tried: the first whose name begins the
// case name wins, so extensions of a name stand before it.
extern const TestGroup kTestGroups[5];

// The longest case name the dispatch takes.
constexpr size_t kCaseNameBuffer = 72;

Status yoltkro(const CaseCall& call);  // kro
Status yoltodo(const CaseCall& call);  // yoldata
Status yolttdo(const CaseCall& call);  // yolttdo
Status yoltods(const CaseCall& call);  // yol
Status yoltdux(const CaseCall& call);  // dux
// A group whose cases are not part of this build: one note, result 0.
Status group_not_built(const CaseCall& call);
