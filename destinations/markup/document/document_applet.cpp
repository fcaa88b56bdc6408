// Graph objects drawn in the client (applets and ActiveX controls) in a
// markup document: `begin_create_graph` sends the object's events, its
// attributes and parameters, and leaves the object's events open;
// `end_create_graph` sends the last parameters and finishes them.
//
// The events `begin_create_graph` leaves open are kept with the document,
// and `end_create_graph` finishes exactly those, innermost first, whatever
// its own items say, so that the flag stack ends where the graph began.
// The code base of an applet may come from the APPLETLOC option and the
// QUVROOT directory: such local paths reach the output as written.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/markup/document/document_files.h"
#include "destinations/markup/document/graph_kinds.h"
#include "host/core/options.h"
#include "yol/include/attribute_lists.h"

namespace {
// The kind settles which object event describe() sends: java2_graph for an applet, java_graph for
// meta, activex_graph for a control. A plain graph gets just the surrounding events of
// open_object() and no attributes or parameters.
enum class Kind { applet, meta, control, plain };

// Both words are in upper case without blanks because they are compared with the result of
// upper_trimmed().
constexpr std::string_view kActiveX = "ACTIVEX";
constexpr std::string_view kJava = "JAVA";

// Blanks are dropped wherever they stand, not just at the ends, so "Java 2" becomes "JAVA2". Other
// white space such as tabs is kept.
std::string upper_trimmed(std::string_view text) {
  std::string u;
  for (char c : text)
    if (c != ' ') u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Whether the type's first characters (at most the word's length) begin the word.
bool begins(std::string_view type, std::string_view word) {
  // The type is cut to the word's length first, so both longer and shorter types can match:
  // against "JAVA", "java2" is cut to "JAVA" and matches, and "ja" matches as a beginning of the
  // word. An empty or blank type never matches.
  const std::string t = upper_trimmed(type).substr(0, word.size());
  return !t.empty() && word.substr(0, t.size()) == t;
}

// Unlike begins(), this compares the whole type: "ACT" begins ACTIVEX but is plain here.
Kind kind_of(std::string_view type) {
  const std::string t = upper_trimmed(type);
  if (t == "JAVA" || t == "JAVA2") return Kind::applet;
  if (t == kMetaDevice) return Kind::meta;
  if (t == kActiveX) return Kind::control;
  return Kind::plain;
}

// What the graph object's attribute source gives: the adapter, or the object of item 443.
struct Source {
  // True when the caller's items name the object themselves; open_object() centres the graph in
  // that case alone.
  bool object_mode = false;
  std::string type, codebase, archive, anchor;
  // Both lists are borrowed from the object that answered and may be null; entries() turns a null
  // list into an empty range.
  const AttributeList* attributes = nullptr;
  const AttributeList* parameters = nullptr;
  int32_t object_server = 0;
};

// A null object, a failed send, an item status other than 0 and an answer of another type all give
// the empty text, so callers cannot tell a missing attribute from an empty one.
std::string text_attr(Object* o, int16_t id) {
  AttributeItem it = item_of(id, ty::text);
  if (!o || failed(send(o, sel::get_attrs, it)) || it.status != 0 || it.type != ty::text) return {};
  return std::string(it.text_view());
}

// The answer is a pointer carried in a 64-bit item. The list is not copied here, so it has to stay
// alive in its owner while the graph is being described.
const AttributeList* list_attr(Object* o, int16_t id) {
  AttributeItem it = item_of(id, ty::v64);
  if (!o || failed(send(o, sel::get_attrs, it)) || it.status != 0) return nullptr;
  return static_cast<const AttributeList*>(it.v.ptr);
}

// An object given in the items takes precedence over the document's own adapter. The result is
// null when there is neither.
Object* source_object(Object* self, const Items& in) {
  Object* given = in.obj(attr::adapter);
  return given ? given : markup_doc(self)->adapter;
}

// Reads everything once, before any event is sent. Without a source object the result keeps its
// defaults: empty texts, null lists and no object server.
Source source_of(Object* self, const Items& in) {
  Source src;
  src.object_mode = in.obj(attr::adapter) != nullptr;
  Object* o = source_object(self, in);
  if (!o) return src;
  src.type = text_attr(o, attr::device);
  src.codebase = text_attr(o, attr::codebase);
  src.archive = text_attr(o, attr::archive);
  src.attributes = list_attr(o, attr::attribute_list);
  src.parameters = list_attr(o, attr::parameter_list);
  // The object server and the anchor are attributes of the source's body document, not of the
  // source itself, so they take a second lookup and keep their defaults when there is no such
  // document.
  AttributeItem body = item_obj_out(attr::adapter_document);
  if (!failed(send(o, sel::get_attrs, body)) && body.status == 0 && body.type == ty::object && body.v.obj) {
    AttributeItem server = item_of(attr::object_server, ty::i32);
    if (!failed(send(body.v.obj, sel::get_attrs, server)) && server.status == 0) src.object_server = item_int(server);
    src.anchor = text_attr(body.v.obj, attr::reference_name);
  }
  return src;
}

// The location of the APPLETLOC option, with "!QUVROOT" standing for the
// QUVROOT directory; empty when either is missing.
std::string applet_location() {
  // QUVROOT has to be set even for an option that does not mention it; otherwise no location is
  // returned.
  std::string option;
  const char* root = std::getenv("QUVROOT");
  if (!root || failed(xoptcgt("APPLETLOC", &option))) return {};
  std::string r = root;
  if (upper_trimmed(option).find("!QUVROOT") != std::string::npos) {
    if (!r.empty() && r[0] == '/') r.erase(0, 1);
    return r + option.substr(std::min<size_t>(8, option.size()));
  }
  if (!option.empty() && option[0] == '/') option.erase(0, 1);
  return option;
}

struct CodeBase {
  std::string codebase, archive;
};

bool archive_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_'; }

// An archive given with its directory: split at the last character that
// cannot be part of a file name, unless that is the "/" of a "://".
CodeBase split_archive(const std::string& archive, const std::string& local) {
  // After the loop, i is the start of the trailing file name. For "lib/graph.jar" i is 4 and stop
  // is 3, which gives the code base "lib" and the archive "graph.jar".
  size_t i = archive.size();
  while (i > 0 && archive_char(archive[i - 1])) --i;
  // When i is 0 this wraps around to a huge value; the tests of i below keep it from being used as
  // an index.
  const size_t stop = i - 1;
  const bool scheme = i > 0 && archive[stop] == '/' && stop >= 2 && archive[stop - 2] == ':';
  if (archive.size() == 1 || i <= 1 || scheme) return {"file:///" + local, archive};
  return {archive.substr(0, stop), archive.substr(stop + 1)};
}

CodeBase code_base(const Source& src, std::string_view caller_archive) {
  const std::string location = applet_location();
  if (src.archive.find('/') != std::string::npos)
    return split_archive(src.archive, src.codebase.empty() ? location : src.codebase);
  const std::string given_archive = src.archive.empty() ? std::string(caller_archive) : src.archive;
  if (!src.codebase.empty()) return {src.codebase, given_archive};
  if (!location.empty())
    return {location.find("://") != std::string::npos ? location : "file:///" + location, given_archive};
  return {{}, caller_archive.empty() ? std::string(kDefaultAppletArchive) : std::string(caller_archive)};
}

class GraphObject {
 public:
  GraphObject(Object* self, const Items& in) : self_(self), in_(in), opened_(self), src_(source_of(self, in)) {}

