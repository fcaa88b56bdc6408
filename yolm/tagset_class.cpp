// TEMPLATE.TAGSET: a template whose children are the events of a markup
// destination, and whose settings the markup documents read. This module
// holds the whole class: its flags and `restore`, which resolves the events of
// every ancestor and its own against the tagset being restored (farthest
// ancestor first, its own last), so that each TRIGGER binds the event the
// restored tagset gives for its name.
#include <string>
#include <unordered_set>
#include <vector>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/include/event_template.h"
#include "yol/include/yol_services.h"
#include "yolm/compile.h"
#include "yolm/quvyolm.h"

namespace {
const char* const kModules[] = {"QUVYOLM "};

// The tagset's flag attributes and their bits in the flag area.
struct TagsetFlag {
  int16_t attribute;
  int16_t bit;
};
constexpr TagsetFlag kFlags[] = {
    {attr::stacked_columns, 23},    {attr::pure_style, 74},         {attr::embedded_stylesheet, 75},
    {attr::hierarchical_data, 77},  {attr::measurement, 104},       {attr::ext_graph_instance, 105},
    {attr::no_byte_order_mark, 106},
};
constexpr auto kAttributes = [] {
  std::array<AttributeDeclaration, std::size(kFlags)> out{};
  for (size_t i = 0; i < std::size(kFlags); ++i)
    out[i] = AttributeDeclaration{kFlags[i].attribute, static_cast<int32_t>(offsetof(TemplateData, flags)),
                                  attraccess::read_write, ty::flag, kFlags[i].bit, 0, 0};
  return out;
}();

// The tagset statements over the base's: settings (text, integer, number,
// flag and parent), several in one statement. DEFINE EVENT inside a tagset
// is the base's nested definition, which hands the event its own parse.
constexpr std::string_view kTagsetSettings = R"GRAMMAR(
settings = setting { setting } ;
setting = ( 'MAP' | 'MAPSUB' | 'SPLIT' | 'NOBREAKSPACE' | 'DEFAULT_EVENT' | 'OUTPUT_TYPE' | 'LOG_NOTE'
          | 'TRADEMARK' | 'REGISTERED_TM' | 'COPYRIGHT' | 'IMAGE_FORMATS' | 'BEGINWELLFORMED' | 'ENDWELLFORMED' )
          @4(1) '=' text_value
        | ( 'INDENT' | 'BREAKTEXT_WIDTH' | 'BREAKTEXT_LENGTH' ) @4(1) '=' integer_value
        | 'BREAKTEXT_RATIO' @4(1) '=' ratio_value
        | 'PARENT' @4(1) '=' parent_value
        | ( 'STACKED_COLUMNS' | 'EMBEDDED_STYLESHEET' | 'PURE_STYLE' | 'MEASUREMENT' | 'EXT_GRAPH_INSTANCE'
          | 'NO_BYTE_ORDER_MARK' | 'HIERARCHICAL_DATA' ) @4(1) boolean_option ;
ratio_value = %number @4(2, 2, 1) | undefine @4(2, 1, 99) | %name @4(2, 1) ;
)GRAMMAR";

// The grammar's symbols in table order: the host tokenizer's lexical classes,
// the punctuation, the keywords, and the end marker.
constexpr std::string_view kTokens[] = {
    "endjb", "namex", "qs", "int", "nbr", "compound", "fmt", "date", "time", "datetime", "missing", "vliteral",
    "catname", "quvds", "r1", "r2", "r3", "r4", "r5",
    "/", ";", "=", "AS",
    "BEGINWELLFORMED", "BREAKTEXT_LENGTH", "BREAKTEXT_RATIO", "BREAKTEXT_WIDTH", "COPYRIGHT", "DEF",
    "DEFAULT_EVENT", "DEFINE", "EDIT", "EMBEDDED_STYLESHEET", "END", "ENDWELLFORMED", "EVENT",
    "EXT_GRAPH_INSTANCE", "FALSE", "HIERARCHICAL_DATA", "IMAGE_FORMATS", "INDENT", "LOG_NOTE", "MACROVAR", "MAP",
    "MAPSUB", "MEASUREMENT", "MVAR", "NO", "NOBREAKSPACE", "NOLIST", "NOTES", "NO_BYTE_ORDER_MARK", "OFF", "ON",
    "OUTPUT_TYPE", "PARENT", "PURE_STYLE", "REGISTERED_TM", "SAVE", "SPLIT", "STACKED_COLUMNS", "TRADEMARK", "TRUE",
    "YES", "_NO_", "_OFF_", "_ON_", "_UNDEFINE_", "_UNDEF_", "_UND_", "_YES_",
    "$$$",
};
static_assert(std::size(kTokens) == 72);

