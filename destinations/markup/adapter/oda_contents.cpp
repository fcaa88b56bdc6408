// MARKUP.ODA: the contents entries of the output path. `make_dir` writes one
// entry per path level (procedure, folder, by-group, output object) as a
// tagset event with the reference of the place the level starts, `end_dir`
// finishes the entries, and `full_href` builds references of any length.
#include <span>
#include <string>
#include <string_view>

#include "destinations/generic/include/text/text_items.h"
#include "destinations/markup/adapter/oda.h"
#include "host/core/options.h"
#include "yol/include/control_blocks.h"
#include "yol/include/output_paths.h"
#include "yol/include/tagset_vocabulary.h"
#include "yol/include/yol_services.h"

using textout::find_item;

namespace {
// A destination option: a by view's title stands for a by-group level's label.
constexpr uint32_t kByTitleLabels = 0x8000000;
// The notice kind for which announce sends the second of its two texts instead of the first.
constexpr int64_t kContentKindSecond = 2;


// An empty text counts as blank too.
bool all_blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// Puts in one slash where it is needed: "out" and "out/" with "a.htm" both give "out/a.htm", and
// an empty location gives the name alone.
std::string join(const std::string& location, const std::string& name) {
  if (location.empty() || location.back() == '/') return location + name;
  return location + "/" + name;
}

// Where the reference's file lies: the path's URL, else its text.
struct Prefix {
  std::string text;
  int32_t kind = 0;
  // True when text came from the path and not from a URL. A path needs a separator before the file
  // name; a URL is joined exactly as it was written.
  bool is_path_text = false;
};

// The graphics path is used when it is asked for and has a kind of its own; otherwise the ordinary
// path stands in for it.
Prefix prefix_of(const MarkupOdaData* d, bool graphics) {
  const bool gpath = graphics && d->gpath_kind != 0;
  Prefix p;
  p.kind = gpath ? d->gpath_kind : d->path_kind;
  const std::string_view url = markup_oda_text(d, gpath ? MupText::gpath_url : MupText::path_url);
  if (!url.empty()) {
    // A URL of blanks is a setting in itself: it leaves the prefix empty and still keeps the path
    // text from being used.
    if (!all_blank(url)) p.text = url;
    return p;
  }
  // A fileref without a URL adds no location to the reference.
  if (p.kind == attr::file_fileref) return p;
  p.text = markup_oda_text(d, gpath ? MupText::gpath : MupText::path);
  p.is_path_text = !p.text.empty();
  return p;
}

// The anchor a reference ends in: the one given, else the body's next one.
Status anchor_of(Object* self, MarkupOdaData* d, int32_t count, AttributeItem* items, std::string* out) {
  // An anchor given by the caller is used as it stands, without a make_ref, so the numbering does
  // not move.
  if (const AttributeItem* given = find_item(count, items, attr::transfer); given && given->type == ty::text) {
    *out = given->text_view();
    return 0;
  }
  const int32_t fresh = static_cast<int32_t>(markup_number(count, items, attr::anchor));
  // make_ref leaves its result in the body's reference_name, which is read back below. The first
  // form, for a file label request without a new number, also asks for the current anchor to be
  // kept.
  Status s = fresh == 0 && markup_number(count, items, attr::file_label)
                 ? send(self, sel::make_ref, item_i32(attr::advance_number, 0), item_i32(attr::keep_anchor, 1))
                 : send(self, sel::make_ref, item_i32(attr::advance_number, fresh));
  if (failed(s)) return s;
  *out = markup_doc_text(d->document, attr::reference_name);
  if (!fresh) return 0;
  // A new anchor is written at once, so the pending flag is cleared first; left set, it would make
  // the next entry or by-line write the anchor again.
  d->references_started = 0;
  return markup_anchor_event(d);
}

// Joins base URL, prefix, file name and anchor. Each part can be switched off or replaced by an
// item in the request, and the result depends on the path's kind as well as on its text.
Status build_href(Object* self, MarkupOdaData* d, int32_t count, AttributeItem* items, std::string* href) {
  const AttributeItem* doc_item = find_item(count, items, attr::document);
  Object* doc = doc_item && doc_item->type == ty::object && doc_item->v.obj ? doc_item->v.obj : d->document;
  const std::string base = markup_number(count, items, attr::no_base_url) ? std::string() : markup_doc_text(doc, attr::base_url);
  const AttributeItem* file = find_item(count, items, attr::file_path);
  std::string name, doc_url;
  int32_t doc_kind = 0;
  bool fileref_doc = false;
  // An explicit file name leaves doc_url empty and fileref_doc false, so the document's own
  // address plays no part in the prefix chosen below.
  if (file) {
    name = file->text_view();
  } else {
    doc_url = markup_doc_text(doc, attr::url);
    name = doc_url.empty() ? markup_doc_text(doc, attr::file_path) : doc_url;
    doc_kind = markup_doc_int(doc, attr::file_kind);
    fileref_doc = doc_kind == attr::file_fileref && markup_doc_int(doc, attr::object_server) == 0;
  }
  // The kind is filled in even when no prefix text is wanted, because the file label test and the
  // final joining both depend on it.
  Prefix prefix;
  if (!markup_number(count, items, attr::href_no_path) && !fileref_doc)
    prefix = prefix_of(d, markup_number(count, items, attr::use_graphics_path) != 0);
  else
    prefix.kind = markup_number(count, items, attr::use_graphics_path) && d->gpath_kind ? d->gpath_kind : d->path_kind;
  // An anchor is added unless lookup_id is 0, but a file named by the caller gets one only when
  // the anchor text is given too.
  const bool with_anchor =
      markup_number(count, items, attr::lookup_id, 1) != 0 && (!file || find_item(count, items, attr::transfer));
  std::string anchor;
  if (with_anchor)
    if (Status s = anchor_of(self, d, count, items, &anchor); failed(s)) return s;
  // The file label replaces the name only when it was asked for and no base, prefix or document
  // URL already places the file.
  if (prefix.kind != attr::file_catalog && markup_number(count, items, attr::file_label) && base.empty() &&
      prefix.text.empty() && doc_url.empty()) {
    const std::string full = markup_doc_text(doc, attr::file_label);
    if (!full.empty()) name = full;
  }
  // With the path "out", the name "a.htm" and the anchor "IDX", an ordinary path gives
  // "out/a.htm#IDX". In a catalog the separator is a dot, so "lib.cat" and "body" give
  // "lib.cat.body".
  if (prefix.kind == attr::file_catalog) *href = base + prefix.text + (prefix.is_path_text ? "." : "") + name;
  else if (prefix.kind != attr::file_fileref && prefix.is_path_text) *href = base + join(prefix.text, name);
  else *href = base + prefix.text + name;
  if (with_anchor) *href += "#" + anchor;
  return 0;
}

// A negative length is taken as 0, since converted to size_t it would become an enormous one.
std::string_view node_name(const OutputPathNode* n) {
  return {output_path_name(n), static_cast<size_t>(n->name_length > 0 ? n->name_length : 0)};
}
std::string_view node_label(const OutputPathNode* n) {
  return {output_path_label(n), static_cast<size_t>(n->label_length > 0 ? n->label_length : 0)};
}

// A by view's title in place of a by-group level's label, when asked.
Status level_label(MarkupOdaData* d, const OutputPathNode* node, bool label_on, std::string* label) {
  *label = node_label(node);
  // A null options pointer means that no option is set.
  const uint32_t options = d->oda.base.options ? *d->oda.base.options : 0;
  if (!(options & kByTitleLabels) || !genoda_by_view(d) || !label_on || label->empty()) return 0;
  AttributeItem ask[] = {item_text(0, *label)};
  // The by view receives the label in the item and answers in the same item. An answer that is not
  // text leaves the node's own label in place.
  Status s = send(genoda_by_view(d), sel::bytitle, std::span(ask));
  if (!failed(s) && ask[0].type == ty::text) *label = ask[0].text_view();
  return s;
}

// The by-group the saved by view output opens, before its level's entry.
Status open_bygroup(Object* self, MarkupOdaData* d) {
  // The saved label doubles as the pending mark: empty means there is no by-group to open. It is
  // cleared once the event has gone out, so the same by-group is not opened again by the next
  // level.
  if (markup_oda_text(d, MupText::by_label).empty()) return 0;
  Status s = markup_body_event(d, {item_i32(0, tev::bygroup), item_i32(attr::control, 0),
                                   item_text(attr::label, markup_oda_text(d, MupText::by_label)),
                                   item_text(attr::name, markup_oda_text(d, MupText::by_name)),
                                   item_text(attr::third_text, markup_oda_text(d, MupText::by_contents))});
  if (failed(s) || failed(s = markup_oda_set_text(self, MupText::by_label, ""))) return s;
  d->bygroup_open = 1;
  return 0;
}

struct Entry {
  std::string_view style;
  int32_t event;
};

// Picks the style and event of a level's entry. Below the top, the by-group flag is tested before
// the leaf flag. A by-group level and a top level that is not a leaf also send the pending
// by-group event here, so it comes out before the entry's own event.
Status choose_entry(Object* self, MarkupOdaData* d, const OutputPathNode* node, Entry* e) {
  const bool leaf = node->flags & pathflag::leaf;
  Status s = 0;
  if (node->parent) {
    if (node->flags & pathflag::by_group) {
      if (failed(s = open_bygroup(self, d))) return s;
      *e = {"ByContentFolder", tev::branch};
    } else {
      *e = leaf ? Entry{"ContentItem", tev::leaf} : Entry{"ContentFolder", tev::branch};
    }
    return 0;
  }
  if (leaf) {
    *e = {"ContentItem", tev::leaf};
    return 0;
  }
  *e = {"ContentProcName", tev::proc_branch};
  return open_bygroup(self, d);
}

// The results window hears of the entry once, with the reference it asks for.
Status announce(MarkupOdaData* d, OutputPathNode* node, std::string_view first, std::string_view second) {
  // Without a session block or a server nothing is sent, yet the node is still marked as
  // announced; a failed send leaves it unmarked. The mark is not tested here: repeats are held off
  // by the visited check in make_dir.
  const SessionControlBlock* block = yolv::yolggcb(host_current_context());
  if (Object* server = block ? block->server.object : nullptr) {
    const int32_t kind = markup_doc_int(d->document, attr::value_type);
    Status s = send(server, sel::event, item_i32(0, kind), item_ptr(attr::special_chars, node),
                    item_text(0, d->notice_kind == kContentKindSecond ? second : first));
    if (failed(s)) return s;
  }
  node->flags |= pathflag::announced;
  return 0;
}

Status make_dir(Object* self, MarkupOdaData* d, OutputPathNode* node, std::string_view first,
                std::string_view second) {
  const bool label_on = host_option_on("LABEL");
  std::string label;
  Status s = level_label(d, node, label_on, &label);
  if (failed(s)) return s;
  // A level gets one entry however often it is reported. It is marked before its events are sent,
  // so a failure further down does not lead to a second attempt, and end_dir will still finish it.
  if (textout::visited_find(&d->visited, node->level_id)) return 0;
  if (failed(s = textout::visited_add(self->pool, &d->visited, node->level_id))) return s;
  // A top level is at depth 1 and each level below one deeper (our nodes
  // count their own depth from 1 at the top).
  d->contents_depth = node->parent ? node->depth : 1;
  // An anchor still owed to output on the open page is written before the reference is built, so
  // that the entry has a place to point to.
  if (d->output_on_page && d->page_open && d->references_started) {
    d->references_started = 0;
    if (failed(s = markup_anchor_event(d))) return s;
  }
  const bool leaf = node->flags & pathflag::leaf;
  // The markup document writes nothing for the tag; a document class that
  // does not know it at all is no failure either.
  if (leaf && d->document) {
    s = send(d->document, sel::yol_tag, item_text(attr::ref_name, "TABLE"), item_i32(attr::transfer, 1));
    if (failed(s) && !status_is(s, st::no_method)) return s;
  }
  std::string href;
  // A file label of 0 and no anchor item make anchor_of call make_ref with an advance of 0. The
  // anchor read just below is therefore the one this reference ends in.
  if (failed(s = markup_reference(self, {item_i32(attr::file_label, 0), item_i32(attr::lookup_id, 1)}, &href)))
    return s;
  const std::string anchor = markup_doc_text(d->document, attr::reference_name);
  Entry e;
  if (failed(s = choose_entry(self, d, node, &e))) return s;
  std::string link;
  if (failed(s = markup_link_text(d, e.style, &link))) return s;
  // The value is inverted: 0 for a level that belongs in the contents and is not hidden, 1 for the
  // others.
  const int32_t listed = (node->flags & pathflag::in_contents) && !(node->flags & pathflag::hidden) ? 0 : 1;
  // A procedure entry follows the node's own flag, even when the label is empty. The others show
  // the label when the LABEL option is on and there is one, else the name.
  const bool by_label = e.event == tev::proc_branch ? (node->flags & pathflag::label_entry) != 0
                                                    : label_on && !label.empty();
  s = markup_body_event(d, {item_i32(0, e.event), item_i32(attr::control, 0), item_i32(attr::finish, 0),
                            item_text(attr::style, e.style),
                            item_text(attr::scalar_value, by_label ? std::string_view(label) : node_name(node)),
                            item_text(attr::slot23_alias, href), item_text(attr::anchor, anchor),
                            item_text(attr::link_target, link), item_i32(attr::leaf, listed),
                            item_i32(attr::no_cache, 1), item_text(attr::name, node_name(node)),
                            item_text(attr::label, label), item_i32(attr::contents_depth, d->contents_depth)});
  if (failed(s)) return s;
  return announce(d, node, first, second);
}

// The finish of a level's entry, and of an open by-group before a folder's.
Status finish_level(MarkupOdaData* d, int32_t event, bool after_bygroup) {
  Status s = 0;
  // At depth 1 or 0 an open by-group is finished first, so that it closes inside the level that
  // holds it.
  if (after_bygroup && d->bygroup_open && d->contents_depth < 2) {
    d->bygroup_open = 0;
    if (failed(s = markup_body_event(d, {item_i32(0, tev::bygroup), item_i32(attr::finish, 1)}))) return s;
  }
  s = markup_body_event(d, {item_i32(0, event), item_i32(attr::contents_depth, d->contents_depth),
                            item_i32(attr::finish, 1)});
  // The depth goes down only after the finish was written, and never below 0.
  if (!failed(s) && d->contents_depth > 0) --d->contents_depth;
  return s;
}

Status end_dir(MarkupOdaData* d, const OutputPathNode* node) {
  // Without a node the depth alone decides: 0 has nothing to finish, 1 finishes a procedure, and 2
  // or more a folder.
  if (!node) {
    if (d->contents_depth == 0) return 0;
    return finish_level(d, d->contents_depth < 2 ? tev::proc_branch : tev::branch, true);
  }
  // A level that make_dir never entered has no entry to finish.
  if (!textout::visited_find(&d->visited, node->level_id)) return 0;
  const int32_t event = (node->flags & pathflag::leaf) ? tev::leaf : !node->parent ? tev::proc_branch : tev::branch;
  return finish_level(d, event, event == tev::branch);
}
}  // namespace