  // The type, kind and code base must be settled before the first event, since open_object() and
  // describe() both read them. On a failure the events already opened stay in opened_, and the
  // caller finishes them.
  Status run() {
    // A source type that begins ACTIVEX or JAVA wins over the caller's device item; any other
    // source type is used only when the caller gives no device.
    type_ = begins(src_.type, kActiveX) || begins(src_.type, kJava) ? src_.type
            : in_.has(attr::device)                                   ? std::string(in_.text(attr::device))
                                                                      : src_.type;
    kind_ = kind_of(type_);
    const std::string code(in_.text(attr::applet_code));
    statgraph_ = code.find("statgraph") != std::string::npos;
    if (kind_ == Kind::applet || kind_ == Kind::meta) cb_ = code_base(src_, in_.text(attr::archive));
    Status s = open_object();
    if (!failed(s) && kind_ != Kind::plain) s = describe(code);
    return s;
  }

  OpenedEvents& opened() { return opened_; }

 private:
  // The order of the starts is the nesting in the output: server tag, output object, alignment,
  // border. Events are finished in the reverse order, so moving a start changes which element
  // encloses which.
  Status open_object() {
    const std::string type = upper_trimmed(type_);
    Status s = 0;
    if (src_.object_server)
      s = opened_.start({0, EventMode::start, false, "YOLTAG_QJ"},
                        {item_text(attr::value, type), item_text(attr::anchor, src_.anchor)});
    if (!failed(s)) s = opened_.start({docevent::output_object}, {item_i32(attr::event_current_style, 0),
                                                                 item_text(attr::style, "graph"),
                                                                 item_text(attr::value_type, type_)});
    // Setting bit 0x20 folds the letter's case: 'C' is 0x43 and becomes 0x63, 'c'.
    const bool centred = src_.object_mode && (markup_style_number(self_, attr::horizontal_justify) | 0x20) == 'c';
    // At most one of the two alignment events is opened, and neither for a meta device that is not
    // centred.
    if (!failed(s) && centred) s = opened_.start({0, EventMode::start, false, "html3_center"});
    else if (!failed(s) && type != kMetaDevice) s = opened_.start({0, EventMode::start, false, "align_output"});
    if (!failed(s) && in_.i32(attr::image_border, 0))
      s = opened_.start({0, EventMode::start, false, "graph_border"},
                        {item_text(attr::style, "graph"), item_i32(attr::raw, 1)});
    return s;
  }

