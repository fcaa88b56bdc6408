// DATASTEP.YOLOUT: the requests for the whole output stream (pages,
// paragraphs, texts, images, links, lines and layouts), broadcast at once to
// every open destination. Each builds its own item list from the caller's;
// size texts become size records that live for the one call.
#include <deque>
#include <vector>

#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "xml/get_size.h"
#include "xml/item_walk.h"
#include "xml/yolout_data.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kLayoutMessages = 580;
constexpr int32_t kRowHeightsUnmatched = 703;
constexpr int32_t kColumnWidthsUnmatched = 704;

std::span<AttributeItem> caller_items(int32_t count, AttributeItem* items) {
  return {items, static_cast<size_t>(items ? count : 0)};
}

AttributeItem style_of(YoloutData* d, const AttributeItem& it) {
  return item_obj(attr::override_style, yolout_parse(d, item_as_text(it)));
}

// The size records of one call, and the items that point at them.
class Sizes {
 public:
  explicit Sizes(YoloutData* d) : d_(d) {}
  AttributeItem one(int16_t id, std::string_view text) {
    records_.push_back(get_size(text, d_->strings));
    return pointer_item(id, &records_.back());
  }
  std::vector<SizeRecord>& array() { return arrays_.emplace_back(); }
  static AttributeItem pointer_item(int16_t id, void* p) {
    AttributeItem it = item_of(id, ty::v64);
    it.v.ptr = p;
    return it;
  }

 private:
  YoloutData* d_;
  std::deque<SizeRecord> records_;
  std::deque<std::vector<SizeRecord>> arrays_;
};

bool is_size_id(int16_t id) {
  return id == attr::column_width || id == attr::height || id == attr::row_gutter || id == attr::column_gutter;
}

// A size list against its declared count: appended when they match, else the
// message; nothing when neither was given.
void append_size_list(std::vector<AttributeItem>& list, int16_t id, std::vector<SizeRecord>* entries, int32_t expected,
                      int32_t message) {
  const size_t given = entries ? entries->size() : 0;
  if (expected <= 0 && given == 0) return;
  if (entries && given == static_cast<size_t>(expected)) {
    list.push_back(Sizes::pointer_item(id, entries->data()));
    return;
  }
  xpmlog(kLayoutMessages, message);
}
}  // namespace

void yolout_broadcast(YoloutData* d, int32_t selector, std::span<AttributeItem> items) {
  Object* server = d->base.session ? d->base.session->server.object : nullptr;
  if (!server) return;
  yolv::yolsm(server, selector, size32(items.size()), items.data(), nullptr);
}

// 435 page (as new_page) and 2748 layout end: no items.
Status yolout_plain_broadcast(Object*, YoloutData* d, int32_t selector, int32_t, AttributeItem*) {
  yolout_broadcast(d, selector == sel::page ? sel::new_page : selector, {});
  return 0;
}

// 810 href, 996 paragraph, 812 line: the request inside a paragraph of its own.
Status yolout_wrapped(Object*, YoloutData* d, int32_t selector, int32_t count, AttributeItem* items) {
  yolout_broadcast(d, sel::paragraph_start, {});
  yolout_broadcast(d, selector, caller_items(count, items));
  yolout_broadcast(d, sel::paragraph_end, {});
  return 0;
}

// 816, 817, 819. A paragraph opened here is closed the way it was opened, by
// a broadcast, whether a later request or paragraph_end closes it.
Status yolout_paragraph(Object*, YoloutData* d, int32_t selector, int32_t count, AttributeItem* items) {
  yolout_closeup(d, sel::paragraph_end);
  if (selector == sel::paragraph_end) return 0;
  std::vector<AttributeItem> list;
  list.reserve(static_cast<size_t>(count));
  for (AttributeItem& it : caller_items(count, items)) {
    switch (it.id) {
      case attr::into_set: list.push_back(it); break;
      case attr::style:
      case attr::text: {
        AttributeItem text = it;
        text.id = attr::into_set;
        list.push_back(text);
        break;
      }
      case attr::word_mode: list.push_back(item_byte(it.id, item_first_char(it))); break;
      case attr::control: list.push_back(item_i32(it.id, item_as_i32(it))); break;
      case attr::override_style: list.push_back(style_of(d, it)); break;
      default: list.push_back(item_i32(0, 0)); break;
    }
  }
  yolout_broadcast(d, selector, list);
  if (selector == sel::paragraph_start) d->paragraph_open = 1;
  return 0;
}

