// Document paths: how the document store names an entry in its tree. A path is
// a chain of output-path nodes (yol/include/output_paths.h), one per element, passed
// around as its last node. Each element is a name (at most 32 bytes) with an
// optional sequence number. In a path node:
//   parent / child   the element before / after
//   root             the path's first element
//   stamp            the node's name capacity (at least 8 bytes), so that a
//                    freed node can be reused for a name that fits
//   entry_header     the document store's 120-byte header of the entry; kept,
//                    zero-filled, when the node is reused
//   sequence         the number written after "#"; -1 or 0 is none
//   flags            the caller's; docflag::keep_case keeps the name's case
//                    when the path is formatted
//   quoted           1 when the name is not a plain name
//
// Text form: a leading "\" is the root element (an empty name); elements are
// separated by "\"; an element may end in "#" and digits, its sequence number;
// a name that is not plain is written as a name literal 'name'n. The caret
// literal (quote, "^", quote, "n") is a name of its own, the parent step of the
// document procedure, and is never unquoted. An element name may not hold "\"
// or a zero byte, so that no element can reach into another directory.
//
// Free list: a doubly linked list of free nodes (forward through child,
// backward through parent) owned by the caller and passed to every routine that
// adds or removes elements. Nothing here is locked: paths and free lists belong
// to their caller.
#pragma once
#include <cstdint>

#include "host/core/pools.h"
#include "host/core/status.h"
#include "yol/include/output_paths.h"

namespace docflag {
constexpr uint32_t keep_case = 0x8;
}  // namespace docflag

namespace docstatus {
constexpr Status empty_path = st::make(0x8012200Eu);  // removing from an empty path
constexpr Status no_name = st::make(0x80122163u);     // an element with nothing before its "#"
}  // namespace docstatus

constexpr int32_t kDocNameCapacity = 8;

// Appends one element to the path *last (null for an empty path) and makes it
// the last. A name literal is unquoted (doubled quotes become single). A node
// of the free list whose capacity holds the name is reused, else a new one is
// made from the pool. 0x80122006 for a name that is blank, longer than 32
// bytes after its trailing blanks are stripped, or holds "\" or a zero byte
// (the path is left as it was); 0x80000803 when the pool is exhausted. An
// empty name is the root element.
Status docaddp(Pool* pool, const char* name, int32_t length, int32_t sequence, uint32_t flags,
               OutputPathNode** last, OutputPathNode** free);
// Removes the last element and puts its node at the front of the free list;
// the element before becomes the last. 0x8012200E when the path is empty.
Status docremp(OutputPathNode** last, OutputPathNode** free);
// Links the first element of path b after path a, so that b's elements belong
// to a's path. Nothing when either is null or both are of one path.
void doccatp(OutputPathNode* a, OutputPathNode* b);
// Gives the whole chain of the path to the front of the free list. The
// caller's path is then gone.
void docfrep(OutputPathNode* path, OutputPathNode** free);
// A new path in *out (null on entry is not needed: it is replaced) with every
// element of the path's chain, from its first node to the chain's end: names
// as they stand, sequence numbers and flags. A null pool takes the path's.
// The status of the first failure (the elements appended so far stay in *out).
Status docdupp(Pool* pool, OutputPathNode* path, OutputPathNode** out, OutputPathNode** free);
// True when both are null, or both have as many elements and each pair has the
// same sequence number (-1 and 0 both meaning none) and names equal without
// regard to case.
bool doceqp(const OutputPathNode* a, const OutputPathNode* b);
// True when a is a prefix of b by the same element test; true for a null a.
bool docpref(const OutputPathNode* a, const OutputPathNode* b);
// Parses the text form into a new path in *out (an empty text gives none and
// 0). Two separators in a row count as one. Stops at the first element that
// docaddp refuses, answering its status, or that has nothing before its "#"
// (0x80122163).
Status docparp(Pool* pool, const char* text, int32_t length, uint32_t flags, OutputPathNode** out,
               OutputPathNode** free);
// Formats the path up to the given node: separator and prefix when the prefix
// is not empty; the separator when the path starts at the root or is null;
// then the named elements with separators between them. A name is written with
// its first letter upper case and the rest lower case unless its flags keep
// its case; a name that is not plain as 'name'n; a positive sequence number as
// "#" and digits. The text comes from the pool (terminated, the terminator not
// counted); 0x80000803 when that fails.
Status docforp(Pool* pool, const OutputPathNode* path, char separator, const char* prefix, int32_t prefix_length,
               char** text, int32_t* length);
