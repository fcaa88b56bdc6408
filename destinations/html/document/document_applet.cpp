// Graphs shown in the browser by a Java applet or an ActiveX control: the
// APPLET or OBJECT element with its attributes and parameters, and the
// page's load and unload functions for such objects. The markup is text
// only: nothing here fetches or runs anything. Every name and value the
// user or the options give is escaped inside its quotes, and an element
// attribute name that could not stand as one is left out.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "destinations/html/document/document.h"
#include "destinations/html/document/html_text.h"
#include "destinations/html/document/html_writer.h"
#include "host/classes/methods.h"
#include "host/core/log.h"
#include "host/core/options.h"
#include "yol/include/attribute_lists.h"

namespace {

// The four outcomes of the device name. The applet and meta kinds share the APPLET start tag,
// activex has its own OBJECT tag, and none makes run() return before anything is written.
enum class Kind { none, applet, meta, activex };

// Used when neither the adapter nor the request names an archive, and only for the APPLET element;
// an OBJECT element without an archive gets no CODEBASE.
constexpr std::string_view kDefaultArchive = "yolgraph.jar";
// These two texts stand between the start and end tags of the element, where a browser shows them
// if it cannot run the object itself.
constexpr std::string_view kSorryApplet = "Sorry, there was a problem displaying the applet in your browser.";
constexpr std::string_view kSorryActiveX = "Sorry, there was a problem displaying the ActiveX control in your browser.";

// Trailing blanks are dropped as well as the case, so names padded to a fixed width still compare
// equal: "java  " gives "JAVA". The cast to unsigned char is needed because toupper is undefined
// for negative values.
std::string upper(std::string_view text) {
  std::string u(text);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  while (!u.empty() && u.back() == ' ') u.pop_back();
  return u;
}

// The whole name must match after upper(), so "JAVAMETA" is never taken for "JAVA", and an empty
// or other device gives none.
Kind kind_of(std::string_view device) {
  const std::string d = upper(device);
  return d == "JAVA" ? Kind::applet : d == "JAVAMETA" ? Kind::meta : d == "ACTIVEX" ? Kind::activex : Kind::none;
}

// A null result covers a missing adapter, a failed request and an attribute that has no value; the
// callers treat them alike, as no list. The list is only read here and is not freed.
const AttributeList* list_of(Object* adapter, int16_t id) {
  AttributeItem it = item_of(id, ty::v64);
  if (!adapter || failed(send(adapter, sel::get_attrs, it)) || it.status != 0) return nullptr;
  return static_cast<const AttributeList*>(it.v.ptr);
}

// A name that can stand as an attribute name: letters, digits, '-', '_', ':' and '.'.
bool plain_name(std::string_view name) {
  // The name is written outside quotes, where a blank, "=" or ">" would end it and start other
  // markup, so it is tested and refused instead of escaped. An empty name is refused too.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.';
  });
}

// The reference name where it stands in script code: an identifier's characters only.
std::string script_name(std::string_view ref) {
  // Other characters are dropped, not replaced: "my-graph 1" gives "mygraph1". The result may be
  // empty or begin with a digit, so it is written after a letter; the callers put "G" before it.
  std::string out;
  for (char c : ref)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$') out += c;
  return out;
}

// Adds the surrounding quotes itself, so a value must come without its own; start_tag() strips
// them from the class id for this reason.
std::string quoted(std::string_view value) { return "\"" + html_escape(value) + "\""; }

// Where the applet's archive is found: the codebase and the archive as written.
struct AppletSource {
  // An empty codebase means that no CODEBASE attribute is written.
  std::string codebase, archive;
};

