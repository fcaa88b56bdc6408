// The level data of a text-output class whose generic parent (GENDOC.TABLE,
// TROW, TCELL ...) keeps a block this module does not describe: the level's
// fields follow the parent's whole block, whose size the set-up reads from the
// parent class.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"

// The offset of the level after the parent class's block (8-byte aligned).
Status level_after(const char* package, const char* name, int32_t* offset);

template <class T>
T* level_data(Object* object, int32_t offset) {
  return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + sizeof(Object) + offset);
}

// The write interface of the document named by item 1776 of a `new`, read as
// its attribute 1777; the status of the read.
struct WriteInterface;
Status document_interface(int32_t count, AttributeItem* items, WriteInterface** out);

// Builds a class of package GENIO that adds nothing to its GENDOC parent.
Status thin_text_class(ClassRequest* request, const char* name, const char* parent_name);
