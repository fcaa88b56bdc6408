// The HTML adapter's `presentation`: the options of one output statement are
// sorted into file groups (body, frame, contents, pages, path, graphics path,
// style sheet, code), the style is chosen, and one HTML.DOCUMENT is made per
// file named. It never passes the call to its parent, so it keeps the
// selection record itself.
#include <algorithm>
#include <cctype>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "destinations/html/document/html_text.h"
#include "destinations/html/adapter/oda.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "yol/include/control_blocks.h"
#include "yol/include/file_notice.h"
#include "yol/include/routing_records.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kTable = 580;
constexpr std::string_view kContentsTitle = "Quv Output Table of Contents";
constexpr std::string_view kPagesTitle = "Quv Output Table of Pages";
constexpr std::string_view kComment = "<!-- RidEdovaVir -- ";
// Characters an anchor may not hold: they would end the name's quotes, open
// markup, leave a link or ('#') split the link to it in two.
constexpr std::string_view kAnchorForbidden = "()<>[]{}/%&\\\"'#";

// The enumerators before group_count index Presentation::groups and Presentation::named, so a new
// group goes before group_count. none is -1 and must be tested for before it is used as an index.
enum Group { body, frame, contents, pages, path, gpath, sheet, code, group_count, none = -1 };

// One file option: the three ids (physical, fileref, catalog) of its group.
struct FileOption {
  int16_t physical, fileref, catalog;
  Group group;
};
// The body row holds the same ids that file_option hands out as the common ones, which is why
// body_option can store its item unchanged while file_item re-makes the items of the other groups.
constexpr FileOption kFiles[] = {
    {attr::file_path, attr::file_fileref, attr::file_catalog, body},
    {attr::frame_path, attr::frame_fileref, attr::frame_catalog, frame},
    {attr::contents_path, attr::contents_fileref, attr::contents_catalog, contents},
    {attr::page_path, attr::page_fileref, attr::page_catalog, pages},
    {attr::path_path, attr::path_fileref, attr::path_catalog, path},
    {attr::gpath_path, attr::gpath_fileref, attr::gpath_catalog, gpath},
    {attr::stylesheet_path, attr::stylesheet_fileref, attr::stylesheet_catalog, sheet},
    {attr::code_path, attr::code_fileref, attr::code_catalog, code},
};

// Options set on the adapter as they come, for its documents and writers.
constexpr int16_t kPassedOn[] = {attr::attribute_list, attr::line_end,     attr::translation_table, attr::codebase,
                                 attr::classid,        attr::archive,      attr::metatext,          attr::headtext,
                                 attr::parameter_list, attr::charset,      attr::encoding_name,     attr::dest_name_last,
                                 attr::no_charset,     attr::device,       attr::gtitle,            attr::gfootnote};

// The state of one call: walk fills it and the later steps read it. mode, companion and items
// point into the caller's item array, so nothing here may outlive the call.
struct Presentation {
  Object* self;
  HtmlOdaData* h;
  std::vector<AttributeItem> groups[group_count];
  // It has to be a deque: appending to it leaves existing strings where they are. In a vector,
  // growth would move short strings and the views already held by group items would dangle.
  std::deque<std::string> texts;  // what the group items point at
  // The group of the latest file option. A url, title or top/bottom matter option that follows
  // belongs to it, so the order of the options matters.
  Group current = none;
  // Set even when the name given is empty. An empty body name therefore closes the old body in
  // close_replaced, while run opens no new one.
  bool named[group_count] = {};
  std::string body_name;
  int32_t body_id = 0;
  Object* requested_style = nullptr;
  std::string requested_name;
  bool style_requested = false;
  // The position of the last style option, from which choose_style searches backwards for an
  // earlier one.
  int32_t style_index = 0;
  std::string comment, paragraph, base_url;
  const AttributeItem* mode = nullptr;
  const AttributeItem* companion = nullptr;
  AttributeItem* items = nullptr;
  int32_t count = 0;

  std::string_view keep(std::string_view text) { return texts.emplace_back(text); }
  // Text items are re-made over a kept copy, because callers pass items that point at their own
  // local strings. Items of other types are stored as they come.
  void add(Group g, AttributeItem it) {
    if (it.type == ty::text) it = item_text(it.id, keep(it.text_view()));
    groups[g].push_back(it);
  }
};

