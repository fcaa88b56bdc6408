// Templates restored by name that every caller asking for the same name shares.
//
// Each open destination restores its style from the template stores; two
// thousand destinations of one style held two thousand equal copies of it
// (its elements, their attribute records and indexes, the strings they name).
// A style restored by name is kept here instead, with the string manager its
// texts live in, and handed to every later caller that asks for the same name
// through the same template path while the stores and the path stay as they
// were. Each caller holds one reference and lets go of it by deleting the
// template as before; the last one deletes it.
//
// A shared template is never changed in place by its holders: a destination
// that changes its style restores (or copies) another one. A change to the
// template stores or to the path (a template written, linked or deleted, a
// store added or removed) starts a new generation, so that a template
// restored afterwards is restored anew; templates handed out before stay with
// their holders.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/classes/classes.h"

// The generation of the template stores: it goes up whenever a template path
// or what it reaches may have changed (a library assigned or let go included).
uint64_t template_store_generation();
void template_stores_changed();

// The template shared under the name through the path manager at the current
// generation, with one more holder; null when none is.
Object* shared_template_take(const Object* path_manager, std::string_view name);
// Shares a template just restored by name (its texts in `strings`), with one
// holder. False when it cannot be kept (out of memory): then it is not shared.
bool shared_template_keep(const Object* path_manager, std::string_view name, Object* object, Object* strings);
// Called by a template's delete. True while other holders keep it: the delete
// must then leave it alone. False for a template that is not shared, or whose
// last holder lets go: it is no longer shared, and *strings receives the string
// manager its texts live in (null when not shared), to be deleted after it.
bool shared_template_release(Object* object, Object** strings);
// A path manager that goes shares nothing more: a manager made later at its
// address starts afresh. Templates still held stay counted.
void shared_templates_forget(const Object* path_manager);
