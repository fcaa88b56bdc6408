// What the environment manager's two source files share: the bracket
// operations, the emptying of the cache and the creation of objects in the
// manager's own package.
#pragma once
#include <cstdint>
#include <string_view>

#include "destinations/generic/include/gendoc/env_mgr.h"

Status envmgr_env_start(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable* callable);
Status envmgr_env_end(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable* callable);
// Forgets the base style and the override style, releases every cached
// environment and unlinks the stack entries kept linked above the open ones.
void envmgr_empty_cache(EnvMgrData* m);
// Creates an object of a class of the manager's own package.
Status envmgr_new_object(Object* self, const char* cls, Object** out, const AttributeItem* placement, int32_t count,
                         const AttributeItem* items);
// The name of a style element (its attribute 138), empty when it has none.
std::string_view envmgr_element_name(Object* self, EnvMgrData* m, Object* element);
