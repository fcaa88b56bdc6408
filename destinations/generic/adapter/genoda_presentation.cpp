// GENDOC.ODA `presentation`: takes the destination's options, settles the style
// (with fallbacks that never stop the destination), creates or renews the
// document and starts it.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/generic/adapter/genoda_internal.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "host/core/anchor.h"
#include "host/classes/classes.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "hostcm/strings.h"
#include "yol/include/yol_services.h"

namespace {

// Page size passed to the string manager that make_string_manager creates.
constexpr int32_t kStringManagerSize = 8192;

// What the walk over the options found.
struct Options {
  std::vector<int32_t> style_names;  // positions of the style-name items, in order
  int32_t remembered = -1;           // the style-name item in use
  Object* style_object = nullptr;    // a copy of a style given as an object
  bool body_named = false;
  bool has_newfile = false;
  int32_t newfile = 0;
  bool has_server = false;
  int32_t server = 0;
  const AttributeItem* user_text = nullptr;  // 577
  std::string_view dest_name;
  std::string_view entry_destination;
  int16_t page_break = 0;  // the last option asking for a page break
};

// Characters that have no place in an anchor: they would end or escape the
// name where it lands (a URL, an HTML attribute, a file name).
constexpr std::string_view kRefusedAnchorCharacters = "()<>[]{}/%&\\\"'";
// A character needs at least one of these class bits in the host's table to be accepted in an
// anchor.
constexpr uint8_t kAnchorClasses = 0x37;

// Tests the anchor text byte by byte against the host's character table and the refused list. An
// empty anchor passes, since the loop never runs; it is then stored with length 0, which make_ref
// treats as no anchor given.
bool anchor_acceptable(std::string_view anchor) {
  if (anchor.size() > static_cast<size_t>(kAnchorRoom)) return false;
  const uint8_t* classes = host_anchor()->char_class;
  for (char c : anchor) {
    const uint8_t k = classes[static_cast<uint8_t>(c)];
    // Three separate grounds for refusal: no accepted class bit, the blank bit, or a place in the
    // refused list. The blank test is needed on its own because a character may carry an accepted
    // bit as well as the blank one.
    if (!(k & kAnchorClasses) || (k & charclass::blank) || kRefusedAnchorCharacters.find(c) != std::string_view::npos)
      return false;
  }
  return true;
}

// Duplicates the caller's style into the same pool as the original, so the adapter gets an object
// it can own and delete without touching the caller's. A duplicate that reports success but yields
// no object is turned into out_of_memory.
Status copy_style(Object* given, Object** copy) {
  AttributeItem out = item_obj_out(attr::copy_out);
  Status s = send(given, sel::duplicate, out, item_ptr(attr::pool, given->pool), item_i32(attr::copy_objects, 1));
  if (failed(s)) return s;
  *copy = out.v.obj;
  return *copy ? 0 : st::out_of_memory;
}

// Two options that cannot change once the document is open.
void two_time_option(GenOdaData* d, const AttributeItem& it, uint8_t bit, int32_t message, int32_t* field) {
  // Refused only when a document exists and the option's bit is already set. Before the document
  // exists the last value given wins, and a first value is still taken afterwards if the bit is
  // clear.
  if (d->document && (d->options_given & bit)) {
    xpmlog(580, message);
    return;
  }
  d->options_given |= bit;
  *field = item_int(it);
}

// Bits of options_given. page_file_options sets both as well, so they mean "settled", not just
// "given by the user".
constexpr uint8_t kGivenBodytitle = 0x04;
constexpr uint8_t kGivenQuvdate = 0x02;

// Sorts the options into lasting settings, written straight to d, and request-only findings, kept
// in o for the later steps. Starts at item 1, so item 0 is never examined here. An item with no
// case is passed over; the document still receives the whole list as a continuation.
Status walk_options(Object* self, GenOdaData* d, Items in, Options& o) {
  for (int32_t i = 1; i < in.size(); ++i) {
    AttributeItem& it = in[i];
    switch (it.id) {
      case attr::startpage_yes: d->startpage = 1; break;
      case attr::startpage_no: d->startpage = 0; break;
      case attr::startpage_never: d->startpage = -1; break;
      case attr::style:
        if (it.type == ty::object && it.v.obj) {
          // A second style object in the same request replaces the first, so the earlier copy is
          // deleted here; nothing else points to it yet.
          if (o.style_object) host_delete(o.style_object);
          o.style_object = nullptr;
          Status s = copy_style(it.v.obj, &o.style_object);
          if (failed(s)) return s;
        } else if (it.type == ty::text) {
          // Positions are stored rather than texts because present later blanks and restores the
          // ids of these very items. With names at 2 and 5, remembered ends as 5: the last one is
          // tried first.
          o.style_names.push_back(i);
          o.remembered = i;
        }
        break;
      case attr::file_fileref:
      case attr::file_path:
      case attr::file_catalog: o.body_named = true; break;
      case attr::gtitle: d->gtitle = item_int(it); break;
      case attr::gfootnote: d->gfootnote = item_int(it); break;
      case attr::toc_data: d->toc_data = item_int(it); break;
      case attr::server: o.has_server = true, o.server = item_int(it); break;
      case attr::newfile: o.has_newfile = true, o.newfile = item_int(it); break;
      case attr::anchor: {
        const std::string_view anchor = it.text_view();
        if (!anchor_acceptable(anchor)) {
          xpmlog(580, 530, {std::string(anchor)});
          // A refused anchor does not fail the call. The message is written, the flag is set and
          // any given_anchor stored before stays as it was.
          d->bad_anchor = 1;
        } else {
          // Only stored here. make_ref later splits trailing digits off it, so "tab12" becomes
          // base "tab" with number 12.
          d->given_anchor.set(anchor);
        }
        break;
      }
      case attr::text: o.user_text = &it; break;
      case attr::device_record:
      case attr::record_separator:
      case attr::translation_table:
      case attr::metatext:
      case attr::headtext:
      case attr::language_text:
      case attr::encoding_name:
      case attr::image_dpi: {
        // The item is sent to the adapter's own set_attrs as a copy, so the entry in the caller's
        // list is not the one handed over.
        AttributeItem copy = it;
        Status s = send(self, sel::set_attrs, copy);
        if (failed(s)) return s;
        break;
      }
      case attr::entry_destination:
        // Kept twice: d holds it beyond this call, while o holds a view of the item's text for the
        // renew request.
        d->entry_destination.set(it.text_view());
        o.entry_destination = it.text_view();
        break;
      case attr::dest_name: o.dest_name = it.text_view(); break;
      case attr::startpage_now:
      case attr::startpage_page_now:
      case attr::startpage_odd_now:
      case attr::startpage_even_now:
      // The option's id itself is the value kept; start_document hands it to new_page as the break
      // option, and 0 means no break was asked for.
      case attr::startpage_blank_now: o.page_break = it.id; break;
      case attr::bodytitle: two_time_option(d, it, kGivenBodytitle, 575, &d->bodytitle); break;
      case attr::quvdate: two_time_option(d, it, kGivenQuvdate, 576, &d->date_option); break;
      default: break;
    }
  }
  return 0;
}

// Runs after the whole walk because newfile, server and the file options may come in any order. A
// newfile option replaces both stored values, and server becomes 0 if it was not given with it.
// Without newfile, naming a body file matters only while a server setting is stored: newfile is
// then reset and server is taken from this request or cleared.
void page_file_options(GenOdaData* d, const Options& o) {
  if (o.has_newfile) {
    d->newfile = o.newfile;
    d->server = o.server;
    // Marks both options as settled. Values in this same request have already been through the
    // walk; with a document open, later ones are refused with a message.
    d->options_given |= kGivenBodytitle | kGivenQuvdate;
  } else if (o.body_named && d->server) {
    d->newfile = 0;
    d->server = o.has_server ? o.server : 0;
    d->options_given |= kGivenBodytitle | kGivenQuvdate;
  }
}

// ---- The style ----

struct StyleChoice {
  // The style and strings that were in use before this request, with a note of whether the adapter
  // owned each. They are held until the new style is settled because choose_style may have to put
  // them back.
  Object* set_aside_style = nullptr;
  Object* set_aside_strings = nullptr;
  bool set_aside_owned_style = false;
  bool set_aside_owned_strings = false;
};

// Searches for a style by name with the server and the current string manager, so a string manager
// must be in place first. Returns null when there is no server, the name is empty or the search
// finds nothing.
Object* lookup(GenOdaData* d, std::string_view name) {
  Object* server = adapter::server_of(d);
  if (!server || name.empty()) return nullptr;
  return yolv::yolgstl(server, d->oda.string_manager, nullptr, name.data(), size32(name.size()));
}

// The name as given, then with "Styles." in front.
Object* lookup_both(GenOdaData* d, std::string_view name) {
  if (Object* s = lookup(d, name)) return s;
  return lookup(d, "Styles." + std::string(name));
}

bool same_name(std::string_view a, std::string_view b) {
  return wzsteqn(a.data(), size32(a.size()), b.data(), size32(b.size())) == 1;
}

// Creates a string manager and records it in both string_manager and own_strings; the second entry
// marks it as the adapter's to delete. Nothing is recorded on failure.
Status make_string_manager(Object* self, GenOdaData* d) {
  AttributeItem make[] = {item_text(attr::class_package, "yol"), item_text(attr::class_name, "string_manager"),
                          item_obj_out(attr::result_object), item_ptr(attr::task_context, adapter::task_of(self)),
                          item_i64(attr::page_size, kStringManagerSize)};
  Status s = send(xobinit(adapter::task_of(self)), sel::new_inst, std::span(make));
  if (failed(s)) return s;
  if (!make[2].v.obj) return st::out_of_memory;
  d->oda.string_manager = make[2].v.obj;
  d->own_strings = make[2].v.obj;
  return 0;
}

// Puts a style in use and marks it as owned. It deletes nothing, so a style already in use must
// have been set aside before.
void use_style(GenOdaData* d, Object* style) {
  d->oda.interface_object = style;
  d->own_style = style;
}

// The defaults by destination kind, then "Styles.Default"; message 225 names
// the substitute unless that is what was asked for.
void fall_back(Object* self, GenOdaData* d, std::string_view requested) {
  struct Default {
    const char* package;
    const char* long_name;
    const char* short_name;
  };
  constexpr Default kDefaults[] = {
      {"PRINTER", "Styles.Printer", "Printer"}, {"RTF", "Styles.Rtf", "Rtf"}, {nullptr, "Styles.Default", "Default"}};
  const std::string_view package = self->cls->layout->package;
  for (const Default& k : kDefaults) {
    // An entry with a package serves that package alone; the last has none and serves every
    // destination. For package "RTF" the printer entry is skipped, "Styles.Rtf" is tried, and
    // "Styles.Default" follows if that is not found.
    if (k.package && !same_name(package, k.package)) continue;
    if (Object* style = lookup(d, k.long_name)) {
      if (!same_name(requested, k.long_name) && !same_name(requested, k.short_name))
        xpmlog(580, 225, {std::string(requested), k.long_name});
      use_style(d, style);
      return;
    }
  }
  // Not an error status: the style stays null and the request goes on.
  xpmlog(580, 226);
}

// Settles the style in falling order: a style object, the last style name, then either the
// previous style or the other names, and at last the defaults. Only failures to create the string
// manager or to inform the document are returned; a style that cannot be found is dealt with by
// messages and substitutes.
Status choose_style(Object* self, GenOdaData* d, Items in, Options& o, StyleChoice& c) {
  const bool given = o.style_object || !o.style_names.empty();
  // With no style in the request the one in use stays, and the document is not sent new_envmgr.
  if (!given && d->oda.interface_object) return 0;
  if (given && d->oda.interface_object) {
    // Set aside instead of deleted, with the fields cleared so that the null style below means
    // "not found yet". The string manager goes with its style, because the old style's name is
    // looked up in it.
    c.set_aside_style = d->oda.interface_object;
    c.set_aside_owned_style = d->own_style == c.set_aside_style;
    c.set_aside_strings = d->oda.string_manager;
    c.set_aside_owned_strings = d->own_strings == c.set_aside_strings;
    d->oda.interface_object = nullptr;
    d->own_style = nullptr;
    d->oda.string_manager = nullptr;
    d->own_strings = nullptr;
  }
  if (!d->oda.string_manager) {
    Status s = make_string_manager(self, d);
    if (failed(s)) return s;
  }
  std::string_view requested;
  if (o.style_object) {
    use_style(d, o.style_object);
    // Ownership has passed to d; clearing the field keeps the method from deleting the style at
    // its end.
    o.style_object = nullptr;
  } else if (!o.style_names.empty()) {
    requested = in[o.remembered].text_view();
    if (Object* style = lookup_both(d, requested)) use_style(d, style);
  }
  // A named style was not found but another was in use before: that one comes back if its name can
  // be read. The remaining names of the request are not tried in this branch; if the name cannot
  // be read, the defaults follow.
  if (!d->oda.interface_object && !o.style_names.empty() && c.set_aside_style && c.set_aside_strings) {
    AttributeItem name = item_of(attr::name, ty::handle);
    const bool named = !failed(send(c.set_aside_style, sel::get_attrs, name));
    const std::string_view previous = named ? adapter::handle_text(c.set_aside_strings, name.v.ptr) : std::string_view();
    if (!previous.empty()) {
      xpmlog(580, 225, {std::string(requested), std::string(previous)});
      // The string manager made for the failed search goes before the old one returns, since
      // own_strings is about to be overwritten.
      if (d->own_strings) host_delete(d->own_strings);
      d->oda.interface_object = c.set_aside_style;
      d->own_style = c.set_aside_owned_style ? c.set_aside_style : nullptr;
      d->oda.string_manager = c.set_aside_strings;
      d->own_strings = c.set_aside_owned_strings ? c.set_aside_strings : nullptr;
      // Emptied so that release_set_aside does not delete the style and strings that are in use
      // again.
      c = StyleChoice{};
    }
  } else if (!d->oda.interface_object && !o.style_names.empty()) {
    // The other names of the request, from the one before the last back to the first.
    std::string_view tried = requested;
    // Starts one past the last name, which has just been tried. For the names A, B, C the search
    // for C is followed by B and then A, stopping at the first one found.
    for (auto it = o.style_names.rbegin() + 1; it < o.style_names.rend() && !d->oda.interface_object; ++it) {
      const std::string_view name = in[*it].text_view();
      if (same_name(name, requested)) continue;
      tried = name;
      if (Object* style = lookup_both(d, name)) {
        use_style(d, style);
        // present gives the item at this position its style id back, so it must point to the name
        // that was really found.
        o.remembered = *it;
      }
    }
    if (!d->oda.interface_object) xpmlog(580, 225, {std::string(requested), std::string(tried)});
  }
  if (!d->oda.interface_object) fall_back(self, d, requested);
  // Without a document there is nobody to tell; create_document passes the style itself. An open
  // document must learn of the new style and strings before release_set_aside deletes the old
  // ones.
  if (!d->document) return 0;
  return send(d->document, sel::new_envmgr, item_obj(attr::style, d->oda.interface_object),
              item_obj(attr::env_string_manager, d->oda.string_manager), item_obj(attr::adapter, self));
}

// What was set aside goes; the page globals keep a string manager.
void release_set_aside(GenOdaData* d, StyleChoice& c) {
  // Only what the adapter owned is deleted. If the page globals' reference is empty once the old
  // strings are gone, it is linked to the string manager now in use.
  if (c.set_aside_strings && c.set_aside_owned_strings) {
    host_delete(c.set_aside_strings);
    if (auto* g = static_cast<PageGlobals*>(d->page_globals); g && !g->string_manager.object && d->oda.string_manager)
      obj_ref_link(&g->string_manager, d->oda.string_manager);
  }
  if (c.set_aside_style && c.set_aside_owned_style) host_delete(c.set_aside_style);
  c = StyleChoice{};
}

// ---- The document ----

Status make_reference(Object* self, GenOdaData* d, bool advance) {
  // Has make_ref form the reference name and pass it to the document. With base "IDX" and number
  // 0, advancing gives "IDX1" and not advancing gives "IDX" again; a waiting given_anchor takes
  // precedence over both.
  Status s = send(self, sel::make_ref, item_i32(attr::advance_number, advance ? 1 : 0));
  d->references_started = 1;
  return s;
}

// Hands an open document the new settings and the full option list, then renews the adapter, then
// sets the reference name. The document answers through the no_restart item: a value other than 0
// makes present skip start_document.
Status renew_document(Object* self, GenOdaData* d, Items in, const Options& o, bool* restart) {
  AttributeItem answer = item_i32(attr::no_restart, 0);
  // The array holds a copy of answer, so the reply is read from renew[6]; adding or moving an item
  // here means changing that index.
  AttributeItem renew[] = {item_obj(attr::style, d->oda.interface_object),
                           item_obj(attr::adapter, self),
                           item_obj(attr::server, adapter::server_of(d)),
                           item_obj(attr::string_manager, d->oda.string_manager),
                           item_text(attr::dest_name, o.dest_name),
                           item_text(attr::entry_destination, o.entry_destination),
                           answer,
                           item_list(attr::continuation, in.begin(), static_cast<uint16_t>(in.size()))};
  Status s = send(d->document, sel::renew, std::span(renew));
  if (failed(s)) return s;
  *restart = item_int(renew[6]) == 0;
  s = send(self, sel::renew);
  if (failed(s)) return s;
  // The number advances only if no reference has been started, so a renewal right after another
  // keeps the name.
  return make_reference(self, d, d->references_started == 0);
}

// Creates the "document" class from the adapter's own package, so each destination gets its own
// kind. d->document is set only once an object has come back, and the reference name is made after
// that because make_ref sends it to d->document.
Status create_document(Object* self, GenOdaData* d, Items in, const Options& o) {
  const std::string_view package = self->cls->layout->package;
  AttributeItem make[] = {item_text(attr::class_package, package),
                          item_text(attr::class_name, "document"),
                          item_obj_out(attr::result_object),
                          item_ptr(attr::task_context, adapter::task_of(self)),
                          item_obj(attr::style, d->oda.interface_object),
                          item_obj(attr::adapter, self),
                          item_obj(attr::server, adapter::server_of(d)),
                          item_obj(attr::string_manager, d->oda.string_manager),
                          item_text(attr::dest_name, o.dest_name),
                          item_list(attr::continuation, in.begin(), static_cast<uint16_t>(in.size()))};
  Status s = send(xobinit(adapter::task_of(self)), sel::new_inst, std::span(make));
  if (failed(s)) return s;
  if (!make[2].v.obj) return st::out_of_memory;
  d->document = make[2].v.obj;
  return make_reference(self, d, false);
}

// Opens the body first, then makes the requested page break, then writes the user's text, so the
// text lands after the break.
Status start_document(Object* self, GenOdaData* d, const Options& o) {
  Status s = send(d->document, sel::doc_start, item_text(attr::style, "Body"));
  if (failed(s)) return s;
  if (o.page_break) {
    s = send(self, sel::new_page, item_i32(attr::break_request, 1), item_i32(attr::break_now, 1),
             item_i32(attr::closing_page, 1), item_i32(attr::break_option, o.page_break));
    if (failed(s)) return s;
  }
  if (!o.user_text) return 0;
  AttributeItem left = item_of(attr::text_align, ty::byte);
  left.v.b = 'L';
  return send(d->document, sel::format_paragraph, item_text(attr::into_set, o.user_text->text_view()),
              item_text(attr::style, "UserText"), left, item_i32(attr::user_text, 1));
}

// Runs the request in a fixed order: the parent class, the options, the style, then the document.
// The style must be settled before the document step, which passes it on. Whatever is left in o
// and c on an early return is released by the calling method.
Status present(Object* self, ClassRecord* context, GenOdaData* d, Items in, Options& o, StyleChoice& c) {
  Status s = send_to(self, context->parent, sel::presentation, std::span(in.begin(), static_cast<size_t>(in.size())));
  if (failed(s)) return s;
  d->bad_anchor = 0;
  s = walk_options(self, d, in, o);
  if (failed(s)) return s;
  page_file_options(d, o);
  s = choose_style(self, d, in, o, c);
  if (failed(s)) return s;
  d->first_page_count = 0;
  d->ready = 1;
  // The style names have been resolved, so their items are blanked before the list goes to the
  // document, which gets the style as an object instead.
  for (int32_t i : o.style_names) in[i].id = 0;
  bool restart = true;
  s = d->document ? renew_document(self, d, in, o, &restart) : create_document(self, d, in, o);
  // Done before the status is checked, so the item regains its id after a failure too. The other
  // style names keep id 0.
  if (o.remembered >= 0) in[o.remembered].id = attr::style;
  if (failed(s) || !restart) return s;
  return start_document(self, d, o);
}

}  // namespace

// Checks the list and the document before any work, then cleans up whatever present returned, so
// success and failure share one path.
YOL_METHOD(genoda_presentation) {
  TraceGuard trace(self, context, selector);
  GenOdaData* d = genoda_data(self);
  Items in(count, items);
  if (in.empty()) return st::bad_item;
  Status s = adapter::document_check(d);
  if (failed(s)) return adapter::report(s);
  Options o;
  StyleChoice c;
  s = present(self, context, d, in, o, c);
  // Still set only when present stopped before choose_style took the copy over.
  if (o.style_object) host_delete(o.style_object);
  release_set_aside(d, c);
  return adapter::report(s);
}