// The location from the APPLETLOC option: without a leading "/", and with
// "!QUVROOT" (its first eight characters) replaced by the QUVROOT directory.
std::string option_location() {
  std::string loc;
  if (failed(xoptcgt("APPLETLOC", &loc))) return {};
  if (!loc.empty() && loc[0] == '/') loc.erase(0, 1);
  if (upper(loc).find("!QUVROOT") != std::string::npos) {
    const char* root = std::getenv("QUVROOT");
    std::string r = root ? root : "";
    if (!r.empty() && r[0] == '/') r.erase(0, 1);
    loc = r + loc.substr(std::min<size_t>(8, loc.size()));
  }
  return loc;
}

// Splits an archive that carries a path, or else pairs a plain archive name with a location. The
// location comes from the adapter's codebase, and from the APPLETLOC option only when that is
// empty.
AppletSource applet_source(std::string archive, std::string location) {
  const bool given_location = !location.empty();
  if (!given_location) location = option_location();
  AppletSource src{{}, archive};
  if (archive.find('/') != std::string::npos) {
    size_t i = archive.size();
    // Walks back from the end over letters, digits, "." and "_" to find the file name. For
    // "/lib/graph.jar" it stops at the second "/", which gives codebase "/lib" and archive
    // "graph.jar".
    while (i > 0) {
      const char c = archive[i - 1];
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_') break;
      --i;
    }
    const size_t stop = i - 1;  // the character the scan stopped at, when i > 0
    const bool at_scheme = i > 0 && stop >= 2 && archive.compare(stop - 2, 3, "://") == 0;
    if (i > 0 && !at_scheme) {
      src.codebase = archive.substr(0, stop);
      src.archive = archive.substr(stop + 1);
    } else {
      src.codebase = "file:///" + location;
    }
    return src;
  }
  if (location.empty()) return src;
  src.codebase = given_location || location.find("://") != std::string::npos ? location : "file:///" + location;
  return src;
}

// Writes one graph object. An instance serves a single graph, because the flags set by remember()
// are not cleared again. It reads style values from the current environment, so
// htmdoc_create_graph must have started that environment first.
class GraphObject {
 public:
  GraphObject(Object* self, Items in) : self_(self), in_(in), adapter_(html_adapter(self)) {}

  // Writes the parts in document order and returns at the first failure. The meta kind gets no
  // marker and no table or centring around it, because its element is still open when this
  // returns.
  Status run() {
    const std::string device = html_text_attr(adapter_, attr::device);
    kind_ = kind_of(device);
    if (kind_ == Kind::none) return 0;  // a device that shows no graph object writes nothing
    AttributeItem n = item_i32(0, 0);
    Status s = send(adapter_, sel::get_onload, n);
    if (failed(s)) return s;
    ref_ = html_text_attr(self_, attr::reference_name);
    if (kind_ != Kind::meta) {
      // These names must keep the same form as in onload_block(), which defines the functions, and
      // in the epilogue, which calls them by number. For number 2 they are windowLoad_2 and
      // windowUnload_2.
      const std::string load = "windowLoad_" + std::to_string(n.v.i32), unload = "windowUnload_" + std::to_string(n.v.i32);
      if (failed(s = send(self_, sel::yol_tag, item_text(0, device), item_i32(attr::transfer, 1),
                          item_text(attr::function_name, load), item_text(attr::unload_function, unload))))
        return s;
      if (failed(s = open_layout())) return s;
    }
    if (failed(s = start_tag())) return s;
    if (failed(s = parameters())) return s;
    if (failed(s = end_tag())) return s;
    return kind_ == Kind::meta ? 0 : close_layout();
  }

 private:
  // Only the first letter counts, in either case. open_layout() and close_layout() each ask again,
  // so the justification must not change between them or the centring would not be balanced.
  bool centred() const {
    const std::string j = html_style_value(self_, attr::horizontal_justify);
    return !j.empty() && (j[0] == 'C' || j[0] == 'c');
  }
  bool table() const { return in_.i32(attr::image_border) != 0; }