// Finds the row that holds the id and translates the id to the body's equivalent: frame_fileref
// gives the frame row and sets *common to file_fileref. Without a match the answer is null and
// *common is not touched.
const FileOption* file_option(int16_t id, int16_t* common) {
  for (const FileOption& f : kFiles) {
    if (id == f.physical) *common = attr::file_path;
    else if (id == f.fileref) *common = attr::file_fileref;
    else if (id == f.catalog) *common = attr::file_catalog;
    else continue;
    return &f;
  }
  return nullptr;
}

Status body_option(Presentation& p, const AttributeItem& it, int16_t common) {
  const std::string_view name = it.text_view();
  p.named[body] = true;
  p.body_name = name;
  p.body_id = common;
  p.current = body;
  // The return comes after named and current are set but before an item is added, so the old body
  // is still replaced and a following url still finds its group.
  if (name.empty()) return 0;
  // A fileref is not a file name that can be split into base, number and extension, so it is
  // stored as given.
  if (common == attr::file_fileref) {
    p.add(body, it);
    return 0;
  }
  NameParts parts;
  Status s = oda_break_name(common == attr::file_path ? 0 : 3, name, &parts);
  if (failed(s)) return s;
  if (failed(s = oda_set_text(p.self, OdaText::body_base, parts.base)) ||
      failed(s = oda_set_text(p.self, OdaText::body_extension, parts.extension)))
    return s;
  p.h->body_counter = parts.number;
  p.h->default_name = parts.default_name;
  // A negative number means the name has none. Base "out", number 3 and extension ".html" give
  // "out3.html"; with number -1 the result is "out.html".
  const std::string rebuilt =
      parts.base + (parts.number >= 0 ? std::to_string(parts.number) : std::string()) + parts.extension;
  p.body_name = rebuilt;
  // The document gets the rebuilt name only when oda_break_name reports a default name; otherwise
  // it gets the user's own spelling. body_name, used for the message, is the rebuilt one in both
  // cases.
  p.add(body, parts.default_name ? item_text(common, rebuilt) : it);
  return 0;
}

Status file_item(Presentation& p, const AttributeItem& it, const FileOption& f, int16_t common) {
  if (f.group == body) return body_option(p, it, common);
  p.current = f.group;
  p.named[f.group] = true;
  // The common id doubles as the kind of the location: it records whether a path or graphics path
  // was given as a physical name, a fileref or a catalog. settle_paths reads it back.
  const int32_t kind = common;
  switch (f.group) {
    // The two path groups name a place, not a document, so they return early with a text item and
    // a kind item, and no document is made from them.
    case path:
      p.add(path, item_text(attr::path_path, it.text_view()));
      p.add(path, item_i32(attr::path_kind, kind));
      return 0;
    case gpath:
      p.add(gpath, item_text(attr::gpath_path, it.text_view()));
      p.add(gpath, item_i32(attr::gpath_kind, kind));
      return 0;
    case sheet:
      // Options are taken in order, so a style_flag option later in the same statement overrides
      // this 1.
      p.h->style_sheet = 1;
      if (Status s = oda_set_text(p.self, OdaText::sheet_file, it.text_view()); failed(s)) return s;
      break;
    case code:
      if (Status s = oda_set_text(p.self, OdaText::code_file, it.text_view()); failed(s)) return s;
      break;
    default: break;
  }
  p.add(f.group, item_text(common, it.text_view()));
  // The default title goes in right behind the file item; a printer_title option that follows is
  // appended after it by walk.
  if (f.group == contents) p.add(contents, item_text(attr::printer_title, kContentsTitle));
  if (f.group == pages) p.add(pages, item_text(attr::printer_title, kPagesTitle));
  return 0;
}

