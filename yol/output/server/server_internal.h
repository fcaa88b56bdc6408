// What the files of YOL.SERVER share: its methods, its lock guard, and the
// routines over its lists and records.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/tasks.h"
#include "yol/output/server/server_data.h"

// The longest destination instance id (ID=); a longer one is cut to it.
constexpr int32_t kInstanceIdMax = 32;

YOL_METHOD(server_sel);
YOL_METHOD(server_dataset);
YOL_METHOD(server_dest);
YOL_METHOD(server_connect);
YOL_METHOD(server_disconnect);
YOL_METHOD(server_new_oda);
YOL_METHOD(server_presentation);
YOL_METHOD(server_template_path);

// Takes the server lock unless the calling task holds it already, and gives
// it back on scope exit only then.
class ServerLock {
 public:
  explicit ServerLock(ServerData* d);
  ~ServerLock();
  ServerLock(const ServerLock&) = delete;
  ServerLock& operator=(const ServerLock&) = delete;
  Status status() const { return status_; }

 private:
  TaskLock* lock_;
  bool taken_ = false;
  Status status_ = 0;
};

// ---- Lists (selection_lists.cpp) ----
void list_reset(SelectionList* list);
// Unlinks the entry and gives it to the server's free list; its path and data go.
void remove_entry(ServerData* d, SelectionList* list, SelectionEntry* entry);
// Removes every entry (or only `only`), without asking any adapter.
void remove_entries(ServerData* d, SelectionList* list, SelectionEntry* only);
// Clears a destination's list: its adapter is told first (545 without items)
// unless only one entry goes. False when the adapter refused (the list stays).
bool clear_destination_list(ServerData* d, DestinationRecord* record, SelectionEntry* only);
// Clears the overall list and then every destination's list the same way.
void clear_every_list(ServerData* d, SelectionEntry* only);
// A new entry at the front of the list holding the path, or null without memory.
SelectionEntry* new_entry(Object* server, ServerData* d, SelectionList* list, OutputPathNode* path);
// The index of the server's lists (made when first asked for); and its end.
SelectionIndex& selection_index(ServerData* d);
void selection_index_end(ServerData* d);
// Frees an entry path from its bottom level up.
void free_entry_path(OutputPathNode* bottom);
// Shows a list (545 = 2) under its display name.
void show_list(ServerData* d, SelectionList* list, DestinationRecord* record, std::string_view name);
// The step end's clean-up of one list; true when an unused entry was found.
bool step_end_list(ServerData* d, SelectionList* list, DestinationRecord* record);

// ---- Records (destinations.cpp) ----
std::string display_name(std::string_view name);
DestinationRecord* find_destination(ServerData* d, int64_t id, std::string_view name);
// A session's static graph document is closed and opened afresh: at a run's
// end when nobody uses it (use count 0), when a connection goes unless exactly
// one user keeps it.
void renew_static_graph(ServerData* d, bool at_run_end);
// Ends the host context new_oda made for an adapter that has gone, unless an
// open destination still lives in it (destinations of one keyword share it).
void end_destination_context(ServerData* d, TaskContext* context);
std::string_view record_name(const DestinationRecord* r);
// The kind bit of a class whose package begins with the given letters.
int32_t kind_from_package(std::string_view package);
// Runs the preferences (doPrefs).
Status apply_preferences(Object* server, ServerData* d);