  // With an image border the graph goes into a one-cell table, and centring is then not used.
  // Without one it is centred or stands alone. close_layout() repeats the same choice and ends the
  // parts in reverse order.
  Status open_layout() {
    if (!table()) return centred() ? send(self_, sel::center_start) : 0;
    Status s = send(self_, sel::table_start, item_text(attr::style, "Graph"));
    if (!failed(s)) s = send(self_, sel::body_start);
    if (!failed(s)) s = send(self_, sel::row_start);
    if (failed(s)) return s;
    // The cell receives the request's own items with the first one replaced by the style "Graph".
    // A copy is changed because start_tag() and parameters() still read the original items
    // afterwards.
    std::vector<AttributeItem> cell(in_.begin(), in_.end());
    if (cell.empty()) cell.push_back(item_text(attr::style, "Graph"));
    else cell[0] = item_text(attr::style, "Graph");
    return send(self_, sel::cell_start, std::span(cell));
  }

  Status close_layout() {
    if (!table()) return centred() ? send(self_, sel::center_end) : 0;
    Status s = send(self_, sel::cell_end);
    if (!failed(s)) s = send(self_, sel::row_end);
    if (!failed(s)) s = send(self_, sel::body_end);
    if (!failed(s)) s = send(self_, sel::table_end);
    return s;
  }

  // Writes the start tag up to its ">". The adapter's attribute list goes first, and the standard
  // attributes tested with free() are added only if that list did not name them.
  Status start_tag() {
    HtmlWriter w(self_);
    w.put(" ", hflag::line);
    if (kind_ == Kind::activex) w.put("", hflag::line).put("<OBJECT ", hflag::conv).put("ID=", hflag::conv);
    else w.put("<APPLET ", hflag::conv).put("NAME=", hflag::conv);
    w.copy(quoted("G" + ref_), hflag::line);
    std::vector<std::string> given;
    if (const AttributeList* list = list_of(adapter_, attr::attribute_list)) {
      for (int32_t i = 0; i < list->count; ++i) {
        const AttributeListEntry& e = list->entries[i];
        const std::string_view name = e.name ? e.name : "";
        if (!plain_name(name)) {
          host_log_note("An attribute of the graph object is left out: its name cannot stand in HTML.");
          continue;
        }
        // Kept in upper case because HTML attribute names ignore case: a listed "width" is stored
        // as "WIDTH", and the style's width is then left out instead of written twice.
        given.push_back(upper(name));
        // A null value writes the bare name, while an empty but present value writes name="".
        w.put(" ", hflag::conv).copy(std::string(name), e.value ? hflag::conv : hflag::line);
        if (e.value) w.put("=", hflag::conv).copy(quoted(e.value), hflag::line);
      }
    }
    auto free = [&](std::string_view name) { return std::find(given.begin(), given.end(), name) == given.end(); };
    if (kind_ == Kind::activex) {
      std::string id(in_.text(attr::classid));
      // The size test keeps a lone quote character from counting as both the opening and the
      // closing one.
      if (id.size() >= 2 && id.front() == '"' && id.back() == '"') id = id.substr(1, id.size() - 2);
      if (free("CLASSID")) w.put(" CLASSID=", hflag::conv).copy(quoted(id), hflag::line);
      const std::string archive = html_text_attr(adapter_, attr::archive);
      if (!archive.empty() && free("CODEBASE")) w.put(" CODEBASE=", hflag::conv).copy(quoted(archive), hflag::line);
    } else {
      // The adapter's archive wins over the request's, and the built-in name comes last, so
      // applet_source() is not given an empty archive.
      std::string archive = html_text_attr(adapter_, attr::archive);
      if (archive.empty()) archive = in_.text(attr::archive);
      if (archive.empty()) archive = kDefaultArchive;
      const AppletSource src = applet_source(archive, html_text_attr(adapter_, attr::codebase));
      if (free("CODE")) w.put(" CODE=", hflag::conv).copy(quoted(in_.text(attr::applet_code)), hflag::line);
      if (!src.codebase.empty() && free("CODEBASE"))
        w.put(" CODEBASE=", hflag::conv).copy(quoted(src.codebase), hflag::line);
      if (free("ARCHIVE")) w.put(" ARCHIVE=", hflag::conv).copy(quoted(src.archive), hflag::line);
      w.put(" MAYSCRIPT", hflag::line);
    }
    const std::string element = html_style_value(self_, attr::rule_name);
    if (!element.empty() && free("CLASS")) w.put(" class=", hflag::conv).copy(quoted(element), hflag::line);
    const std::string width = html_style_value(self_, attr::column_width);
    if (!width.empty() && free("WIDTH")) w.put(" Width=", hflag::conv).copy(numeric(width), hflag::line);
    const std::string height = html_style_value(self_, attr::height_style);
    if (!height.empty() && free("HEIGHT")) w.put(" Height=", hflag::conv).copy(numeric(height), hflag::line);
    return w.put(" Align=TOP", hflag::line).put(">", hflag::line).write();
  }