Status url_item(Presentation& p, AttributeItem& it) {
  // A url that comes before the first file option has nothing to belong to and is dropped without
  // an error.
  if (p.current == none) return 0;
  std::string url(it.text_view());
  // Trailing blanks are cut, so "abc  " becomes "abc". A url that starts with a blank is kept
  // whole, and because the first character is known not to be blank the search cannot come back
  // empty.
  if (!url.empty() && url[0] != ' ' && url.size() > 1) url.erase(url.find_last_not_of(' ') + 1);
  AttributeItem copy = item_text(attr::url, url);
  it.id = 0;  // later searches of the option list do not see it
  switch (p.current) {
    case gpath:
      copy.id = attr::gpath_url;
      break;
    case path:
      copy.id = attr::path_url;
      break;
    case sheet:
      if (Status s = oda_set_text(p.self, OdaText::sheet_url, url); failed(s)) return s;
      break;
    case code:
      if (Status s = oda_set_text(p.self, OdaText::code_url, url); failed(s)) return s;
      break;
    // The url is split like the file name, so that base and extension are held separately. The
    // first step that fails skips the rest, and the item is then not added.
    case body: {
      NameParts parts;
      Status s = oda_break_name(1, url, &parts);
      if (!failed(s)) s = oda_set_text(p.self, OdaText::body_url_base, parts.base);
      if (!failed(s)) s = oda_set_text(p.self, OdaText::body_url_ext, parts.extension);
      if (failed(s)) return s;
      break;
    }
    default: break;
  }
  // copy points at the local url string; add takes its own copy of the text before this function
  // returns.
  p.add(p.current, copy);
  return 0;
}

// The anchor option: blanks become underscores, and a name that could leave
// its quotes or hold markup is refused (message 530) and the old one kept.
Status anchor_item(Presentation& p, const AttributeItem& it) {
  std::string anchor(it.text_view());
  for (char& c : anchor)
    if (c == ' ') c = '_';
  for (char c : anchor) {
    // Where char is signed, bytes from 0x80 up would compare as negative, fall below 0x21 and be
    // refused. The cast lets them through.
    const auto u = static_cast<unsigned char>(c);
    // Blanks are gone by now, so the lower bound catches control characters such as tab. "my
    // table" has become "my_table" and passes, while "a#b" is refused.
    if (u < 0x21 || u == 0x7F || kAnchorForbidden.find(c) != std::string_view::npos) {
      xpmlog(kTable, 530, {anchor});
      // A refused anchor is not a failure of the statement: the remaining options are still
      // handled.
      return 0;
    }
  }
  return oda_set_text(p.self, OdaText::pending_anchor, anchor);
}

Status walk(Presentation& p) {
  // Item 0 carries the selection list, which htmoda_presentation has already taken, so the options
  // start at 1. An id that matches no branch is passed over silently.
  for (int32_t i = 1; i < p.count; ++i) {
    AttributeItem& it = p.items[i];
    int16_t common = 0;
    Status s = 0;
    if (const FileOption* f = file_option(it.id, &common)) {
      s = file_item(p, it, *f, common);
    } else if (it.id == attr::style) {
      p.style_requested = true;
      p.style_index = i;
      if (it.type == ty::object && it.v.obj) {
        AttributeItem copy = item_obj_out(0);
        // The adapter works with a duplicate, not the caller's object, since it deletes its styles
        // itself. choose_style moves the copy into h->style; if it is never taken up,
        // htmoda_presentation deletes it.
        s = send(it.v.obj, sel::duplicate, copy, item_i32(attr::copy_objects, 1));
        p.requested_style = copy.v.obj;
      } else {
        p.requested_name = it.text_view();
      }
    } else if (it.id == attr::url) {
      s = url_item(p, it);
    } else if (it.id == attr::anchor) {
      s = anchor_item(p, it);
    } else if (it.id == attr::html_mark) {
      p.comment = it.text_view();
    } else if (it.id == attr::text) {
      p.paragraph = it.text_view();
    } else if (it.id == attr::base) {
      p.base_url = it.text_view();
    } else if (it.id == attr::newfile) {
      // Only remembered here. run applies mode and companion after the walk, because whether the
      // companion counts depends on a body being named anywhere in the statement.
      p.mode = &it;
    } else if (it.id == attr::server) {
      p.companion = &it;
    } else if (it.id == attr::style_flag) {
      p.h->style_sheet = item_int(it);
    } else if (std::find(std::begin(kPassedOn), std::end(kPassedOn), it.id) != std::end(kPassedOn)) {
      s = oda_pass_on(p.self, it);
    } else if (it.id == attr::printer_title || it.id == attr::open_heading_option) {
      if (p.current != none) p.add(p.current, it);
    } else if (it.id == attr::no_top_matter || it.id == attr::no_bottom_matter) {
      // Top and bottom matter concern a document's content, so they are dropped when the latest
      // file option was one of the two paths.
      if (p.current != none && p.current != path && p.current != gpath) p.add(p.current, it);
    }
    if (failed(s)) return s;
  }
  return 0;
}