  // The object's event, its attributes and its parameters.
  Status describe(const std::string& code) {
    // The caller's numbers are the starting values; a WIDTH or HEIGHT in the source's attribute
    // list replaces them, and the last entry wins if a name is repeated. They are kept as text
    // because list values are text.
    width_ = std::to_string(in_.i32(attr::width, 0));
    height_ = std::to_string(in_.i32(attr::height, 0));
    std::string codebase;
    for (const AttributeListEntry& e : entries(src_.attributes)) {
      const std::string name = upper_trimmed(e.name ? e.name : "");
      const std::string value = e.value ? e.value : "";
      if (name == "WIDTH") width_ = value;
      if (name == "HEIGHT") height_ = value;
      if (name == "CODEBASE") codebase = value;
    }
    const std::string ref(gendoc_data(self_)->reference_name.view());
    Status s = 0;
    switch (kind_) {
      case Kind::control:
        s = opened_.start({docevent::activex_graph}, {item_text(attr::width, width_), item_text(attr::below, height_),
                                                      item_text(attr::ref_id, ref)});
        break;
      case Kind::meta: s = opened_.start({docevent::java_graph}, {item_text(attr::ref_id, ref)}); break;
      // Only applets get here, because run() does not call describe() for a plain graph. The code
      // base sent here comes from the attribute list; the one worked out by code_base() follows
      // later as the JAVA_CODEBASE parameter.
      default:
        s = opened_.start({0, EventMode::start, false, "java2_graph"},
                          {item_text(attr::ref_id, ref), item_text(attr::applet_code, code),
                           item_text(attr::codebase, codebase), item_text(attr::width, width_),
                           item_text(attr::below, height_), item_text(attr::archive, cb_.archive)});
    }
    if (!failed(s)) s = attributes(code);
    if (!failed(s)) s = parameters(code);
    return s;
  }

  static std::span<const AttributeListEntry> entries(const AttributeList* list) {
    if (!list || !list->entries || list->count <= 0) return {};
    return {list->entries, static_cast<size_t>(list->count)};
  }

  Status attribute(std::string_view name, std::string_view value) {
    const EventSend e = kind_ == Kind::applet ? EventSend{0, EventMode::empty, false, "graph_java2_attribute"}
                                              : EventSend{docevent::graph_attribute, EventMode::empty};
    // The name is noted in upper case without blanks so that attributes() can skip a default that
    // the source's list has already supplied.
    given_.push_back(upper_trimmed(name));
    return opened_.empty(e, {item_text(attr::name, name), item_text(attr::value, value)});
  }
  bool given(std::string_view name) const { return std::find(given_.begin(), given_.end(), name) != given_.end(); }

  Status attributes(const std::string& code) {
    Status s = 0;
    for (const AttributeListEntry& e : entries(src_.attributes)) {
      const std::string name = upper_trimmed(e.name ? e.name : "");
      // An applet takes its size and code base in its own event.
      if (kind_ == Kind::applet && (name == "WIDTH" || name == "HEIGHT" || name == "CODEBASE")) continue;
      if (failed(s = attribute(e.name ? e.name : "", e.value ? e.value : ""))) return s;
    }
    // Defaults fill gaps: one is sent if its value is not empty and its name was not in the
    // source's list. A control takes the source's code base directly, since run() fills cb_ for
    // applets and meta graphs only.
    std::vector<std::pair<std::string_view, std::string>> defaults;
    if (kind_ == Kind::meta) defaults = {{"CODE", code}, {"CODEBASE", cb_.codebase}, {"ARCHIVE", cb_.archive}};
    if (kind_ == Kind::control)
      defaults = {{"CLASSID", std::string(in_.text(attr::classid))}, {"CODEBASE", src_.codebase}};
    for (const auto& [name, value] : defaults)
      if (!value.empty() && !given(name) && failed(s = attribute(name, value))) return s;
    if (kind_ == Kind::applet) return opened_.empty({0, EventMode::empty, false, "graph_java2_fxd_attributes"});
    // For controls and meta graphs this event is started, not sent empty, so it stays open and the
    // parameters that follow fall inside it.
    return opened_.start({docevent::graph_fxd_attributes},
                         {item_text(attr::width, width_), item_text(attr::below, height_)});
  }

