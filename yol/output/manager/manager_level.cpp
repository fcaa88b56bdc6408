// The manager's procedure level: the name its task's output appears under
// (the running procedure's, spelled as our table of procedure names spells
// it, else capitalised), the step start it announces, and its level of the
// output path. Also the title flush every request runs before it sends.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/core/letter_case.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/classes/object_services.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/include/string_services.h"
#include "yol/output/server/broadcast.h"
#include "yol/output/manager/manager_data.h"

namespace {
constexpr char kApplication[] = "Application";
constexpr int32_t kNameRead = 32;
constexpr int32_t kNameKept = 31;

// Procedure names shown as spelled here rather than capitalised.
constexpr const char* kNameDictionary[] = {
    "CONTENTS", "DataStep", "DOCUMENT", "PRINT", "REPORT", "SQL", "TABULATE", "TEMPLATE", "YOLTEST", "MEANS", "FREQ",
};

std::string dictionary_spelling(std::string_view name) {
  for (const char* row : kNameDictionary) {
    const auto n = static_cast<int32_t>(std::strlen(row));
    if (n == size32(name.size()) && wzsteqn(row, n, name.data(), n) == 1) return row;
  }
  return {};
}

// The name the running procedure gives its output ("" when it has none).
std::string running_name(ManagerData* d) {
  if (d->name_override) return yolgstr_copy(d->string_manager, d->name_override);
  char buffer[kNameRead];
  int32_t length = 0;
  // While serving a second manager, the level carries that manager's procedure.
  const ManagerData* named = !d->forwarding && d->forward_to.object ? manager_data(d->forward_to.object) : d;
  TaskContext* task = named->task_pool ? named->task_pool->owner : nullptr;
  if (failed(xalpnam(task, buffer, kNameRead, &length)) || length <= 0) return {};
  return std::string(buffer, static_cast<size_t>(length));
}

std::string level_label(ManagerData* d, const std::string& name, bool named) {
  if (d->name_override) return d->label_override ? yolgstr_copy(d->string_manager, d->label_override) : std::string();
  if (!named) return {};
  const char* text = nullptr;
  int32_t length = 0;
  if (failed(wkread(580, 163, &text, &length))) return {};
  return host_apply_substitutions(std::string_view(text, static_cast<size_t>(length)), {name});
}

Status start_step(ManagerData* d) {
  Object* server = manager_server(d);
  if (!server) return 0;
  const std::string_view name(d->procedure.text, static_cast<size_t>(d->procedure.length));
  AttributeItem start[] = {item_text(attr::name, name),
                           item_ptr(attr::task_context, d->task_pool ? d->task_pool->owner : nullptr),
                           item_i64(attr::connection_number, d->connection), item_flag(attr::manager_start_flag, d->manager_start_flag),
                           item_i32(attr::by_events, d->by_events)};
  Status s = yolsm(server, -sel::init, 5, start, nullptr);
  if (!status_is(s, manstatus::owned_elsewhere)) d->procedure_state = 1;
  return s;
}
}  // namespace

// The name rule: none gives "Application"; a listed name keeps the table's
// spelling; any other keeps its first character and lowers the rest.
std::string manager_procedure_name(std::string_view given) {
  if (given.empty()) return kApplication;
  if (std::string listed = dictionary_spelling(given); !listed.empty()) return listed;
  std::string name(given.substr(0, kNameRead));
  for (size_t i = 1; i < name.size(); ++i) name[i] = lower_char(name[i]);
  return name;
}

void manager_exchange_level(ManagerData* a, ManagerData* b) {
  std::swap(a->directory, b->directory);
  std::swap(a->current_parent, b->current_parent);
  std::swap(a->run_level, b->run_level);
  std::swap(a->by_level, b->by_level);
  std::swap(a->procedure_node, b->procedure_node);
  std::swap(a->string_manager, b->string_manager);
  std::swap(a->attribute_set, b->attribute_set);
  std::swap(a->procedure, b->procedure);
}

Status manager_init(Object* self, ManagerData* d) {
  // Serving a forwarding manager: its output goes under a level of its own.
  if (d->procedure_state == -1 && !d->forwarding && d->forward_to.object && !d->level_lent) {
    manager_exchange_level(d, manager_data(d->forward_to.object));
    d->level_lent = 1;
  }
  const std::string given = running_name(d);
  const std::string name = manager_procedure_name(given).substr(0, kNameKept);
  std::memset(d->procedure.text, 0, sizeof d->procedure.text);
  std::memcpy(d->procedure.text, name.data(), name.size());
  d->procedure.length = static_cast<int16_t>(name.size());
  Status s = start_step(d);
  if (failed(s)) return s;
  if (!d->directory) {
    const AttributeItem placement = item_ptr(attr::pool, d->manager_pool);
    const AttributeItem with[] = {item_obj(attr::string_manager, d->string_manager),
                                  item_ptr(attr::level_slot, &d->procedure_node)};
    if (s = host_new_inst("yol", "directory", &d->directory, &placement, 2, with); failed(s)) return s;
  }
  SessionControlBlock* b = d->base.session;
  const bool statement_label = b && b->procedure_label.length > 0 && b->procedure_label.text;
  const std::string label = statement_label
                                ? std::string(b->procedure_label.text, static_cast<size_t>(b->procedure_label.length))
                                : level_label(d, name, !given.empty());
  AttributeItem level[] = {item_text(attr::name, name), item_text(attr::label, label),
                           item_flag(attr::level_side, statement_label || d->manager_creation_value ? -1 : 1),
                           item_flag(attr::level_flag_800000, statement_label ? 1 : 0)};
  if (s = send(d->directory, sel::add, std::span<AttributeItem>(level)); failed(s)) return s;
  d->current_parent = d->procedure_node;
  if (statement_label) b->procedure_label.length = 0;
  (void)self;
  return 0;
}

Status manager_flush(Object* self, ManagerData* d) {
  Object* server = manager_server(d);
  if (!server) return 0;
  const bool pending = d->titles_changed || (d->base.options && (*d->base.options & sessopt::proc_title_set));
  if (pending) {
    if (Status s = do_titles(self, d, d->title_slots, d->title_count, false, false, nullptr, 0); failed(s)) return s;
    d->titles_changed = 0;
  }
  if (d->page_pending) {
    if (Status s = yolsm(server, sel::page, 0, nullptr, nullptr); failed(s)) return s;
    d->page_pending = 0;
  }
  return 0;
}
