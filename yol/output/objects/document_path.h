// The document path of an output: where the session's graph document keeps it.
// The output object's attribute 784 and a factoid's item 784 answer it.
#pragma once
#include <string_view>

#include "host/core/status.h"
#include "yol/include/string_services.h"

struct OutputPathNode;
struct Pool;
struct SessionControlBlock;
struct TaskContext;
struct Object;

// The path rendered as "\level\...\name" (at most 256 characters), asked of the
// graph document's manager (attribute 2620 of its adapter) with `properties`;
// its answer becomes a string handle of `strings`. Without a path node, or
// while the session has no graph document or its adapter has no manager, the
// handle stays null and the answer is 0. The manager's answer is freed from
// the task's pool; a failing render or request is answered.
Status yol_document_path(SessionControlBlock* session, OutputPathNode* node, std::string_view name, Object* strings,
                         TaskContext* task, Pool* pool, StringHandle* handle);