Status settle_paths(Presentation& p) {
  HtmlOdaData* h = p.h;
  Status s = 0;
  if (!p.groups[path].empty()) {
    Items g(size32(p.groups[path].size()), p.groups[path].data());
    h->path_kind = g.i32(attr::path_kind, 0);
    s = oda_set_text(p.self, OdaText::path, g.text(attr::path_path));
    if (!failed(s)) s = oda_set_text(p.self, OdaText::path_url, g.text(attr::path_url));
    // With this set, the path holds for the current statement only: the next one that names a
    // body, contents or pages file without a path clears it in the branch below.
    h->path_once = p.companion ? item_int(*p.companion) : 0;
  } else if (h->path_once && (p.named[pages] || p.named[contents] || p.named[body])) {
    h->path_kind = 0;
    s = oda_set_text(p.self, OdaText::path, "");
    if (!failed(s)) s = oda_set_text(p.self, OdaText::path_url, "");
  }
  // The graphics path has no such clearing; it stays in force until another statement gives a new
  // one.
  if (failed(s) || p.groups[gpath].empty()) return s;
  Items g(size32(p.groups[gpath].size()), p.groups[gpath].data());
  h->gpath_kind = g.i32(attr::gpath_kind, 0);
  s = oda_set_text(p.self, OdaText::gpath, g.text(attr::gpath_path));
  if (!failed(s)) s = oda_set_text(p.self, OdaText::gpath_url, g.text(attr::gpath_url));
  return s;
}

