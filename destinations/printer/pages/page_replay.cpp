// The page-count recorder's replay (page_recorder.h): the work file read
// back record by record and drawn on the device with its own entries.
#include <cstring>
#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/escape_codes.h"
#include "destinations/printer/pages/page_recorder.h"
#include "destinations/printer/pages/page_records.h"
#include "host/core/narrowing.h"
#include "host/graphics/draw_device.h"
#include "host/graphics/printer_device.h"

namespace {
// Reads a finished work file back record by record and draws it with the device's own driver
// entries, putting in the page count that was unknown while recording. finish closes the file,
// gives the device its own driver back and rewinds; play then runs the nested Replay once, and
// replay does both and abandons the recorder. Replay plays a record as soon as it is read, except
// between group marks, where records are collected first because a group's shift depends on
// placeholders further on.
constexpr int32_t kMaxFields = 8;
const std::string kEndText = "*EOF*";

struct Rec {
  uint8_t op = 0;
  int32_t f[kMaxFields] = {};
  std::string bytes;
};

// These operations have a counted string after their fields. One left out here would leave its
// string unread, and the next operation byte would be taken from the middle of a record.
bool has_bytes(uint8_t op) { return op == pgop::clip || op == pgop::text || op == pgop::mark; }

bool is_mark(const Rec& r, char which) {
  return r.op == pgop::text && r.bytes.size() >= 2 && r.bytes[0] == esc::introducer && r.bytes[1] == which;
}
}  // namespace

struct PageRecorder::Replay {
  PageRecorder& r;
  int32_t count;
  // Follows the font records as they are played, so that width measures with the face the text is
  // drawn in.
  const DeviceFont* font = nullptr;
  bool in_group = false;
  char align = 'L';
  std::vector<Rec> group;

  Status read(Rec* rec, bool* end) {
    WorkFile& w = r.work_;
    Status s = w.read(&rec->op, 1);
    // A whole file closes with an end record, so running out of bytes where an operation should
    // begin is damage, not a normal end.
    if (s == workst::end_of_file) return pgofst::damaged;
    if (failed(s)) return s;
    if (rec->op == pgop::end) {
      s = w.read_piece(&rec->bytes);
      *end = !failed(s) && rec->bytes == kEndText;
      return failed(s) || !*end ? pgofst::damaged : 0;
    }
    const int32_t n = pgof_fields(rec->op);
    if (n < 0) return pgofst::damaged;
    // The count from pgof_fields must not exceed kMaxFields, or this read runs past f; wime
    // already uses all eight.
    s = w.read(rec->f, static_cast<size_t>(n) * sizeof(int32_t));
    if (!failed(s) && has_bytes(rec->op)) s = w.read_piece(&rec->bytes);
    return s == workst::end_of_file ? pgofst::damaged : s;
  }

  int32_t width(std::string_view text) {
    int32_t ascent = 0, descent = 0, w = 0;
    const DeviceDriver& d = r.own_;
    // Without a font, a measuring entry or a good answer the width is 0, so a group is drawn
    // unshifted instead of failing the replay.
    if (!font || !d.dtxs || failed(d.dtxs(r.device_, font, text.data(), size32(text.size()), &ascent,
                                          &descent, &w)))
      return 0;
    return w;
  }

  Status draw_text(const Rec& rec, int32_t dx) {
    const DeviceDriver& d = r.own_;
    // A negative third field marks pass-through text: its bytes go out unchanged with a negated
    // length, and neither the shift nor the count touches them.
    if (rec.f[2] < 0) return d.text(r.device_, rec.f[0], rec.f[1], rec.bytes.data(), -size32(rec.bytes.size()));
    const std::string text = pgof_drawn_text(rec.bytes, count);
    if (text.empty()) return 0;
    return d.text(r.device_, rec.f[0] + dx, rec.f[1], text.data(), size32(text.size()));
  }

