// init: the document factory. A destination keyword gives a started document
// of the right destination package, with its own string manager; HTML also
// gets its style sheet written by a side document.
#include <cctype>
#include <string>
#include <string_view>

#include "destinations/generic/gendoc/document_internal.h"
#include "host/core/ids.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

namespace {
// Builds a document step by step, with a local Made owning the string manager, style and document
// until each is handed over, so an early return cleans up by itself. The keyword selects a row of
// kKinds, which fixes the package, the mode item and whether a style sheet is wanted. The sheet is
// written before doc_start is sent, and the caller's out item is filled last of all. Objects
// created later through gendoc_new_object come from the same package as their document.
constexpr int32_t kTable = 580;
constexpr int32_t kStyleSheetNote = 513;
constexpr int32_t kStyleSheetEvent = 74;
constexpr int64_t kStringManagerSize = 8192;

// The mode is an attribute id, not a value: init sends an item with that id set to 1, so "PDF"
// sends attr::pdf = 1.
struct Kind {
  const char* keyword;
  const char* package;
  int16_t mode;
  const char* tagset;  // null: the keyword's own tagset or none
  bool style_sheet;
};

constexpr Kind kKinds[] = {
    {"HTML", "markup", attr::other_mode, "Htmlcss", true}, {"RTF", "rtf", attr::other_mode, nullptr, false},
    {"PDF", "printer", attr::pdf, nullptr, false},         {"PCL", "printer", attr::pcl, nullptr, false},
    {"PRINTER", "printer", attr::other_mode, nullptr, false}, {"DISPLAY", "printer", attr::display, nullptr, false},
    {"PS", "printer", attr::postscript, nullptr, false},
};

// Only the first argument is upper-cased, so the second must already be in capitals: "html"
// matches "HTML".
bool same(std::string_view a, const char* b) {
  if (a.size() != std::char_traits<char>::length(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

// The name with its extension replaced by "css" (or "css" added).
std::string css_name(std::string_view file) {
  std::string name(file);
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of("/\\");
  // A dot before the last slash belongs to a directory: "a/page.html" gives "a/page.css", but
  // "out.d/page" gives "out.d/page.css".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
  return name + ".css";
}

// Setting a member to null is how init gives up ownership; what is still set at scope end is
// deleted.
struct Made {
  Object* string_manager = nullptr;
  Object* document = nullptr;
  Object* style = nullptr;
  // What a failing step leaves is deleted: the caller gets nothing half made.
  ~Made() {
    // The document goes first because it was made with the style and the string manager.
    if (document) host_delete(document);
    if (style) host_delete(style);
    if (string_manager) host_delete(string_manager);
  }
};

// Writes the style sheet through a second document of the package.
Status write_style_sheet(const Kind& k, Object* style, std::string_view file) {
  xpmlog(kTable, kStyleSheetNote, {std::string(file)});
  Object* sheet = nullptr;
  AttributeItem items[4] = {item_text(attr::dest_type, "Htmlcss"), item_obj(attr::style, style),
                            item_i32(attr::style_flag, 1), item_text(attr::file_path, file)};
  Status s = host_new_inst(k.package, "document", &sheet, nullptr, 4, items);
  if (failed(s) || !sheet) return failed(s) ? s : st::out_of_memory;
  // Each step runs only if the one before succeeded, with the two event_out calls enclosing the
  // styles.
  s = send(sheet, sel::event_out, item_i32(0, kStyleSheetEvent));
  if (!failed(s)) s = send(sheet, sel::write_styles, item_i32(0, 0));
  if (!failed(s)) s = send(sheet, sel::event_out, item_i32(0, kStyleSheetEvent), item_i32(attr::finish, 1));
  if (!failed(s)) s = send(sheet, sel::close);
  // Deleted on success and failure alike; an earlier failure takes precedence over the status of
  // the delete.
  Status d = host_delete(sheet);
  return failed(s) ? s : d;
}

Status init(int32_t count, AttributeItem* items) {
  // The first item receives the document and the second holds the keyword; options start at the
  // third.
  if (count < 2 || items[1].type != ty::text) return st::bad_item;
  const std::string_view keyword = items[1].text_view();
  Items in(count - 2, items + 2);
  Kind k{nullptr, "markup", attr::other_mode, nullptr, false};
  for (const Kind& known : kKinds)
    if (same(keyword, known.keyword)) k = known;
  // A known keyword without a tagset gives an empty one, and no dest_type is sent. An unknown
  // keyword such as "CSV" keeps the markup package and becomes the tagset itself.
  const std::string tagset = k.tagset ? k.tagset : (k.keyword ? "" : std::string(keyword));
  SessionControlBlock* session = yolv::yoltini(nullptr);
  Object* server = session ? session->server.object : nullptr;
  // The first non-empty of path, fileref and catalog wins, and is passed on as the file path
  // whichever it was.
  std::string_view file = in.text(attr::file_path);
  if (file.empty()) file = in.text(attr::file_fileref);
  if (file.empty()) file = in.text(attr::file_catalog);

  Made made;
  AttributeItem size = item_i64(attr::page_size, kStringManagerSize);
  Status s = host_new_inst("yol", "string_manager", &made.string_manager, nullptr, 1, &size);
  if (failed(s)) return s;
  // A style named by 380 is found through the server's template path; a name
  // that is not found gives no style. The document keeps what is found.
  const std::string_view style_name = in.text(attr::style);
  Object* style = style_name.empty() || !server ? nullptr
                                                : yolv::yolgstl(server, made.string_manager, nullptr, style_name.data(),
                                                                size32(style_name.size()));
  made.style = style;
  std::vector<AttributeItem> make = {
      item_obj(attr::style, style),          item_text(attr::dest_name, keyword),
      item_text(attr::file_path, file),      item_i32(k.mode, 1),
      item_obj(attr::string_manager, made.string_manager), item_obj(attr::server, server),
      item_i32(attr::bookmark_value, in.i32(attr::bookmark_value, 1)),
      item_i32(attr::style_flag, k.style_sheet ? 1 : 0)};
  if (!tagset.empty()) make.push_back(item_text(attr::dest_type, tagset));
  s = host_new_inst(k.package, "document", &made.document, nullptr, size32(make.size()), make.data());
  if (failed(s)) return s;
  if (!made.document) return st::out_of_memory;
  DocumentData* d = gendoc_data(made.document);
  // A string manager the document already had is replaced and deleted; the comparison guards the
  // case where it took over the one just made.
  if (d->string_manager && d->string_manager != made.string_manager) host_delete(d->string_manager);
  d->string_manager = made.string_manager;
  // The document holds it from here on, so Made must not delete it too.
  made.string_manager = nullptr;
  d->init_style = style;
  made.style = nullptr;
  d->server = server;

  std::string reference;
  if (k.style_sheet) {
    const std::string_view ref = in.text(attr::stylesheet_ref), sheet = in.text(attr::stylesheet_file);
    std::string sheet_file;
    // With a reference given, a sheet is written only if a sheet file is named too. With only the
    // body file "out/page.html", both the sheet and the reference become "out/page.css". With no
    // names at all, nothing is written and the reference stays empty.
    if (!ref.empty()) reference = ref, sheet_file = std::string(sheet);
    else if (!sheet.empty()) sheet_file = sheet, reference = css_name(sheet);
    else if (!file.empty()) sheet_file = reference = css_name(file);
    if (!sheet_file.empty()) s = write_style_sheet(k, style, sheet_file);
    if (failed(s)) return s;
  }
  std::vector<AttributeItem> start = {item_text(attr::style, "Body")};
  if (k.style_sheet) {
    start.push_back(item_i32(attr::style_flag, 1));
    start.push_back(item_text(attr::stylesheet_ref, reference));
  }
  s = send(made.document, sel::doc_start, std::span<AttributeItem>(start));
  if (failed(s)) return s;
  // Written only after every step has succeeded, so on failure the caller's item is untouched.
  items[0] = item_obj(items[0].id, made.document);
  made.document = nullptr;
  return 0;
}
}  // namespace

Status gendoc_init(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return init(count, items);
}

Status gendoc_new_object(Object* self, std::string_view cls, Object** out, int32_t count, AttributeItem* items) {
  // The new object is given the document's own pool, apart from the caller's items.
  AttributeItem pool = item_ptr(attr::pool, self->pool);
  return host_new_inst(gendoc_data(self)->package.view(), cls, out, &pool, count, items);
}
