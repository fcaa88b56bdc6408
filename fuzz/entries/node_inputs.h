// The entry point of the node browser's records (YOL.OBJECTSTORE) over bytes
// nobody has checked, shared by the fuzz target and the test that runs its
// corpus. A session must be open; the store is made in the WORK library.
//
// An input: a byte of switches, then parts, each a byte saying what it is, a
// big-endian uint16 length and that many bytes (a last part is cut to what is
// left):
//   0 the "_label_" member of the directory D      4 the target of the link L
//   1 the "_type_" member of D                     5 D's label
//   2 D's entry information block                  6 the "_type_" member of D\E
//   3 the bytes of the member D\m                  7 E's entry information block
// Part kinds are taken modulo 8; a later part of a kind replaces an earlier.
// The switches: bits 0-1 the sort order of the children (0-3), bit 2 a dump
// of the store at level 2.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/core/status.h"

// Makes the store WORK.FUZZ from the parts, then browses it as a store browser
// does: the root's children, each child's records (information block, label,
// family, type, dates, sizes, the stored object recreated) and its own
// children's. Answers the making's status, or the first failed browse.
Status browse_node_input(const uint8_t* data, size_t size);
