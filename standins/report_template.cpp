// "Template"."Report": the template a report table is drawn with. It keeps the
// variables, formats and styles it makes for the table's crossings (styles
// given to it become its own and go with it), the report table, the class
// information and the summary.
#include <algorithm>
#include <cstring>
#include <memory_resource>
#include <vector>

#include "host/collections/collection_pool.h"
#include "host/stores/datasets.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "standins/report_classes.h"

namespace {
struct Parts {
  explicit Parts(Pool* pool)
      : resource(pool), variables(&resource), styles(&resource), formats(&resource), selected(&resource) {}
  CollectionPoolResource resource;
  std::pmr::vector<TemplateVariable*> variables;
  std::pmr::vector<TemplateStyle*> styles;
  std::pmr::vector<TemplateFormat*> formats;
  std::pmr::vector<int32_t> selected;  // the variables the summary reads
  VariableSelection selection{};
};

struct TemplateData {
  Parts* parts;
  Object* report_table;     // 1129
  Object* class_info;       // 1131
  Object* summary;          // 1120
  void* item_cell_style;    // 1138
  TemplateVariable* header; // 1136: the variable header terms name
  void* name;               // 138: a string handle
  int32_t finished;         // 1097
  bool own_info;            // the class information is the template's own
};

TemplateData* data(Object* self, const ClassRecord* context) { return data_of<TemplateData>(self, context); }

void copy_name(char* to, std::string_view from) {
  const size_t n = std::min(from.size(), static_cast<size_t>(kReportNameSize - 1));
  if (n > 0) std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

// Keeps a record in the template's pool and its list.
template <class T>
T* keep(Object* self, std::pmr::vector<T*>& list) {
  auto* r = static_cast<T*>(pool_alloc(self->pool, sizeof(T)));
  if (!r) return nullptr;
  try {
    list.push_back(r);
  } catch (const std::bad_alloc&) {
    pool_free(self->pool, r);
    return nullptr;
  }
  return r;
}

bool same_name(const TemplateVariable* v, const AttributeItem& key) {
  if (key.type == ty::handle) return v->name_handle && v->name_handle == key.v.ptr;
  return key.type == ty::text && !v->name_handle && key.text_view() == v->name;
}

Status template_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  items[0] = item_obj_out(items[0].id);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* made = items[0].v.obj;
  TemplateData* d = data(made, context);
  d->parts = collection_make<Parts>(made->pool);
  d->header = d->parts ? static_cast<TemplateVariable*>(pool_alloc(made->pool, sizeof(TemplateVariable))) : nullptr;
  if (!d->header) {
    collection_drop(made->pool, d->parts);
    d->parts = nullptr;
    call_fixed(made, made->cls, sel::delete_, 0, nullptr);
    items[0].v.obj = nullptr;
    return st::out_of_memory;
  }
  copy_name(d->header->name, "_header_");
  return s;
}

Status template_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!self) return 0;
  TemplateData* d = data(self, context);
  if (d->parts) {
    for (TemplateStyle* style : d->parts->styles) {
      if (style->style) host_delete(style->style);
      pool_free(self->pool, style);
    }
    for (TemplateVariable* v : d->parts->variables) pool_free(self->pool, v);
    for (TemplateFormat* f : d->parts->formats) pool_free(self->pool, f);
    collection_drop(self->pool, d->parts);
  }
  if (d->header) pool_free(self->pool, d->header);
  if (d->own_info && d->class_info) host_delete(d->class_info);
  d->class_info = nullptr;
  d->parts = nullptr;
  d->header = nullptr;
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

// 1122: {0, 66 or 20} name, {0, 7} out; optional {296} label, {1124} kind,
// {103} value kind, {102} number.
Status define_variable(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 2 || !items) return st::bad_item;
  TemplateData* d = data(self, context);
  TemplateVariable* v = keep(self, d->parts->variables);
  if (!v) return st::out_of_memory;
  if (items[0].type == ty::handle) v->name_handle = items[0].v.ptr;
  else copy_name(v->name, items[0].text_view());
  Items rest(count - 2, items + 2);
  if (AttributeItem* label = rest.find(attr::label)) v->label = label->v.ptr;
  v->kind = rest.i32(attr::variable_create);
  v->value_kind = rest.i32(attr::value_type);
  v->number = rest.i32(attr::frame_depth);
  answer_ptr(items[1], v);
  items[1].type = ty::v64;
  return 0;
}

// 1125: {0, 66 or 20} name, {0, 7} out: the variable, or null.
Status find_variable(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 2 || !items) return st::bad_item;
  TemplateData* d = data(self, context);
  items[1].v.ptr = nullptr;
  for (TemplateVariable* v : d->parts->variables)
    if (same_name(v, items[0])) items[1].v.ptr = v;
  return 0;
}

// 1127: {0, 2} decimals, {0, 2} width, {0, 20} name, {0, 7} out.
Status make_format(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 4 || !items) return st::bad_item;
  TemplateFormat* f = keep(self, data(self, context)->parts->formats);
  if (!f) return st::out_of_memory;
  f->decimals = item_int(items[0]);
  f->width = item_int(items[1]);
  copy_name(f->name, items[2].text_view());
  items[3].v.ptr = f;
  return 0;
}

