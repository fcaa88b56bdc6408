// Values kept under a StringHandle key in an associative object (one that
// answers add 164 and get 175 by key).
#pragma once
#include <cstdint>

#include "host/core/attribute.h"
#include "host/core/status.h"

// The text key under which an associative object keeps the object that a
// lookup following parents consults next.
inline constexpr char kParentLinkKey[] = "^P_S_T^";

// Stores `item` under the handle `key`: a copy when `by_value` is set, else a
// reference to the caller's item, which must then outlive the stored value.
// Answers the status of the object's add.
Status yoladvl(Object* object, const void* key, const AttributeItem* item, bool by_value);

// The value stored under `key`; with `follow_parents`, a key absent here is
// looked for in the object stored under kParentLinkKey, and so on up. A value
// held by reference answers the item it refers to. Nothing found, or any
// failure, answers an item of zeros.
AttributeItem yolscvl(Object* object, const void* key, bool follow_parents);