// ---- style choice ----
Object* look_up(Presentation& p, std::string_view name) {
  const SessionControlBlock* b = yolv::yolggcb(host_current_context());
  Object* server = b ? b->server.object : nullptr;
  // A null result covers three cases alike: no server, an empty name and a style that is not
  // found. choose_style relies on the empty name giving null when no style was asked for.
  if (!server || name.empty()) return nullptr;
  if (Object* s = yolv::yolgstl(server, p.h->string_manager, nullptr, name.data(), size32(name.size())))
    return s;
  // The name is tried as given first, then under the standard directory: "Journal" is looked up
  // again as "Styles.Journal".
  const std::string joined = "Styles." + std::string(name);
  return yolv::yolgstl(server, p.h->string_manager, nullptr, joined.data(), size32(joined.size()));
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The lengths are equal here, so one index serves both strings. The cast is needed because
  // std::tolower is undefined for negative values other than EOF.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Used for message text, so each failure on the way from style to handle to string just gives an
// empty name.
std::string style_name(Object* style) {
  AttributeItem it = item_of(attr::string_handle, ty::handle);
  if (!style || failed(send(style, sel::get_attrs, it)) || it.status != 0) return {};
  const char* text = nullptr;
  int32_t length = 0;
  if (!yolv::yolgstr(nullptr, static_cast<StringHandle>(it.v.ptr), &text, &length) || !text) return {};
  return std::string(text, static_cast<size_t>(length));
}

Status make_string_manager(Object* self, HtmlOdaData* h) {
  // Calling this again costs nothing once a manager exists. run repeats the call because
  // choose_style can return before making one when the current style is kept.
  if (h->string_manager) return 0;
  AttributeItem make[] = {item_text(attr::class_package, "yol"), item_text(attr::class_name, "string_manager"),
                          item_obj_out(attr::result_object), item_ptr(attr::task_context, host_current_context())};
  Status s = send(xobinit(host_current_context()), sel::new_inst, std::span(make));
  if (failed(s)) return s;
  // Index 2 is the result_object item of the array above; the two must be changed together.
  h->string_manager = make[2].v.obj;
  // The documents' environment managers take the adapter's string manager.
  return oda_pass_on(self, item_obj(attr::string_manager, h->string_manager));
}

// The old style goes when no document can refer to it any more; else it is kept.
Status retire_style(Presentation& p) {
  HtmlOdaData* h = p.h;
  if (!h->style) return 0;
  // A body that cannot answer the question counts as closed.
  const bool body_open = h->body && [&] {
    AttributeItem open = item_of(attr::open_flag, ty::i32);
    return !failed(send(h->body, sel::get_attrs, open)) && item_int(open) != 0;
  }();
  // Contents and pages documents hold on to the style as long as they exist. A body does too,
  // unless a new-file mode is in effect and its file is closed, in which case its environment
  // manager can be dropped and rebuilt.
  if (!h->contents && !h->pages && (!h->body || (h->new_file_mode != 0 && !body_open))) {
    // The order matters: the body's environment manager goes before the styles and the string
    // manager it works with, and the saved styles are deleted before the list that names them is
    // emptied.
    if (h->body) send(h->body, sel::del_envmgr);
    send(h->saved_styles, sel::apply, item_i32(attr::apply_selector, sel::delete_));
    send(h->saved_styles, sel::remove_all);
    host_delete(h->style);
    // The interface object is the same pointer as the style and would dangle after the delete.
    if (h->oda.interface_object == h->style) h->oda.interface_object = nullptr;
    h->style = nullptr;
    h->previous_style = nullptr;
    host_delete(h->string_manager);
    h->string_manager = nullptr;
    return 0;
  }
  Status s = send(h->saved_styles, sel::add, item_obj(attr::copy_out, h->style));
  // Besides being saved for later deletion, the old style is remembered so that choose_style can
  // return to it if the new one is not found.
  h->previous_style = h->style;
  h->style = nullptr;
  return s;
}

// Answers whether the style was looked up by name.
Status choose_style(Presentation& p, bool* by_name) {
  HtmlOdaData* h = p.h;
  *by_name = false;
  // Without a style option the current style stays, and its string manager with it.
  if (!p.style_requested && h->style) return 0;
  Status s = retire_style(p);
  if (!failed(s)) s = make_string_manager(p.self, h);
  if (failed(s)) return s;
  // A style object needs no lookup, and *by_name stays false, so run leaves an existing body's
  // environment manager alone.
  if (p.requested_style) {
    h->style = p.requested_style;
    return 0;
  }
  *by_name = true;
  h->style = look_up(p, p.requested_name);
  if (!h->style && p.style_requested) {
    if (h->previous_style) {
      xpmlog(kTable, 225, {p.requested_name, style_name(h->previous_style)});
      // The style becomes current again, so it must leave the saved list. Otherwise retire_style
      // would later delete it twice, once through the list and once as h->style.
      send(h->saved_styles, sel::remove, item_obj(attr::copy_out, h->previous_style));
      h->style = h->previous_style;
      h->previous_style = nullptr;
      return 0;
    }
    // Earlier style options of the same statement are tried from the last to the first. With style
    // A followed by an unknown B, A is used and message 225 names both. Repeats of the failed name
    // are skipped, and so are style objects.
    for (int32_t i = p.style_index - 1; i >= 1 && !h->style; --i) {
      const AttributeItem& it = p.items[i];
      if (it.id != attr::style || it.type != ty::text || same_name(it.text_view(), p.requested_name)) continue;
      if ((h->style = look_up(p, it.text_view()))) xpmlog(kTable, 225, {p.requested_name, std::string(it.text_view())});
    }
  }
  if (h->style) return 0;
  // Without a style named, Styles.Default is the choice itself, not a fallback.
  if (!p.requested_name.empty() && !same_name(p.requested_name, "Styles.Default") &&
      !same_name(p.requested_name, "Default"))
    xpmlog(kTable, 225, {p.requested_name, "Styles.Default"});
  h->style = look_up(p, "Styles.Default");
  if (!h->style) xpmlog(kTable, 226);
  return 0;
}

// ---- documents ----
bool remote_listener() {
  int64_t value = 0;
  // 11 is the length of "__YOLX_COMM" and must follow the name. A value that cannot be read counts
  // as no listener.
  return !failed(xytngl(host_current_context(), 0, "__YOLX_COMM", 11, &value)) && value != 0;
}

std::string adapter_text(Object* self, int16_t id) {
  AttributeItem it = item_of(id, ty::text);
  if (failed(send(self, sel::get_attrs, it)) || it.status != 0) return {};
  return std::string(it.text_view());
}

Status create(Presentation& p, Group g, bool with_css, bool with_remote, Object** out) {
  HtmlOdaData* h = p.h;
  // These strings are locals because text items only point at their text; they must live until
  // oda_new_document returns.
  const std::string separator = adapter_text(p.self, attr::line_end);
  const std::string table = adapter_text(p.self, attr::translation_table);
  const std::string encoding = adapter_text(p.self, attr::encoding_name);
  AttributeItem no_charset = item_of(attr::no_charset, ty::i32);
  send(p.self, sel::get_attrs, no_charset);
  std::vector<AttributeItem> items = {item_text(attr::base, p.base_url), item_text(attr::translation_table, table),
                                      item_text(attr::line_end, separator), item_text(attr::encoding_name, encoding),
                                      item_i32(attr::no_charset, no_charset.status == 0 ? item_int(no_charset) : 0)};
  if (with_css) items.push_back(item_i32(attr::style_flag, h->style_sheet));
  items.push_back(item_obj(attr::adapter, p.self));
  items.push_back(item_obj(attr::style, h->style));
  if (with_remote) items.push_back(item_i32(attr::object_server, remote_listener() ? 1 : 0));
  // The group's own options travel as a continuation of the common ones, in the order in which
  // walk collected them.
  items.push_back(item_list(kContinueList, p.groups[g].data(), static_cast<uint16_t>(p.groups[g].size())));
  return oda_new_document(p.self, std::span(items), out);
}

// Replaced documents are closed and deleted before the new ones are made.
Status close_replaced(Presentation& p) {
  HtmlOdaData* h = p.h;
  // The numbers 1, 2 and 3 are the document kinds that body_file and list_file also use when they
  // announce a file; frame_file uses 4.
  const std::pair<Object**, std::pair<Group, int32_t>> replaced[] = {
      {&h->contents, {contents, 2}}, {&h->pages, {pages, 3}}, {&h->body, {body, 1}}};
  for (const auto& [document, what] : replaced) {
    if (!*document || !p.named[what.first]) continue;
    Status s = oda_close_document(*document, what.second);
    // The document is deleted and its pointers cleared even if closing failed. Only then is the
    // error returned, so h never keeps a pointer to a deleted document.
    Status d = host_delete(*document);
    if (*document == h->document) h->document = nullptr;
    *document = nullptr;
    if (failed(s)) return s;
    if (failed(d)) return d;
    if (what.first == contents) h->first_page_count = -1;
  }
  return 0;
}

void log_failure(Status s) { oda_log_failure(s); }

// A failure here is logged and the statement goes on, unlike in body_file, whose failure ends it.
// The document is written and deleted in one go and is not kept in h.
void style_sheet_file(Presentation& p, const std::string& label) {
  xpmlog(kTable, 513, {label, std::string(oda_text(p.h, OdaText::sheet_file))});
  Object* doc = nullptr;
  Status s = create(p, sheet, false, false, &doc);
  if (!failed(s)) s = send(doc, sel::write_styles, item_i32(0, 0));
  if (!failed(s)) s = send(doc, sel::close);
  if (doc) {
    Status d = host_delete(doc);
    // An earlier write or close error is the one reported; the delete's status counts only when
    // all else succeeded.
    if (!failed(s)) s = d;
  }
  log_failure(s);
}

Status body_file(Presentation& p, const std::string& label, bool replaced_unset_anchor) {
  HtmlOdaData* h = p.h;
  h->page_has_output = 0;
  h->output_since_switch = 0;
  h->title_anchor = 0;
  Object* made = nullptr;
  Status s = create(p, body, true, true, &made);
  if (failed(s)) return s;
  xpmlog(kTable, 511, {label, p.body_name});  // once the file is open
  oda_set_body(h, made);
  oda_announce(h->body, 1, htmlnotice::opened);
  // The number advances only when this body replaces another one and no anchor was set for it. run
  // samples both facts before the old body is closed.
  s = send(p.self, sel::make_ref, item_i32(attr::advance_number, replaced_unset_anchor ? 1 : 0));
  h->anchor_set = 1;
  if (!failed(s)) s = send(h->body, sel::doc_start, item_text(attr::style, "Body"));
  return s;
}

void list_file(Presentation& p, Group g, const std::string& label) {
  HtmlOdaData* h = p.h;
  const bool is_contents = g == contents;
  xpmlog(kTable, is_contents ? 509 : 618, {label, std::string(Items(size32(p.groups[g].size()),
                                                                     p.groups[g].data())
                                                                   .text(attr::file_path))});
  // A reference to the slot in h, so create stores the new document there directly. It stays open
  // after this function, until a later statement replaces it.
  Object*& doc = is_contents ? h->contents : h->pages;
  if (!is_contents) h->pages_list_open = 0;
  Status s = create(p, g, true, false, &doc);
  if (failed(s)) {
    log_failure(s);
    return;
  }
  oda_announce(doc, is_contents ? 2 : 3, htmlnotice::opened);
  const std::string_view element = is_contents ? "Contents" : "Pages";
  s = send(doc, sel::contents_start, item_text(attr::style, element));
  if (!failed(s)) s = send(doc, sel::list_start, item_text(attr::style, element));
  log_failure(s);
}

void code_file(Presentation& p) {
  Object* doc = nullptr;
  Status s = create(p, code, true, false, &doc);
  if (failed(s)) {
    log_failure(s);
    return;
  }
  s = send(doc, sel::code_start);
  if (!failed(s)) s = send(doc, sel::close);
  Status d = host_delete(doc);
  log_failure(failed(s) ? s : d);
}

// A frame file joins the body with the contents or pages file; alone it is refused.
void frame_file(Presentation& p, const std::string& label) {
  HtmlOdaData* h = p.h;
  const std::string name(Items(size32(p.groups[frame].size()), p.groups[frame].data()).text(attr::file_path));
  if (!h->contents && !h->pages) {
    xpmlog(kTable, 77, {label});
    return;
  }
  xpmlog(kTable, 508, {label, name});
  Object* doc = nullptr;
  Status s = create(p, frame, false, false, &doc);
  if (failed(s)) {
    log_failure(s);
    return;
  }
  oda_announce(doc, 4, htmlnotice::opened);
  h->frame_mode = 1;
  // The link prefers the document's url and falls back to its file path; a document that does not
  // exist gives an empty string.
  const auto href = [](Object* d) {
    std::string u = d ? adapter_text(d, attr::url) : std::string();
    return u.empty() && d ? adapter_text(d, attr::file_path) : u;
  };
  // The array keeps the three strings alive while top_page runs. Their order, body, contents,
  // pages, matches that of the objects passed after them.
  const std::string hrefs[] = {href(h->body), href(h->contents), href(h->pages)};
  s = send(doc, sel::top_page, item_text(0, hrefs[0]), item_text(0, hrefs[1]), item_text(0, hrefs[2]),
           item_obj(0, h->body), item_obj(0, h->contents), item_obj(0, h->pages), item_text(attr::style, "Frame"));
  oda_announce(doc, 4, htmlnotice::closed);
  if (!failed(s)) s = send(doc, sel::close);
  Status d = host_delete(doc);
  log_failure(failed(s) ? s : d);
}

// The comment and the paragraph of the options, into the body.
Status body_texts(Presentation& p) {
  Object* body_doc = p.h->body;
  Status s = 0;
  if (!p.comment.empty()) {
    oda_announce_line(p.comment);
    // The announced line carries the text as given, while the body gets it through
    // html_comment_text, because there it stands inside an HTML comment.
    const std::string safe = html_comment_text(p.comment);
    s = send(body_doc, sel::put_string, item_text(0, kComment), item_i32(attr::keep_blanks, 1));
    if (!failed(s)) s = send(body_doc, sel::put_string, item_text(0, safe), item_i32(attr::keep_blanks, 1));
    if (!failed(s))
      s = send(body_doc, sel::put_string, item_text(0, "-->"), item_i32(attr::keep_blanks, 1), item_i32(attr::end_line, 1));
  }
  if (!failed(s) && !p.paragraph.empty()) {
    s = send(body_doc, sel::put_string, item_text(0, "<p>"), item_i32(attr::keep_blanks, 1));
    if (!failed(s)) s = send(body_doc, sel::put_string, item_text(0, p.paragraph), item_i32(attr::keep_blanks, 1));
    if (!failed(s)) s = send(body_doc, sel::put_string, item_text(0, "</p>"), item_i32(attr::keep_blanks, 1));
  }
  return s;
}

Status run(Presentation& p, const std::string& label) {
  HtmlOdaData* h = p.h;
  Status s = walk(p);
  if (failed(s)) return s;
  // When either option takes effect, the one not given is reset to 0: a new-file mode without a
  // companion clears the old companion. A companion alone counts only if the statement names a
  // body; otherwise both settings stay as they were.
  if (p.mode || (p.companion && p.named[body])) {
    h->new_file_mode = h->newfile = p.mode ? item_int(*p.mode) : 0;
    h->companion = h->server = p.companion ? item_int(*p.companion) : 0;
  }
  if (failed(s = settle_paths(p))) return s;
  // Both values must be read here: close_replaced clears h->body, and body_file sets the anchor
  // flag.
  const bool had_body = h->body != nullptr;
  const bool anchor_was_clear = !h->anchor_set;
  if (failed(s = close_replaced(p))) return s;
  bool by_name = false;
  if (failed(s = choose_style(p, &by_name)) || failed(s = make_string_manager(p.self, h))) return s;
  h->oda.interface_object = h->style;
  // A body that stays open across a style change needs a new environment manager, as retire_style
  // may have dropped the old one. A body named in this statement gets the style when it is
  // created.
  if (by_name && h->body && !p.named[body])
    if (failed(s = send(h->body, sel::new_envmgr, item_obj(attr::style, h->style), item_obj(attr::adapter, p.self))))
      return s;
  if (p.named[sheet]) style_sheet_file(p, label);
  if (p.named[body] && !p.body_name.empty()) {
    if (failed(s = body_file(p, label, had_body && anchor_was_clear))) return s;
  }
  // A single fileref offers no series of file names to switch through, so the new-file mode is
  // turned off with a message.
  if (h->body && h->new_file_mode != 0 && oda_file_kind(h->body) == attr::file_fileref) {
    xpmlog(kTable, 233);
    h->new_file_mode = h->newfile = 0;
  }
  // Contents and pages are made only beside a body; without one they are skipped. The code file
  // below does not depend on a body.
  if (h->body && p.named[contents]) list_file(p, contents, label);
  if (h->body && p.named[pages]) list_file(p, pages, label);
  if (p.named[code]) code_file(p);
  // The frame comes last because it links to the body, contents and pages documents, which must
  // exist by then. Naming a list file without a frame turns frame mode off.
  if (p.named[frame]) frame_file(p, label);
  else if (p.named[contents] || p.named[pages]) h->frame_mode = 0;
  if (h->body) s = body_texts(p);
  return s;
}
}  // namespace