  Status parameter(std::string_view name, std::string_view value) {
    return opened_.empty({docevent::graph_parameter}, {item_text(attr::name, name), item_text(attr::value, value)});
  }

  Status parameters(const std::string& code) {
    Status s = 0;
    for (const AttributeListEntry& e : entries(src_.parameters))
      if (failed(s = parameter(e.name ? e.name : "", e.value ? e.value : ""))) return s;
    // The caller's parameters: each name item followed by its value item.
    for (int32_t i = 0; i < in_.size(); ++i) {
      const AttributeItem& it = in_[i];
      if (it.id != attr::parameter_name) continue;
      // The value is taken by position, whatever the next item's id is. A name in the last item
      // gets an empty value.
      const std::string_view value = i + 1 < in_.size() ? textout::item_text_of(in_[i + 1]) : std::string_view();
      if (failed(s = parameter(textout::item_text_of(it), value))) return s;
    }
    if (kind_ == Kind::applet) {
      if (failed(s = opened_.empty({0, EventMode::empty, false, "java2_parameters"}))) return s;
      // The first pair spells out its type so that the compiler can deduce the element type of the
      // list from it.
      for (const auto& [name, value] : {std::pair<std::string_view, std::string>{"CODE", code},
                                        {"JAVA_CODEBASE", cb_.codebase}, {"ARCHIVE", cb_.archive}})
        if (!value.empty() && failed(s = parameter(name, value))) return s;
    }
    // Meta graphs and code containing "statgraph", matched in lower case only, do without the
    // fixed parameters.
    if (kind_ != Kind::meta && !statgraph_) s = opened_.empty({docevent::graph_fxd_parameters});
    return s;
  }

  Object* self_;
  Items in_;
  OpenedEvents opened_;
  Source src_;
  std::string type_, width_, height_;
  Kind kind_ = Kind::plain;
  bool statgraph_ = false;
  CodeBase cb_;
  std::vector<std::string> given_;
};

// Both methods end the environment with the selector of begin_create_graph, the same element kind
// that env_start was given.
Status end_environment(Object* self) { return send(self, sel::env_end, item_i32(attr::element_kind, sel::begin_create_graph)); }
}  // namespace

YOL_METHOD(mupdoc_begin_create_graph) {
  TraceGuard trace(self, context, selector);
  // The caller's items are chained behind the element kind, so the environment sees them too. If
  // it cannot be started, nothing has been opened and the method returns at once.
  AttributeItem open[] = {item_i32(attr::element_kind, sel::begin_create_graph),
                          item_list(kContinueList, items, static_cast<uint16_t>(count > 0 ? count : 0))};
  Status s = send(self, sel::env_start, std::span(open));
  if (failed(s)) return s;
  GraphObject graph(self, Items(count, items));
  s = graph.run();
  if (failed(s)) {
    // What the graph opened goes with it.
    graph.opened().finish_all();
    // The environment ends after the events opened inside it. If ending it fails as well, that
    // status replaces the first one.
    const Status ended = end_environment(self);
    return failed(ended) ? ended : s;
  }
  // The open events must outlive this call, so they are handed to the document, from which
  // end_create_graph takes them back.
  markup_keep_graph_events(self, graph.opened().release());
  return 0;
}

YOL_METHOD(mupdoc_end_create_graph) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  OpenedEvents opened(self);
  // The events are adopted before anything is sent, so finish_all() below covers them even if a
  // send fails.
  for (const EventSend& e : markup_take_graph_events(self)) opened.adopt(e);
  Status s = 0;
  // An absent item reads as -1 and sends nothing, whereas 0 is sent as "0".
  if (const int32_t most = in.i32(attr::max_observations, -1); most != -1)
    s = opened.empty({docevent::graph_parameter},
                     {item_text(attr::name, "MAXOBS"), item_text(attr::value, std::to_string(most))});
  const std::string code(in.text(attr::applet_code));
  if (!failed(s))
    s = in.i32(attr::description_wanted, 0)
            ? opened.empty({0, EventMode::empty, false, "graph_description"}, {item_text(attr::value, code)})
            : opened.empty({docevent::activex_unsupported, EventMode::empty}, {item_text(attr::value, code)});
  // Both closing steps run even after an earlier failure, so the events and the environment are
  // still ended. The first failure in order is the one returned.
  const Status finished = opened.finish_all();
  const Status ended = end_environment(self);
  return failed(s) ? s : failed(finished) ? finished : ended;
}