  // A size written unquoted: only its digits and a decimal point stand.
  static std::string numeric(std::string_view value) {
    // Dropping everything else lets the value stand without quotes: "640px" becomes 640.
    std::string out;
    for (char c : value)
      if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') out += c;
    return out;
  }

  // Notes a parameter that was supplied, whatever its case or trailing blanks, so that
  // parameters() does not add its own default for it.
  void remember(std::string_view name) {
    const std::string u = upper(name);
    if (u == "BACKCOLOR") back_colour_ = true;
    if (u == "HOLDDISPLAY") hold_display_ = true;
  }

  // Both sources of parameters are written before the defaults, because the defaults depend on
  // what remember() saw in either of them.
  Status parameters() {
    HtmlWriter w(self_);
    if (const AttributeList* list = list_of(adapter_, attr::parameter_list)) {
      for (int32_t i = 0; i < list->count; ++i) {
        const AttributeListEntry& e = list->entries[i];
        const std::string_view name = e.name ? e.name : "";
        remember(name);
        w.put("<PARAM NAME=", hflag::conv).copy(quoted(name), hflag::conv);
        // A list entry with a null value gets no VALUE at all, unlike a parameter from the
        // request, which is given an empty one.
        if (e.value) w.put(" VALUE=", hflag::conv).copy(quoted(e.value), hflag::conv);
        w.put(">", hflag::line);
      }
    }
    for (int32_t i = 0; i < in_.size(); ++i) {
      const AttributeItem& it = in_[i];
      // In the request, a name item is followed by its value item. When the next item is absent or
      // is not text, the parameter is written with VALUE="".
      if (it.id != attr::parameter_name || it.type != ty::text) continue;
      const AttributeItem* value = in_.at(i + 1);
      const std::string_view v = value && value->type == ty::text ? value->text_view() : std::string_view{};
      remember(it.text_view());
      w.put("<PARAM NAME=", hflag::conv).copy(quoted(it.text_view()), hflag::conv);
      w.put(" VALUE=", hflag::conv).copy(quoted(v), hflag::conv).put(">", hflag::conv);
    }
    if (!hold_display_) w.put("<PARAM NAME=\"HoldDisplay\" VALUE=\"1\">", hflag::line);
    const std::string colour = html_style_value(self_, attr::background_color);
    if (!back_colour_ && !colour.empty())
      w.put("<PARAM NAME=\"BackColor\" VALUE=", hflag::conv).copy(quoted(colour), hflag::conv).put(" >", hflag::line);
    return w.write();
  }

