// TEST DATA=data-set [/ SCALAR=(...) TYPE=(...) IMMEDIATE_FLUSH STORE=...]:
// the table template stored last in this step is tried on a data set. A data
// object reads the data set, and one output named "Template" goes through the
// template to every open destination.
#include "host/formats/format_values.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "templates/proc_state.h"
#include "yol/include/yol_services.h"

namespace tmpl {
namespace {
enum : int16_t { data_named = 1, statement_end = 2, flush_each_row = 3 };
enum : int16_t { pair_key = 1, pair_value = 2 };
constexpr int32_t kNotATable = 20;
constexpr std::string_view kTableClass = "TABLE";
constexpr std::string_view kOutputName = "Template";

StringHandle handle_of(const TemplateProcState& s, std::string_view text) {
  return yolv::yolstxt(s.strings, text.data(), size32(text.size()));
}

AttributeItem handle_item(int16_t id, StringHandle h) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = h;
  return it;
}

// 23 [1]: the data object of the test; the store named by DATA= is the data
// set, so a STORE= of the same statement is read on its own.
Status data_named_action(TemplateProcState& s) {
  drop_test_data(s);
  AttributeItem made[3] = {item_text(attr::class_package, "yol"), item_text(attr::class_name, "data"),
                           item_obj_out(attr::result_object)};
  const Status st = s.manager ? send(s.manager, sel::new_inst, std::span(made)) : st::bad_item;
  if (failed(st) || !made[2].v.obj) return failed(st) ? st : st::bad_item;
  s.test_data = made[2].v.obj;
  s.test_library = s.library;
  s.test_member = s.member;
  s.library.clear();
  s.member.clear();
  return 0;
}

// 24 [2]: SCALAR= name = value: a string, an integer, a number or a missing value.
Status scalar_action(TemplateProcState& s) {
  if (!s.test_data) return 0;
  const Token& t = s.tokens->current();
  AttributeItem value = item_double(attr::scalar_value, host_missing_value('.'));
  if (t.kind == TokenKind::string) value = handle_item(attr::scalar_value, handle_of(s, t.text));
  else if (t.kind == TokenKind::number && t.integer) value = item_i32(attr::scalar_value, static_cast<int32_t>(t.number));
  else if (t.kind == TokenKind::number) value = item_double(attr::scalar_value, t.number);
  const Status st = send(s.test_data, sel::scalar_set, handle_item(attr::scalar_name, s.pending_key), value);
  // A scalar that cannot be set leaves the test to run without it.
  if (failed(st)) xprrlog(0, st);
  return 0;
}

// The template stored last, tried on the data set (23 [2]).
Status run_test(TemplateProcState& s) {
  if (!s.test_data) return 0;
  if (upper(s.class_word).rfind(kTableClass, 0) != 0 || s.stored_name.empty()) {
    xpmlog(kProcMessages, kNotATable);
    raise(s, 2);
    return 0;
  }
  Status st = 0;
  if (s.immediate_flush)
    st = send(s.test_data, sel::set_attrs, item_i32(attr::rows_per_buffer, 1), item_i32(attr::every_row, 1));
  if (!failed(st))
    st = send(s.test_data, sel::data_source, item_text(attr::ds_library, s.test_library),
              item_text(attr::ds_member, s.test_member));
  for (const auto& [column, template_name] : s.types) {
    if (failed(st)) break;
    st = send(s.test_data, sel::set_col, handle_item(attr::column_name, column),
              handle_item(attr::template_name, template_name));
  }
  if (failed(st)) return st;
  // A store named by STORE= is read first for the test, for this output only.
  const bool own_store = !s.library.empty() && !s.member.empty();
  if (own_store) {
    if (Status p = send(s.path_manager, sel::save); failed(p)) xprrlog(0, p);
    if (Status p = send(s.path_manager, sel::add, item_i32(attr::access, access::read), item_text(attr::library, s.library),
                        item_text(attr::member, s.member));
        failed(p))
      xprrlog(0, p);
  }
  AttributeItem add[5] = {item_obj_out(attr::positional), item_obj(attr::positional, s.test_data),
                          handle_item(attr::template_name, handle_of(s, s.stored_name)),
                          handle_item(attr::name, handle_of(s, kOutputName)), item_flag(attr::no_cache, 1)};
  st = send(s.manager, sel::add_output, std::span(add));
  if (own_store) {
    if (Status p = send(s.path_manager, sel::previous); failed(p)) xprrlog(0, p);
  }
  if (failed(st)) return st;
  Object* output = add[0].v.obj;
  st = send(s.test_data, sel::start_source);
  // The output ends whatever the rows did: the destinations close it.
  if (output) {
    const Status ended = send(s.manager, sel::end_output, item_obj(attr::positional, output));
    if (!failed(st)) st = ended;
  }
  return st;
}
}  // namespace

void drop_test_data(TemplateProcState& s) {
  s.types.clear();
  s.pending_key = nullptr;
  s.immediate_flush = false;
  if (s.test_data) host_delete(s.test_data);
  s.test_data = nullptr;
}

Status test_action(TemplateProcState& s, const ActionRecord& a) {
  const int16_t v = a.value(0);
  Status st = 0;
  if (a.kind == 23 && v == data_named) {
    st = data_named_action(s);
  } else if (a.kind == 23 && v == flush_each_row) {
    s.immediate_flush = true;
  } else if (a.kind == 23 && v == statement_end) {
    st = run_test(s);
    drop_test_data(s);
  } else if ((a.kind == 24 || a.kind == 25) && v == pair_key) {
    s.pending_key = handle_of(s, s.tokens->current().text);
  } else if (a.kind == 24 && v == pair_value) {
    st = scalar_action(s);
  } else if (a.kind == 25 && v == pair_value) {
    s.types.emplace_back(s.pending_key, handle_of(s, s.tokens->current().text));
  }
  if (failed(st)) {
    log_failure(s, st);
    if (a.kind == 23 && v == statement_end) drop_test_data(s);
  }
  return 0;
}

}  // namespace tmpl