// Setting the string store's directive scanning back on after a parse is
// asked this many times before the failure is answered.
constexpr int32_t kScanTries = 3;

constexpr int32_t kMessages = 580;
constexpr int32_t kDamagedEvent = 746;
// Longer parent chains are not followed (the template reader cuts them too).
constexpr int32_t kMaxChain = 1024;

bool is_event(const Object* o) {
  const ClassLayout* l = o && o->cls ? o->cls->layout : nullptr;
  return l && l->class_name == "EVENT" && l->package == "TEMPLATE";
}

// The events a level holds itself (its parent link is no child of it).
std::vector<Object*> events_of(Object* level) {
  std::vector<Object*> out;
  const TemplateData* d = template_data(level);
  for (ElementEntry* e = d->object_list; e; e = e->next) {
    Object* child = e->inline_area.reference.object;
    if (child && child != d->parent && is_event(child)) out.push_back(child);
  }
  return out;
}

void resolve_events(Object* level, Object* tagset) {
  for (Object* event : events_of(level)) {
    AttributeItem it = item_obj(attr::positional, tagset);
    if (Status s = send(event, sel::resolve, it); failed(s)) xprrlog(0, s);
  }
}

// The ancestors of the tagset, each once, nearest first.
std::vector<Object*> ancestors(Object* tagset) {
  std::vector<Object*> out;
  std::unordered_set<Object*> seen{tagset};
  for (Object* p = template_data(tagset)->parent; p && size32(out.size()) < kMaxChain;
       p = template_data(p)->parent) {
    if (!seen.insert(p).second) break;  // a parent cycle ends the walk
    out.push_back(p);
  }
  return out;
}

// The event whose reading stopped the restore, named with the tagset once.
void report_damage(Object* tagset) {
  for (Object* event : events_of(tagset))
    if (event_data(event)->damaged) {
      xpmlog(kMessages, kDamagedEvent,
             {yolm::handle_text(tagset, template_data(tagset)->name), yolm::handle_text(event, template_data(event)->name)});
      return;
    }
}

Status tagset_restore(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  const Status s = wobmth(self, context->parent, sel::restore, count, items);
  if (failed(s)) {
    report_damage(self);
    return s;
  }
  // A tagset restored as another's parent resolves nothing: its child's
  // restore resolves the whole chain against the child.
  if (count > 3 && items[3].id == attr::parent) return s;
  const std::vector<Object*> chain = ancestors(self);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) resolve_events(*it, self);
  resolve_events(self, self);
  return s;
}

Status set_scanning(Object* strings, int32_t on) {
  return strings ? send(strings, sel::set_attrs, item_i32(attr::scan_directives, on)) : st::no_task_block;
}

// 522: the tagset grammar over the base parse, with the string store's
// directive scanning off while the tagset's texts (full of "%") are stored.
Status tagset_parse(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  const std::string& grammar = yoltagg_text();
  Object* strings = template_data(self)->string_manager;
  Status s = set_scanning(strings, 0);
  const Status parsed = failed(s) ? s : yolm::base_parse(self, count, items, yolm::class_grammar("yoltagg", grammar));
  for (int32_t i = 0; i < kScanTries; ++i)
    if (!failed(s = set_scanning(strings, 1))) break;
  return failed(parsed) ? parsed : s;
}

constexpr Method kMethods[] = {
    {sel::restore, tagset_restore, Bind::instance},
    {sel::parse, tagset_parse, Bind::instance},
};
}  // namespace

const std::string& yoltagg_text() {
  static const std::string grammar = yolm::class_grammar_text(kTagsetSettings, true);
  return grammar;
}

std::span<const std::string_view> yoltagg_tokens() { return kTokens; }

Status yoltagl(ClassRequest* request) {
  return setup_class(request,
                     {"TEMPLATE", "TAGSET", "TEMPLATE.TEMPLATE", kModules, kAttributes, sizeof(TemplateData), 1},
                     kMethods);
}