YOL_METHOD(mupoda_full_href) {
  TraceGuard trace(self, context, selector);
  // The answer replaces items[0], so there must be at least one item.
  if (count < 1) return st::bad_item;
  MarkupOdaData* d = markup_oda(self);
  std::string href;
  Status s = build_href(self, d, count, items, &href);
  // The item handed back views the copy kept in the adapter, because the local string ends with
  // this call. The next full_href replaces that copy, so a caller that needs the text longer must
  // copy it.
  if (failed(s) || failed(s = textout::owned_set(self->pool, &d->href, href))) return s;
  items[0] = item_text(attr::href_text, textout::owned_view(d->href));
  return 0;
}

YOL_METHOD(mupoda_make_dir) {
  TraceGuard trace(self, context, selector);
  auto* node = count > 0 ? static_cast<OutputPathNode*>(items[0].v.ptr) : nullptr;
  if (!node) return st::bad_item;
  // Missing texts become empty ones, and those given are copied so that they do not depend on the
  // items while make_dir sends its events.
  const std::string first = count > 1 ? std::string(items[1].text_view()) : std::string();
  const std::string second = count > 2 ? std::string(items[2].text_view()) : std::string();
  return make_dir(self, markup_oda(self), node, first, second);
}

YOL_METHOD(mupoda_end_dir) {
  TraceGuard trace(self, context, selector);
  // No item, or a text item, counts as no node, and end_dir then goes by the current depth.
  const auto* node =
      count > 0 && items[0].type != ty::text ? static_cast<const OutputPathNode*>(items[0].v.ptr) : nullptr;
  if (Status s = end_dir(markup_oda(self), node); failed(s)) return s;
  // The parent level gets the same selector and items, but only after this level's entries were
  // finished without a failure.
  return send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
}
