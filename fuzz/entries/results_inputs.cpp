/*
 * Plants one directory in the results store of a live output server, queries it, and removes it
 * again, so that many inputs can share one session. ResultsInputSession must be built first, since
 * query_results_input takes the store from its server. Each call writes the information block and
 * members, runs query while the directory is still open, then gives back the texts and graph
 * records answered from the task's pool.
 */
#include "fuzz/entries/results_inputs.h"

#include <array>
#include <cstring>
#include <vector>
#include <span>

#include "fuzz/entries/input_parts.h"
#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "support/class_builder.h"
#include "yol/core/setups.h"
#include "yol/include/control_blocks.h"
#include "yol/output/results/results_tree.h"

namespace {
constexpr size_t kParts = 5;
constexpr char kDirectory[] = "Fuzz";
constexpr int64_t kResultsRunMode = 2;
// Entry i is written from part i + 1, because part 0 is the information block: "_ds_" at index 1
// comes from part 2. Adding a member means raising kParts too.
constexpr std::array<const char*, 4> kMembers = {"_html_", "_ds_", "_document_", "_image_"};

namespace part {
constexpr size_t info = 0;
}
namespace switch_bit {
constexpr uint8_t no_context = 1, chain = 2;
}

// A graph record chain is answered in the task's pool, which lives as long
// as the session: the chain's records are taken back one by one.
void release_chain(Pool* pool, void* first) {
  for (auto* r = static_cast<uint8_t*>(first); r && pool;) {
    uint8_t* next = nullptr;
    // Each record begins with the pointer to the next one, which has to be read before the record
    // is freed.
    std::memcpy(&next, r, sizeof next);
    pool_free(pool, r);
    r = next;
  }
}

Status fill(IsHandle dir, const InputParts<kParts>& p) {
  for (size_t i = 0; i < kMembers.size(); ++i) {
    if (!p.given[i + 1]) continue;
    if (Status s = write_input_member(dir, kMembers[i], p.bytes[i + 1]); failed(s)) return s;
  }
  return 0;
}

Status query(Object* server, IsHandle dir, uint8_t switches) {
  TaskContext* task = host_current_context();
  // Both buffers go into the call by address, so they must live until send returns; what is
  // written to them is not examined.
  uint8_t dataset[42];
  uint8_t first_graph[kGraphRecordSize];
  std::vector<AttributeItem> call = {
      item_i64(0, static_cast<int64_t>(dir)),
      item_ptr(attr::task_context, (switches & switch_bit::no_context) ? nullptr : task),
      item_i64(attr::first_page_number, 0),
      item_i64(attr::last_page_number, 0),
      item_i32(attr::link_kinds, 0),
      item_of(attr::link_html, ty::text),
      item_of(attr::link_document_store, ty::text),
      item_of(attr::link_document_path, ty::text),
      item_of(attr::link_image, ty::text),
      item_of(attr::link_image_second, ty::text),
      item_ptr(attr::link_dataset, dataset)};
  // The first graph alone, or the chain of every graph of the range.
  if (switches & switch_bit::chain) call.push_back(item_ptr(attr::link_graphs, nullptr));
  else call.push_back(item_ptr(attr::link_first_graph, first_graph));
  const Status s = send(server, sel::query_link, call);
  Pool* pool = task ? task->pool : nullptr;
  // Done whatever the status, so answers given before a failure are freed too. Texts left null are
  // skipped, and a chain is present only when the switch asked for it.
  for (AttributeItem& it : call) {
    if (it.type == ty::text && it.p.text && pool) pool_free(pool, const_cast<char*>(it.p.text));
    if (it.id == attr::link_graphs && it.type == ty::pointer) release_chain(pool, it.v.ptr);
  }
  return s;
}
}  // namespace

ResultsInputSession::ResultsInputSession() {
  host_register_module("quvyol", quvyol);
  testing_support::add_test_class({"YOL", "STATEMENT", "YOL.YOL", 64, {}, {}});
  session_ = host_session_begin("FUZZ");
  // Set before yoltini, so that the set-up which makes the server already finds the run mode.
  host_set_executive_value(session_, "__EXECUTIVE_RUNMODE", "", kResultsRunMode);
  SessionControlBlock* block = yoltini(nullptr);
  server_ = block ? block->server.object : nullptr;
  // Every input needs the results store, so a session without one stops the process here rather
  // than failing in each query.
  if (!server_ || !server_data(server_)->results_store) __builtin_trap();
}

ResultsInputSession::~ResultsInputSession() {
  if (session_) host_session_end(session_);
}

Status query_results_input(Object* server, const uint8_t* data, size_t size) {
  const InputParts<kParts> p = split_input<kParts>(data, size);
  // The handle belongs to the server and is used here without being closed.
  const IsHandle store = server_data(server)->results_store;
  IsHandle root = 0, dir = 0;
  Status s = make_input_directory(store, "\\", {}, {}, &root);
  if (!failed(s)) s = make_input_directory(root, kDirectory, p.bytes[part::info], {}, &dir);
  if (!failed(s)) s = fill(dir, p);
  if (!failed(s)) s = query(server, dir, p.switches);
  // The directory's handle is closed before the directory is deleted through the root. Both steps
  // also follow a failed write or query, and their statuses do not change the answer.
  if (dir) xysclos(dir, 0);
  // The next input finds the tree as the session made it.
  if (root) {
    xysdel(root, kDirectory, static_cast<int32_t>(sizeof kDirectory - 1), 0);
    xysclos(root, 0);
  }
  return s;
}
