// The results tree as a reader outside the server finds it: the item store
// the server keeps it in, one directory a level of the output path (named by
// the levels' names, "\Top\Output"), and in a level's directory one member per
// kind of file a destination reported for it. The server's `query_link` (457)
// answers a member's texts for an open directory of the tree (items
// attr::link_html, attr::link_image ... ; the task context as
// attr::task_context gives the texts their pool).
//
// A destination opens its directory of a level with the server's `dirf_open`
// (items: the output interface, the view, the destination's kind bit below,
// the document) and reports what it wrote with `event` (543): kind 20 is an
// image (items: the kind, the level's OutputPathNode, the image's path, its
// type), kept as the member "_image_" with the type first (attr::link_image)
// and the path second (attr::link_image_second).
#pragma once
#include <cstdint>

#include "host/stores/itemstore.h"
#include "yol/include/control_blocks.h"

// The kind bits of the destinations as the results tree knows them (one
// number space with the session option flags).
namespace reskind {
constexpr int32_t html = 2;
constexpr int32_t paged = 4;
constexpr int32_t dataset = 8;
constexpr int32_t latex = 16;
constexpr int32_t document = 64;
constexpr int32_t internal_document = 128;
constexpr int32_t postscript = 0x2000;
constexpr int32_t xml = 0x8000;
constexpr int32_t rtf = 0x10000;
constexpr int32_t pcl = 0x20000;
constexpr int32_t pdf = 0x40000;
constexpr int32_t measured = 0x80000;
constexpr int32_t csv = 0x200000;
constexpr int32_t sheet = 0x400000;
constexpr int32_t wml = 0x1000000;
}  // namespace reskind

// The store of the session's results tree; 0 when the session runs without a
// results window (the server opens the store when the host's run mode asks
// for one, "__EXECUTIVE_RUNMODE" bit 2).
inline IsHandle yol_results_store(const SessionControlBlock* block) {
  return block && block->results_window ? *static_cast<const IsHandle*>(block->results_window) : 0;
}
