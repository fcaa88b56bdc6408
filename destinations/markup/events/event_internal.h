// What the files of TEMPLATE.EVENT's run time share: its methods and the
// messages it writes.
#pragma once
#include <cstdint>
#include <string>

#include "host/classes/classes.h"
#include "host/core/status.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "yol/include/event_template.h"

namespace evmsg {
constexpr int32_t table = 580;
constexpr int32_t no_function = 686;        // %1 the function name
constexpr int32_t too_few_arguments = 687;  // %1 the function, %2 its minimum
constexpr int32_t too_many_arguments = 688;
constexpr int32_t odd_count_wanted = 689;
constexpr int32_t even_count_wanted = 690;
constexpr int32_t eval_only = 691;
constexpr int32_t damaged_event = 746;      // %1 the tagset, %2 the event
constexpr int32_t missing_target = 747;     // %1 the event, %2 the event it names
}  // namespace evmsg

// The statement kinds and argument types a stream may hold.
constexpr int32_t kLastCommandType = 28;
constexpr int32_t kLastArgumentKind = 28;
// Unknown attributes and variables are stored under these numbers.
constexpr int32_t kUnknownSlot = 9999;

Status event_restore_yourself(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                              AttributeItem* items, Callable*);
Status event_resolve(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*);

// Binds the host function an argument of kind 12 names, as far as the
// functions offered to tagsets allow; a function that is not offered or is
// called wrongly gets its message and no binding.
void event_bind_function(Object* event, EventArgument* argument, int32_t command_type);

// A text of the element's string manager ("" for none).
std::string event_text(Object* element, StringHandle handle);

// The file an event's attribute 772 names (compared ignoring case), 8 for
// any other text or none.
int32_t event_target_file(Object* event);