  Status end_tag() {
    HtmlWriter w(self_);
    switch (kind_) {
      // The quote, the PARAM and the APPLET element are all left open, so what is written next
      // becomes part of the MetaCodes value. Text added after this point would end up inside it.
      case Kind::meta: return w.put(" <PARAM NAME=\"MetaCodes\" VALUE=\"", hflag::conv).write();
      case Kind::applet: w.put(kSorryApplet, hflag::line).put("</APPLET>", hflag::line); break;
      default: w.put(kSorryActiveX, hflag::line).put("</OBJECT>", hflag::line); break;
    }
    return w.put("", hflag::line).write();
  }

  Object* self_;
  Items in_;
  Object* adapter_;
  Kind kind_ = Kind::none;
  std::string ref_;
  bool back_colour_ = false, hold_display_ = false;
};

// The page's load and unload functions of the coming graph object; the load
// function stays open for the object's load code.
Status onload_block(Object* self) {
  // The number comes from the adapter, so the functions defined here match the calls that the
  // epilogue makes from 1 up to its count.
  AttributeItem n = item_i32(0, 0);
  Status s = send(html_adapter(self), sel::get_onload, n);
  if (failed(s)) return s;
  const std::string number = std::to_string(n.v.i32);
  const std::string object = script_name(html_text_attr(self, attr::reference_name));
  HtmlWriter w(self);
  w.put("<SCRIPT LANGUAGE=\"JavaScript\">", hflag::line).put(" ", hflag::line);
  w.put("function windowUnload_", hflag::conv).copy(number, hflag::conv).put("()", hflag::line).put("{", hflag::line);
  // For number 2 and the name "Sales", windowUnload_2 tests document.GSales and, if it exists,
  // stores its GetState() in the page's cookie.
  w.put(" if ( document.G", hflag::conv).copy(object, hflag::conv).put(" )", hflag::line).put(" {", hflag::line);
  w.put("  document.cookie = document.G", hflag::conv).copy(object, hflag::conv).put(".GetState();", hflag::line);
  w.put(" }", hflag::line).put(" ", hflag::line).put("}", hflag::line).put(" ", hflag::line);
  // Neither this brace nor the SCRIPT element is closed here; htmdoc_onload_object_end closes both
  // once the object's load code is written.
  w.put("function windowLoad_", hflag::conv).copy(number, hflag::conv).put("()", hflag::line).put("{", hflag::line);
  return w.write();
}
}  // namespace

YOL_METHOD(htmdoc_create_graph) {
  TraceGuard trace(self, context, selector);
  // The caller's items follow the element kind into the environment, so the style values that
  // GraphObject reads reflect them. A count below zero is taken as no items.
  std::vector<AttributeItem> env = {item_i32(attr::element_kind, sel::create_graph)};
  env.insert(env.end(), items, items + (count > 0 ? count : 0));
  Status s = send(self, sel::env_start, std::span(env));
  if (failed(s)) return s;
  Status r = GraphObject(self, Items(count, items)).run();
  // The environment is ended even when the graph failed, to keep starts and ends balanced. The
  // graph's own error is returned before one from this step.
  s = send(self, sel::env_end, item_i32(attr::element_kind, sel::create_graph));
  return failed(r) ? r : s;
}

YOL_METHOD(htmdoc_fillin_window_onload_block) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  // Writes the block whatever onload_hold says, so with the hold set, a caller can still place the
  // functions itself.
  return onload_block(self);
}

YOL_METHOD(htmdoc_onload_object_start) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  Status s = html_doc(self)->onload_hold ? 0 : onload_block(self);
  if (failed(s)) return s;
  const std::string object = script_name(html_text_attr(self, attr::reference_name));
  HtmlWriter w(self);
  return w.put(" ", hflag::line).put("/*** On Load Code for G", hflag::conv).copy(object, hflag::conv)
      .put(" ***/", hflag::line).write();
}

YOL_METHOD(htmdoc_onload_object_end) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  // Closes the brace and the SCRIPT element that onload_block() left open, so one of its two
  // callers must have run before.
  return HtmlWriter(self).put("}", hflag::line).put("</SCRIPT>", hflag::line).write();
}
