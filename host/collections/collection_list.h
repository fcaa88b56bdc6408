// COLLECTION.LIST: lines of a listing with nesting, as diagnostic dumps write
// them. `add` (164) takes a text item and an int32 control item, or a control
// item alone (a text alone is a complete line):
//   -2  the text is a complete line;
//   -5  the text is one fragment of a line that continues;
//   -3  open a nesting level (the following lines belong to the line above);
//   -4  close the nesting level.
// Any other control answers 0x80008015. The list keeps its own copies of the
// texts, in its object's pool.
//
// The same list keeps values too: `add` with one item of any other type (an
// object, a pointer, a string handle, a number of another width ...) appends
// the item as it stands. Every entry is an element of the list, a line being
// its text as a counted-text item:
//   158  (attribute, int32) the number of elements;
//   175  `get` {209 position from 1} {232 out}: the element as it was added (its id
//        too); 0x80008026 past the end;
//   178  `new_iter` {out}: a COLLECTION.ITERATOR on the list (185 the element);
//   168  `copy_into` {target list}: every element appended to the target;
//   170  `apply` {172 callback} {129 pool} {129 target}: the callback (a Callable
//        the caller made with virv2g) is called once per element with three
//        items: the element, {129 pool}, {129 target}; it copies the element
//        into the pool and adds the copy to the target. Its first failure ends
//        the copy and is answered;
//   179  `remove` {209 position} or the element's item: the element at that
//        position, or the first element of the same type and value.
#pragma once
#include <string>
#include <vector>

#include "host/classes/classes.h"
#include "host/core/status.h"

namespace listctl {
constexpr int32_t line = -2;
constexpr int32_t open_level = -3;
constexpr int32_t close_level = -4;
constexpr int32_t fragment = -5;
}  // namespace listctl

Status collection_list_setup(ClassRequest* request);   // COLLECTION.LIST
Status collection_stack_setup(ClassRequest* request);  // COLLECTION.STACK (host/collections/collection_stack.cpp)

// For the iterator: true for an instance of COLLECTION.LIST; the number of
// elements; element `index` (0-based) as its item, false past the end.
bool collection_list_is(const Object* object);
int32_t collection_list_count(Object* list);
bool collection_list_element(Object* list, int32_t index, AttributeItem* out);

// The list rendered as text lines: two blanks of indentation per open level;
// the fragments of a line and the text that completes it joined by one blank.
// Fragments not completed by a line form a line of their own at the end.
// st::bad_item when the object is no list.
Status collection_list_lines(Object* list, std::vector<std::string>* lines);