Status htmoda_presentation(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                           Callable*) {
  TraceGuard trace(self, context, selector);
  // Item 0 is read below without a further check, so at least one item is required.
  if (count < 1) return st::bad_item;
  HtmlOdaData* h = html_oda(self);
  h->init_counter = 0;
  h->first_page_count = 0;
  h->device_length = 0;
  auto* selection = static_cast<SelectionList*>(items[0].v.ptr);
  h->oda.selection = selection;
  // This applies to a list that exists but has no entries; a null selection is stored as it is.
  if (selection && !selection->first) {
    selection->empty_match = 1;
    selection->sense = 0;
  }
  h->presented = 1;
  Presentation p{self, h};
  p.items = items;
  p.count = count;
  const std::string label = oda_label(self);
  Status s = run(p, label);
  // A style copy made for this presentation and never taken up goes.
  if (p.requested_style && p.requested_style != h->style && p.requested_style != h->previous_style)
    host_delete(p.requested_style);
  // Success normally requires an open body; new-file mode 4 is accepted without one.
  if (!failed(s) && (h->body || h->new_file_mode == 4)) {
    h->ready = 1;
    return s;
  }
  log_failure(s);
  // A body file that could not be opened was named with the reason already.
  if (!h->body && !status_is(s, st::reported)) xpmlog(kTable, 512, {label});
  // The messages have been written by now, so the caller gets the one status that says so, even
  // when run itself succeeded but left no body.
  return st::reported;
}
