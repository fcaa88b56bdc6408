// Dependents of an object: other objects that asked to hear of it. A dependent
// registers under an aspect (125 with item 126), withdraws (127), and hears of
// a change (128) or of the object's deletion (130) through its `update` (5).
// The registrations live beside the objects, so that an object's deletion
// drops every registration it is part of.
#pragma once
#include "host/classes/classes.h"

// Methods of BASE.OBJECT.
Status base_add_dependent(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*);
Status base_remove_dependent(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*);
Status base_notify_changed(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*);
Status base_notify_dependents(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*);

// Whether the object has dependents; forgets every registration it is part of.
bool host_has_dependents(const Object* object);
void host_forget_dependents(const Object* object);
