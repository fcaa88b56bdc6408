// `resolve` of TEMPLATE.EVENT: binds the event to the tagset being restored.
// It reads the event's style and target file, points each TRIGGER and DOVARS
// at the event its name gives in that tagset (the nearest definition, since
// the tagset's index holds its own events before its parents'), and links the
// control flow: where each DO, ELSE, DONE of a WHILE, STOP, CONTINUE, BREAK
// and BREAKIF goes on.
#include <string>
#include <vector>

#include "destinations/markup/events/event_internal.h"
#include "destinations/markup/interpreter/handle_texts.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/include/yol_services.h"

namespace {
StringHandle style_of(Object* event, Status* status) {
  AttributeItem it = item_of(attr::style, ty::handle);
  *status = send(event, sel::get_attrs, it);
  return it.status == 0 && it.type == ty::handle ? static_cast<StringHandle>(it.v.ptr) : nullptr;
}

int32_t style_flag_of(Object* event) {
  AttributeItem it = item_flag(attr::raw, 0);
  send(event, sel::get_attrs, it);
  return it.p.flag != 0 ? 1 : 0;
}

bool is_event(const Object* o) {
  const ClassLayout* l = o && o->cls ? o->cls->layout : nullptr;
  return l && l->class_name == "EVENT" && l->package == "TEMPLATE";
}

// TRIGGER and DOVARS: the event of that name in the tagset, or none.
void bind_target(Object* event, Object* tagset, EventCommand* c) {
  Object* manager = template_data(event)->string_manager;
  Object* target = c->name && manager ? yolv::yolgstl(tagset, manager, c->name, nullptr, 0) : nullptr;
  if (!is_event(target)) {
    if (yolv::zbugi("tagset_debug") > 0)
      xpmlog(evmsg::table, evmsg::missing_target, {event_text(event, template_data(event)->name), event_text(event, c->name)});
    return;
  }
  const EventData* t = event_data(target);
  Status ignored = 0;
  c->target = target;
  c->start_target = t->start.first;
  c->start_target_count = t->start.count;
  c->finish_target = t->finish.first;
  c->finish_target_count = t->finish.count;
  c->target_has_sections = t->start.given || t->finish.given ? 1 : 0;
  c->target_style = style_of(target, &ignored);
  c->target_style_flag = static_cast<uint8_t>(style_flag_of(target));
  c->target_file = static_cast<uint8_t>(event_target_file(target));
  c->resume_position = 0;
  c->resume_limit = 0;
}

bool has_condition(const EventCommand* c, int32_t type) { return c->condition && c->condition->type == type; }

// One block of the walk in link_flow: the DO that opened it (null outside any
// block), and the DO or ELSE whose jump is the block's next ELSE or its DONE.
struct OpenBlock {
  EventCommand* opener;
  EventCommand* waiting;
};

// The branch waiting in the block goes on at c (its next ELSE or its DONE).
void end_branch(OpenBlock& b, EventCommand* c) {
  if (!b.waiting) return;
  b.waiting->jump = c;
  if (c->type == evcmd::else_) c->back = b.waiting;
}

// Links the flow in one pass, with the open blocks on a stack: a DO and an
// ELSE go on at the next ELSE or DONE of their own block, the DONE of a WHILE
// goes back to its DO, a STOP goes on at the first DONE after it, a CONTINUE
// at the DO of the block it is in, BREAK and BREAKIF at the list's last
// statement. One pass, so that blocks nested many thousand deep cost no more
// to link than as many side by side. A DONE with no block open closes the
// statements before it as if they were one.
void link_flow(const std::vector<EventCommand*>& list) {
  std::vector<OpenBlock> open = {{nullptr, nullptr}};
  std::vector<EventCommand*> stops;
  for (EventCommand* c : list) {
    if (c->type == evcmd::break_ || has_condition(c, evcond::breakif)) c->jump = list.back();
    switch (c->type) {
      case evcmd::do_:
        c->jump = nullptr;
        if (has_condition(c, evcond::while_)) c->back = nullptr;
        open.push_back({c, c});
        break;
      case evcmd::else_:
        c->jump = nullptr;
        end_branch(open.back(), c);
        open.back().waiting = c;
        break;
      case evcmd::done: {
        const OpenBlock b = open.back();
        end_branch(open.back(), c);
        open.pop_back();
        if (open.empty()) open.push_back({nullptr, nullptr});
        if (b.opener && has_condition(b.opener, evcond::while_)) {
          b.opener->back = c;
          if (!has_condition(c, evcond::breakif)) c->jump = b.opener;
        }
        for (EventCommand* stop : stops) stop->jump = c;
        stops.clear();
        break;
      }
      case evcmd::stop:
        c->jump = nullptr;
        stops.push_back(c);
        break;
      case evcmd::continue_:
        c->jump = open.back().opener;
        break;
      default:
        break;
    }
  }
}

void resolve_list(Object* event, Object* tagset, const EventList& l) {
  std::vector<EventCommand*> list;
  list.reserve(static_cast<size_t>(l.count > 0 ? l.count : 0));
  for (EventCommand* c = l.first; c && size32(list.size()) < l.count; c = c->next) list.push_back(c);
  for (EventCommand* c : list)
    if (c->type == evcmd::trigger || c->type == evcmd::dovars) bind_target(event, tagset, c);
  if (!list.empty()) link_flow(list);
}
}  // namespace

std::string event_text(Object* element, StringHandle handle) {
  const char* text = nullptr;
  int32_t length = 0;
  Object* manager = template_data(element)->string_manager;
  if (!handle || !manager || failed(yolv::yolgstr(manager, handle, &text, &length)) || !text || length <= 0) return {};
  return std::string(text, static_cast<size_t>(length));
}

int32_t event_target_file(Object* event) {
  static constexpr const char* kFiles[] = {"BODY", "CONTENTS", "PAGES", "FRAME", "STYLE", "CODE", "DATA", "DEFAULT"};
  AttributeItem it = item_of(attr::event_file, ty::handle);
  send(event, sel::get_attrs, it);
  if (it.status != 0) return evfile::fallback;
  std::string word;
  if (it.type == ty::handle) word = event_text(event, static_cast<StringHandle>(it.v.ptr));
  else if (it.type == ty::text) word = std::string(it.text_view());
  for (int32_t i = 0; i < 8; ++i)
    if (wzsteqn(word.data(), size32(word.size()), kFiles[i], wzstlen(kFiles[i])) == 1) return i + 1;
  return evfile::fallback;
}

Status event_resolve(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  handle_texts_forget_all();  // the event's handles are final from here
  Object* tagset = count > 0 && items ? items[0].v.obj : nullptr;
  EventData* d = event_data(self);
  Status s = 0;
  d->style = style_of(self, &s);
  d->style_flag = style_flag_of(self);
  if (d->target_file == 0) d->target_file = event_target_file(self);
  if (tagset) {
    resolve_list(self, tagset, d->start);
    resolve_list(self, tagset, d->finish);
  }
  return s == st::attr_not_set ? 0 : s;
}
