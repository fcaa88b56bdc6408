// Input data sets of a library served by an engine: the member is opened by
// the engine, its variables (as its selection offers them) become the data
// set's, and each row the engine reads is moved into the observation record
// in the default engine's layout, so that binding and reading slots work as
// for any data set.
#include <algorithm>
#include <cstring>

#include "host/core/big_endian.h"
#include "host/stores/datasets_internal.h"
#include "host/stores/engine_members.h"
#include "host/core/letter_case.h"

namespace {
struct EngineOffered {
  DataSet* ds;
  Status failure = 0;
};

// The selection callback: every variable is taken.
int32_t engine_take_variable(void* context, const EngineVariable* v) {
  auto* offered = static_cast<EngineOffered*>(context);
  DsVariable d;
  d.name.assign(v->name, size_t(std::clamp<int16_t>(v->name_length, 0, 32)));
  d.type = v->type;
  d.length = v->length;
  d.label = v->label;
  d.format = v->format;
  d.format_width = v->width;
  d.format_decimals = v->decimals;
  if (Status s = ds_check_variable(&d); failed(s)) {
    offered->failure = s;
    return 0;
  }
  offered->ds->variables.push_back(std::move(d));
  offered->ds->engine_offsets.push_back(v->offset);
  return 1;
}

// Each "NAME" or "NAME=value" of the options text, in turn, to the engine.
Status engine_parse_options(DataSet* ds, std::string_view options, void** record) {
  size_t at = 0;
  while (at < options.size()) {
    while (at < options.size() && options[at] == ' ') ++at;
    size_t end = options.find(' ', at);
    if (end == std::string_view::npos) end = options.size();
    const std::string_view word = options.substr(at, end - at);
    at = end;
    if (word.empty()) continue;
    EngineOption option;
    const size_t equals = word.find('=');
    option.name = word.substr(0, equals);
    option.has_value = equals != std::string_view::npos;
    if (option.has_value) option.value = word.substr(equals + 1);
    option.record = record;
    Status s = ds->engine.vector->yoepars(ds->engine.block, &option);
    if (failed(s)) return s;
    if (s == eng_st::not_engine) return ds_st::bad_request;  // the host has no data-set options of its own
  }
  return 0;
}
}  // namespace

Status engine_dataset_open(DataSet* ds, const EngineLibrary& engine, const MemberDescriptor& member,
                           std::string_view options) {
  ds->engine = engine;
  const EngineVector* v = engine.vector;
  EngineOpen open;
  open.member = engine_member_name(member);
  void* record = nullptr;
  Status s = engine_parse_options(ds, options, &record);
  open.options = record;
  if (!failed(s)) s = v->yoeopen(engine.library, &open);
  if (record) v->yoepfr(record);
  if (failed(s)) return s;
  ds->engine_member = open.handle;
  ds->label = open.label;
  ds->observations = open.rows >= 0 && open.rows < 9.2e18 ? static_cast<int64_t>(open.rows) : 0;
  EngineOffered offered{ds};
  s = v->yveprjl(ds->engine_member, engine_take_variable, &offered);
  if (!failed(s)) s = offered.failure;
  if (!failed(s)) s = v->yveprjd(ds->engine_member);
  if (failed(s)) {
    engine_dataset_close(ds);
    return s;
  }
  ds_lay_out(ds);
  return 0;
}

Status engine_dataset_next(DataSet* ds) {
  const uint8_t* row = nullptr;
  Status s = ds->engine.vector->yoeget(ds->engine_member, engine_get::next, &row);
  if (s == eng_st::end) return ds_st::end;
  if (failed(s)) return s;
  if (!row) return ds_st::unreadable;
  for (size_t i = 0; i < ds->variables.size(); ++i) {
    const DsVariable& var = ds->variables[i];
    const uint8_t* from = row + ds->engine_offsets[i];
    uint8_t* to = ds->record.data() + var.offset;
    if (var.type == ds_type::numeric) {
      double value = 0;
      std::memcpy(&value, from, sizeof value);
      be::store_double(to, value);
    } else {
      std::memcpy(to, from, static_cast<size_t>(var.length));
    }
  }
  return 0;
}

void engine_dataset_close(DataSet* ds) {
  if (!ds->engine_member) return;
  ds->engine.vector->yvenamf(ds->engine_member);
  ds->engine.vector->yoeclos(ds->engine_member);
  ds->engine_member = nullptr;
}