  Status play(const Rec& rec, int32_t dx) {
    const DeviceDriver& d = r.own_;
    PrinterDevice* dev = r.device_;
    const int32_t* f = rec.f;
    switch (rec.op) {
      case pgop::orgn: return d.orgn(dev, f[0], f[1]);
      case pgop::eras: return d.eras(dev);
      case pgop::flsh: return d.flsh(dev);
      case pgop::back: return d.back(dev, f[0]);
      case pgop::sclr: return d.sclr(dev, f[0]);
      case pgop::mode: return d.mode(dev, f[0]);
      case pgop::styl: return d.styl(dev, f);
      case pgop::clip: {
        // The size must match before the copy below: two rectangles, for instance, are 2 * 4 * 2 =
        // 16 bytes.
        if (f[0] < 0 || rec.bytes.size() != static_cast<size_t>(f[0]) * 4 * sizeof(int16_t)) return pgofst::damaged;
        std::vector<int16_t> rects(static_cast<size_t>(f[0]) * 4);
        if (!rects.empty()) std::memcpy(rects.data(), rec.bytes.data(), rec.bytes.size());
        return d.clip(dev, rects.data(), f[0]);
      }
      case pgop::font:
        if (f[0] < 0 || static_cast<size_t>(f[0]) >= r.fonts_.size()) return pgofst::damaged;
        font = r.fonts_[static_cast<size_t>(f[0])];
        return d.font(dev, font);
      case pgop::dot: return d.dot(dev, f[0], f[1]);
      case pgop::move: return d.move(dev, f[0], f[1]);
      case pgop::draw: return d.draw(dev, f[0], f[1]);
      case pgop::line: return d.line(dev, f[0], f[1], f[2], f[3]);
      case pgop::rect: return d.rect(dev, f[0], f[1], f[2], f[3], f[4]);
      case pgop::arc: return d.arc(dev, f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
      case pgop::pie: return d.pie(dev, f[0], f[1], f[2], f[3], f[4], f[5]);
      case pgop::text: return draw_text(rec, dx);
      case pgop::mark: {
        PdfmarkSpec mark;
        // The rebuilt mark points into this store, so it has to live until the device's text entry
        // has returned.
        PgofMarkStore keep;
        if (failed(pgof_read_mark(rec.bytes, &mark, &keep))) return pgofst::damaged;
        return d.text(dev, kMarkPosition, kMarkPosition, reinterpret_cast<const char*>(&mark), -1);
      }
      case pgop::wime: return image(f);
      default: return pgofst::damaged;
    }
  }

  Status image(const int32_t* f) {
    if (f[0] < 0 || static_cast<size_t>(f[0]) >= r.images_.size()) return pgofst::damaged;
    // A copy, so that binding it to the device leaves the recorder's own entry as it was.
    DeviceImage image = r.images_[static_cast<size_t>(f[0])];
    const DeviceDriver& d = r.own_;
    if (d.bime) {
      image.bound = r.device_;
      if (Status s = d.bime(r.device_, &image); failed(s)) return s;
    }
    Status s = d.wime ? d.wime(&image, f[1], f[2], r.device_, f[3], f[4], f[5], f[6], f[7]) : gdev::unsupported;
    // Runs whether or not the drawing succeeded, so that a failed wime does not leave the image
    // bound; the status returned is still that of the drawing.
    if (d.uime) d.uime(&image);
    return s;
  }

  // A group's pieces move together: the count is narrower or wider than the
  // room laid out for it, and the alignment says which edge stays.
  Status play_group() {
    int32_t change = 0;  // how much narrower the group's text is now
    const DeviceFont* kept = font;
    // The first pass only measures. It follows the font changes inside the group, so each
    // placeholder is measured in its own face, and then restores the font for the second pass to
    // start from.
    for (const Rec& rec : group) {
      if (rec.op == pgop::font && rec.f[0] >= 0 && static_cast<size_t>(rec.f[0]) < r.fonts_.size())
        font = r.fonts_[static_cast<size_t>(rec.f[0])];
      if (is_mark(rec, esc::page_count)) change += width(kPgofCountRoom) - width(std::to_string(count));
    }
    font = kept;
    // With a room of 30 and a count 10 wide, change is 20: 'R' starts with a shift of 20, 'C' with
    // 10, 'L' with 0.
    int32_t shift = align == 'R' ? change : align == 'C' ? change / 2 : 0;
    for (const Rec& rec : group) {
      const bool placeholder = is_mark(rec, esc::page_count);
      if (Status s = play(rec, shift); failed(s)) return s;
      // Pieces after the placeholder close up to the narrower count. In the same example they are
      // shifted by 0 for 'R', -10 for 'C' and -20 for 'L', so the right edge, the centre or the
      // left edge stays.
      if (placeholder) shift -= width(kPgofCountRoom) - width(std::to_string(count));
    }
    group.clear();
    return 0;
  }

  Status run() {
    for (bool end = false; !end;) {
      Rec rec;
      if (Status s = read(&rec, &end); failed(s)) return s;
      if (end) break;
      if (is_mark(rec, esc::group_open)) {
        // Groups do not nest: a new opening mark ends the group before it.
        if (in_group)
          if (Status s = play_group(); failed(s)) return s;
        in_group = true;
        align = rec.bytes.size() > 2 ? rec.bytes[2] : 'L';
        continue;
      }
      if (in_group && is_mark(rec, esc::group_close)) {
        in_group = false;
        if (Status s = play_group(); failed(s)) return s;
        continue;
      }
      if (in_group) {
        group.push_back(std::move(rec));
        continue;
      }
      if (Status s = play(rec, 0); failed(s)) return s;
    }
    // A group still open at the end record is drawn as well, not dropped.
    return in_group ? play_group() : 0;
  }
};

Status PageRecorder::replay_all(int32_t count) {
  Replay r{*this, count};
  return r.run();
}

Status PageRecorder::finish(int32_t* pages) {
  *pages = this->pages();
  if (finished_) return finish_status_;
  if (!device_ || of(device_) != this) return st::bad_item;
  Status s = cut_end_ ? 0 : record(pgop::end, nullptr, 0, &kEndText);
  // Comes after the end record is written and before any playing; otherwise the replay would call
  // the entries installed for recording.
  device_->driver = own_;  // the replay draws through the device's own entries
  if (!failed(s)) s = work_.rewind();
  finished_ = true;
  finish_status_ = s;
  return s;
}

Status PageRecorder::play(int32_t count) {
  if (!finished_ || !device_) return st::bad_item;
  if (failed(finish_status_)) return finish_status_;
  // Set before the replay begins, so a second call fails even when the first one stopped halfway.
  finish_status_ = st::bad_item;  // played once
  return replay_all(count);
}

Status PageRecorder::replay(int32_t* pages) {
  Status s = finish(pages);
  if (!failed(s)) s = play(*pages);
  abandon();
  return s;
}