// 1128: {0, 7} out, then {138, 20} a name and {1830, 12} the style, which the
// template keeps.
Status make_style(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  TemplateData* d = data(self, context);
  Items rest(count - 1, items + 1);
  Object* style = rest.obj(attr::override_style);
  for (TemplateStyle* kept : d->parts->styles)
    if (style && kept->style == style) {
      items[0].v.ptr = kept;
      return 0;
    }
  TemplateStyle* t = keep(self, d->parts->styles);
  if (!t) return st::out_of_memory;
  *t = {};
  const std::string_view name = rest.text(attr::name).substr(0, kStyleNameLength);
  if (!name.empty()) std::memcpy(t->name, name.data(), name.size());
  t->name_length = static_cast<int16_t>(name.size());
  t->style = style;
  items[0].v.ptr = t;
  return 0;
}

Status attach_table(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  // The views find the template through the table (339).
  Object* table = items[0].v.obj;
  if (table) {
    Status s = send(table, sel::set_attrs, item_obj(attr::template_name, self));
    if (failed(s)) return s;
  }
  data(self, context)->report_table = table;
  return 0;
}

// 263: what a report view reads of the template: its class information, its
// option word (none here) and the data cells' style record (1138); the counted
// list of its interface and anything else asked is left as given.
Status export_interface(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Items in(count, items);
  TemplateData* d = data(self, context);
  if (AttributeItem* info = in.find(attr::class_info)) answer_obj(*info, d->class_info);
  if (AttributeItem* option = in.find(attr::template_option)) answer_i32(*option, 0);
  if (AttributeItem* style = in.find(attr::item_cell_style)) answer_ptr(*style, d->item_cell_style);
  return 0;
}

// The class levels: the class variables defined (1124 = 1), in order.
constexpr int32_t kClassVariable = 1;
constexpr int32_t kCharacterKind = 2;

// 1097: the template is complete; when its crossings name class variables,
// its class information (1131) lists them.
Status finish(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  TemplateData* d = data(self, context);
  if (!d->class_info && d->parts) {
    Object* info = nullptr;
    Status s = 0;
    for (TemplateVariable* v : d->parts->variables) {
      if (v->kind != kClassVariable) continue;
      if (!info) {
        const AttributeItem placement = item_ptr(attr::pool, self->pool);
        if (failed(s = host_new_inst("report", "classinfo", &info, &placement))) return s;
      }
      if (failed(s = class_info_add_level(info, v->name_handle, v->value_kind == kCharacterKind ? 0 : 8))) {
        host_delete(info);
        return s;
      }
    }
    d->class_info = info;
    d->own_info = info != nullptr;
  }
  d->finished = 1;
  return 0;
}

// 1120: {0, 12} the summary; with {3340} set, that item answers the variable
// selection of the stored table (type 7, a VariableSelection the template
// keeps): the variables the summary's levels are read from.
Status attach_summary(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  TemplateData* d = data(self, context);
  Object* summary = items[0].v.obj;
  d->summary = summary;
  AttributeItem* wanted = Items(count - 1, items + 1).find(attr::variable_selection);
  if (!wanted || item_int(*wanted) == 0) return 0;
  Parts* p = d->parts;
  const int32_t levels = summary_level_count(summary);
  try {
    p->selected.clear();
    for (int32_t j = 1; j <= levels; ++j) p->selected.push_back(summary_level_variable(summary, j));
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  }
  p->selection = {size32(p->selected.size()), p->selected.data()};
  *wanted = item_ptr(attr::variable_selection, &p->selection);
  return 0;
}

constexpr Method kMethods[] = {
    {sel::new_, template_new, Bind::class_method},
    {sel::delete_, template_delete, Bind::instance},
    {sel::define_variable, define_variable, Bind::instance},
    {sel::find_variable, find_variable, Bind::instance},
    {sel::make_format, make_format, Bind::instance},
    {sel::make_style, make_style, Bind::instance},
    {sel::attach_report_table, attach_table, Bind::instance},
    {sel::finish_template, finish, Bind::instance},
    {sel::attach_summary, attach_summary, Bind::instance},
    {sel::export_interface, export_interface, Bind::instance},
};
const AttributeDeclaration kAttributes[] = {
    {attr::class_info, offsetof(TemplateData, class_info), attraccess::read_write, ty::object, 0, 0, 0},
    {attr::header_reference, offsetof(TemplateData, header), attraccess::read_only, ty::v64, 0, 0, 0},
    {attr::item_cell_style, offsetof(TemplateData, item_cell_style), attraccess::read_write, ty::v64, 0, 0, 0},
    {attr::name, offsetof(TemplateData, name), attraccess::read_write, ty::handle, 0, 0, 0},
};
const char* const kModules[] = {"STANDINS"};
}  // namespace

Status report_template_setup(ClassRequest* request) {
  return setup_class(request, {"TEMPLATE", "REPORT", "BASE.OBJECT", kModules, kAttributes, sizeof(TemplateData)},
                     kMethods);
}