// 838: each text of the request in turn, with the items met before it.
Status yolout_format_text(Object*, YoloutData* d, int32_t, int32_t count, AttributeItem* items) {
  yolout_broadcast(d, sel::paragraph_start, {});
  std::vector<AttributeItem> list = {item_of(0, 0)};
  bool pending = false;
  walk_items(count, items, [&](AttributeItem& it) {
    switch (it.id) {
      case attr::word_mode: list.push_back(item_byte(it.id, item_first_char(it))); break;
      case attr::control: list.push_back(item_i32(it.id, item_as_i32(it))); break;
      case attr::override_style: list.push_back(style_of(d, it)); break;
      case attr::text:
        if (pending) yolout_broadcast(d, sel::format_text, list);
        list[0] = it;
        pending = true;
        break;
      default: break;
    }
  });
  if (pending) yolout_broadcast(d, sel::format_text, list);
  yolout_broadcast(d, sel::paragraph_end, {});
  return 0;
}

Status yolout_image(Object*, YoloutData* d, int32_t, int32_t count, AttributeItem* items) {
  std::vector<AttributeItem> list;
  walk_items(count, items, [&](AttributeItem& it) {
    if (it.id == attr::text) list.push_back(it);
    if (it.id == attr::override_style) list.push_back(style_of(d, it));
  });
  yolout_broadcast(d, sel::image, list);
  return 0;
}

// 3658: a layout start with the row heights and column widths of its grid.
Status yolout_layout_sized(Object*, YoloutData* d, int32_t, int32_t count, AttributeItem* items) {
  Sizes sizes(d);
  std::vector<AttributeItem> list;
  int32_t columns = 0, rows = 0;
  std::vector<SizeRecord>* widths = nullptr;
  std::vector<SizeRecord>* heights = nullptr;
  for (AttributeItem& it : caller_items(count, items)) {
    const std::string_view text = item_as_text(it);
    if (is_size_id(it.id) && !text.empty()) list.push_back(sizes.one(it.id, text));
    if (it.id == attr::layout_columns) list.push_back(item_i32(it.id, columns = item_as_i32(it)));
    if (it.id == attr::layout_rows) list.push_back(item_i32(it.id, rows = item_as_i32(it)));
    if (it.id == attr::override_style) list.push_back(style_of(d, it));
    if (it.id == attr::grid_column_widths && columns != 0 && !text.empty()) {
      if (!widths) widths = &sizes.array();
      widths->push_back(get_size(text, d->strings));
    }
    if (it.id == attr::grid_row_heights && rows != 0 && !text.empty()) {
      if (!heights) heights = &sizes.array();
      heights->push_back(get_size(text, d->strings));
    }
  }
  append_size_list(list, attr::grid_row_heights, heights, rows, kRowHeightsUnmatched);
  append_size_list(list, attr::grid_column_widths, widths, columns, kColumnWidthsUnmatched);
  yolout_broadcast(d, sel::layout_start, list);
  d->sized_layout_started = 1;
  return 0;
}

// 3659: a layout start with its width and height.
Status yolout_layout_plain(Object*, YoloutData* d, int32_t, int32_t count, AttributeItem* items) {
  Sizes sizes(d);
  std::vector<AttributeItem> list;
  for (AttributeItem& it : caller_items(count, items)) {
    const std::string_view text = item_as_text(it);
    if ((it.id == attr::column_width || it.id == attr::height) && !text.empty()) list.push_back(sizes.one(it.id, text));
    if (it.id == attr::override_style) list.push_back(style_of(d, it));
  }
  yolout_broadcast(d, sel::layout_start, list);
  d->layout_started = 1;
  return 0;
}

// 2920: one region of the layout; its place only once a layout started.
Status yolout_region(Object*, YoloutData* d, int32_t, int32_t count, AttributeItem* items) {
  Sizes sizes(d);
  std::vector<AttributeItem> list;
  for (AttributeItem& it : caller_items(count, items)) {
    const std::string_view text = item_as_text(it);
    switch (it.id) {
      case attr::print_group:
      case attr::continue_region:
      case attr::layout_row:
      case attr::chain:
      case attr::row_span:
      case attr::column_span: list.push_back(item_i32(it.id, item_as_i32(it))); break;
      case attr::layout_x:
      case attr::layout_y:
        if (d->layout_started && !text.empty()) list.push_back(sizes.one(it.id, text));
        break;
      case attr::override_style: list.push_back(style_of(d, it)); break;
      default:
        if (is_size_id(it.id) && !text.empty()) list.push_back(sizes.one(it.id, text));
        break;
    }
  }
  yolout_broadcast(d, sel::region, list);
  return 0;
}
