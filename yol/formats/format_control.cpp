// The format control data set: written row by row from the range records of a
// loaded format, and submitted to the host's format procedure.
#include "yol/formats/format_control.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "host/core/log.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/paths/document_helpers.h"
#include "yol/formats/user_format.h"

namespace {
// Also the answer when an item has the wrong type, when the record buffer is null, when a format
// with ranges gets a null range, and when a submit names nothing and no data set is held.
constexpr Status kTooFewItems = st::make(0x80008021u);
constexpr int32_t kHighestGoodCompletion = 4;
constexpr char kStatement[] = "PROC FORMAT CNTLIN=";

// One row of the variable table. The length is what the data set declares, the slot length is what
// the record buffer holds: MIN is declared with 3 bytes but read from an 8-byte double. For texts
// the two agree.
struct Variable {
  const char* name;
  int8_t type;
  int32_t length;
  const char* label;
  size_t offset;  // of its slot in the record buffer
  int32_t slot_length;
};

constexpr int8_t kChar = ds_type::character;
constexpr int8_t kNum = ds_type::numeric;
#define SLOT(field) offsetof(CntlinRecord, field)
// The order here is the order in which define_variables declares the variables. The array size is
// fixed by kCntlinVariables, so with an entry too few the last element would have a null name,
// which define_variables passes to strlen.
const Variable kVariables[kCntlinVariables] = {
    {"FMTNAME", kChar, 32, "Format name", SLOT(fmtname), 32},
    {"START", kChar, 16, "Starting value for format", SLOT(start), 16},
    {"END", kChar, 16, "Ending value for format", SLOT(end), 16},
    {"LABEL", kChar, 40, "Format value label", SLOT(label), 40},
    {"MIN", kNum, 3, "Minimum length", SLOT(min), 8},
    {"MAX", kNum, 3, "Maximum length", SLOT(max), 8},
    {"DEFAULT", kNum, 3, "Default length", SLOT(deflt), 8},
    {"LENGTH", kNum, 3, "Format length", SLOT(length), 8},
    {"FUZZ", kNum, 8, "Fuzz value", SLOT(fuzz), 8},
    {"PREFIX", kChar, 2, "Prefix characters", SLOT(prefix), 2},
    {"MULT", kNum, 8, "Multiplier", SLOT(mult), 8},
    {"FILL", kChar, 1, "Fill character", SLOT(fill), 1},
    {"NOEDIT", kNum, 3, "Is picture string noedit?", SLOT(noedit), 8},
    {"TYPE", kChar, 1, "Type of format", SLOT(type), 1},
    {"SEXCL", kChar, 1, "Start exclusion", SLOT(sexcl), 1},
    {"EEXCL", kChar, 1, "End exclusion", SLOT(eexcl), 1},
    {"HLO", kChar, 11, "Additional information", SLOT(hlo), 11},
    {"DECSEP", kChar, 1, "Decimal separator", SLOT(decsep), 1},
    {"DIG3SEP", kChar, 1, "Three-digit separator", SLOT(dig3sep), 1},
    {"DATATYPE", kChar, 8, "Date/time/datetime?", SLOT(datatype), 8},
    {"LANGUAGE", kChar, 8, "Language for date strings", SLOT(language), 8},
};
#undef SLOT

CntlinState* state_of(Object* self, ClassRecord*) { return user_format_cntlin(self); }

void blanks(char* field, size_t size) { std::memset(field, ' ', size); }

// A fresh record: texts blank, numbers 0.
void clear_record(CntlinRecord* r) {
  // Zeroing everything first sets the numbers and also the bytes that belong to no variable, such
  // as bytes 2 to 7 of prefix. The loop then overwrites only the text slots with blanks.
  std::memset(r, 0, sizeof *r);
  for (const Variable& v : kVariables)
    if (v.type == kChar) blanks(reinterpret_cast<char*>(r) + v.offset, static_cast<size_t>(v.slot_length));
}

// A member name of its own for a control data set the caller did not name:
// unique within the run, and absent from the library.
std::string new_member_name(const std::string& library) {
  // Shared by all objects of the process and only ever counted up, so a number that was tried once
  // does not come back: after _CNTLIN1 the next call starts at _CNTLIN2.
  static int32_t counter = 0;
  std::string name;
  MemberDescriptor m;
  // The loop goes on only while the name gives a valid descriptor and xdfxst2 answers 0 for it.
  // With a library that is refused it stops at the first name, and open_cntlin then gets the error
  // from its own descriptor call.
  do {
    name = "_CNTLIN" + std::to_string(++counter);
  } while (host_member_descriptor(library, name, "DATA", &m) == 0 && xdfxst2(&m) == 0);
  return name;
}

Status define_variables(CntlinState* c) {
  Status s = xvputi(c->data_set, kCntlinVariables, 0, &c->transfer);
  for (const Variable& v : kVariables) {
    // Tested at the head of the loop, so it catches a failed xvputi as well as a failure of the
    // variable before. The last variable's status is tested after the loop.
    if (failed(s)) return s;
    VariableDescriptor d;
    xvnamei(&d);
    d.type = v.type;
    d.length = v.length;
    d.name = v.name;
    d.name_length = static_cast<int16_t>(std::strlen(v.name));
    d.label = v.label;
    d.label_length = static_cast<int16_t>(std::strlen(v.label));
    // Each variable is tied to the address of its slot here, and write_cntlin later passes no
    // buffer. The record must therefore stay where it is as long as rows are written.
    s = xvputd(c->transfer, &d, 0, reinterpret_cast<char*>(c->record) + v.offset, v.slot_length);
  }
  return failed(s) ? s : xvpute(c->transfer);
}

// Abandons a data set whose opening failed half-way.
void abandon(Object* self, CntlinState* c) {
  if (c->record) pool_free(self->pool, c->record);
  // Closed with discard, because the data set may have only some of its variables defined.
  if (c->data_set) xoclose(c->data_set, ds_close::discard);
  c->record = nullptr;
  c->data_set = c->transfer = 0;
  // open_cntlin has set this before the failure. Left at 1, a submit without items would name a
  // data set that was given up.
  c->named = 0;
}

// ---- export_map ----
void put_format_fields(CntlinState* c, const LoadedFormat& f, CntlinRecord* r) {
  // The name loses its prefixes, so "@$AGE" is written as AGE; what sort of format it is goes into
  // TYPE.
  std::string_view name = format_name_without_prefixes(f.name);
  vzmp(name.data(), size32(name.size()), r->fmtname, sizeof r->fmtname);
  r->min = f.min_length;
  r->max = f.max_length;
  r->deflt = f.default_length;
  r->length = f.format_length;
  r->fuzz = f.fuzz;
  if (f.informat)
    r->type = f.kind == 1 ? 'I' : 'J';
  else if (f.kind >= 1 && f.kind <= 3)
    r->type = "NCP"[f.kind - 1];
  blanks(r->hlo, sizeof r->hlo);
  int32_t n = 0;
  // Letters are packed from the left without gaps: a format that is not sorted and rounds gives
  // "SR" and a count of 2. There are at most five, so the 11 bytes of HLO suffice.
  for (auto [on, letter] :
       {std::pair{f.not_sorted, 'S'}, {f.multilabel, 'M'}, {f.round, 'R'}, {f.option_u, 'U'}, {f.option_j, 'J'}})
    if (on) r->hlo[n++] = letter;
  // Later rows skip this function, so put_letters needs the count to know where the format's own
  // letters end.
  c->format_letters = n;
}

// The single row of a format without ranges. The N replaces the format's own HLO letters, while
// FMTNAME, the lengths and FUZZ stay as put_format_fields left them.
void put_no_range(CntlinRecord* r) {
  blanks(r->hlo, sizeof r->hlo);
  r->hlo[0] = 'N';
  // The size is written out because field is a pointer here, and sizeof would give the size of the
  // pointer.
  for (char* field : {r->start, r->end}) blanks(field, 16);
  blanks(r->label, sizeof r->label);
  blanks(r->prefix, sizeof r->prefix);
  blanks(r->datatype, sizeof r->datatype);
  blanks(r->language, sizeof r->language);
  blanks(r->fill, sizeof r->fill);
  r->type = r->sexcl = r->eexcl = r->decsep = r->dig3sep = ' ';
  r->noedit = 0;
  r->mult = 0;
}

void put_letters(const CntlinState* c, const FormatRange& range, CntlinRecord* r) {
  // Range letters start after the format's own. With "SR" kept from the first row k is 2, and a
  // range flagged as other makes it "SRO". Blanking from k onwards removes the letters of the
  // previous range but keeps those of the format.
  int32_t k = std::clamp(c->format_letters, 0, static_cast<int32_t>(sizeof r->hlo));
  blanks(r->hlo + k, sizeof r->hlo - static_cast<size_t>(k));
  auto letter = [&](bool on, char ch) {
    if (on && k < static_cast<int32_t>(sizeof r->hlo)) r->hlo[k++] = ch;
  };
  letter(range.flags & rangeflag::numeric_informat, 'I');
  letter(range.flags & rangeflag::other, 'O');
  letter(range.flags & rangeflag::low, 'L');
  letter(range.flags & rangeflag::high, 'H');
  // Label kind 4 is told apart by this letter alone; put_label writes its text just like that of
  // kinds 2 and 3.
  letter(range.label_kind == 4, 'F');
}

// A null text counts as length 0, a negative length becomes 0, and a text longer than the field is
// cut to the field's size.
void put_text(const char* text, int32_t length, char* field, int32_t size) {
  vzmp(text, text ? std::clamp<int32_t>(length, 0, size) : 0, field, size);
}

void put_label(const FormatRange& range, CntlinRecord* r) {
  constexpr int32_t size = sizeof r->label;
  blanks(r->label, size);
  // Bounded by both the 40 bytes of the slot and the size of the range's own label array, so the
  // copy overruns neither side.
  const int32_t n = std::clamp(range.label_length, 0, std::min(size, kRangeLabelSize));
  // Kind 1 is set flush right: a label of 3 characters goes to bytes 37 to 39. Kinds 2 to 4 start
  // at byte 0, and any other kind leaves the label blank.
  if (range.label_kind == 1)
    std::memcpy(r->label + size - n, range.label, static_cast<size_t>(n));
  else if (range.label_kind >= 2 && range.label_kind <= 4)
    std::memcpy(r->label, range.label, static_cast<size_t>(n));
}

void put_picture(const FormatRange& range, CntlinRecord* r) {
  r->mult = range.multiplier;
  r->noedit = range.no_edit ? 1 : 0;
  r->decsep = range.decsep;
  r->dig3sep = range.dig3sep;
  blanks(r->fill, sizeof r->fill);
  r->fill[0] = range.fill;
  blanks(r->prefix, sizeof r->prefix);
  put_text(range.prefix, range.prefix_length, r->prefix, 2);
  // Every entry is padded to exactly 8 characters, since 8 bytes are copied whatever the kind. The
  // test below keeps the index inside the table.
  static const char* const kDatatypes[] = {"        ", "DATE    ", "TIME    ", "DATETIME"};
  if (range.datetime_kind >= 0 && range.datetime_kind <= 3)
    std::memcpy(r->datatype, kDatatypes[range.datetime_kind], 8);
  // The length is bounded twice: here by the range's own array, then in put_text by the size of
  // the slot.
  put_text(range.language, std::min(range.language_length, kRangeLanguageSize), r->language, sizeof r->language);
}

// The record is reused from row to row, and one data set may take several formats. Without this,
// picture values of an earlier format would stay in the rows of a later one that is no picture.
void put_no_picture(CntlinRecord* r) {
  r->decsep = r->dig3sep = ' ';
  blanks(r->fill, sizeof r->fill);
  blanks(r->prefix, sizeof r->prefix);
  blanks(r->datatype, sizeof r->datatype);
  blanks(r->language, sizeof r->language);
  r->mult = 0;
  r->noedit = 0;
}

// Needs the letter count that put_format_fields stored for the same format, so the first row must
// have been made with the first-row flag set.
void put_range(const CntlinState* c, const LoadedFormat& f, const FormatRange& range, CntlinRecord* r) {
  put_letters(c, range, r);
  put_text(range.start, range.start_length, r->start, sizeof r->start);
  put_text(range.end, range.end_length, r->end, sizeof r->end);
  put_label(range, r);
  r->sexcl = (range.flags & rangeflag::start_excluded) ? 'Y' : 'N';
  r->eexcl = (range.flags & rangeflag::end_excluded) ? 'Y' : 'N';
  if (f.kind == 3)
    put_picture(range, r);
  else
    put_no_picture(r);
}

// ---- submit_cntlin ----
struct SubmitItems {
  const AttributeItem* library = nullptr;
  const AttributeItem* member = nullptr;
};

// Keeps pointers into the caller's items instead of copies, so these must outlive the result. When
// an id occurs more than once, the last one wins.
void collect(int32_t count, const AttributeItem* items, SubmitItems* found, int32_t depth = 0) {
  for (int32_t i = 0; i < count; ++i) {
    const AttributeItem& it = items[i];
    // At depth 16 a continuation item matches none of the tests and is passed over, so a list that
    // leads back to itself still comes to an end.
    if (it.id == kContinueList && depth < 16)
      collect(it.v.counted.len, it.p.items, found, depth + 1);
    else if (it.id == attr::library)
      found->library = &it;
    else if (it.id == attr::member)
      found->member = &it;
  }
}

// A caller's text as the log may show it: printable characters only, cut short.
std::string shown(std::string_view text) {
  std::string out;
  // A text of 45 characters is shown as its first 40 and "...". Bytes of 0x80 and above become
  // question marks whether char is signed or not.
  for (char ch : text.substr(0, 40)) out.push_back(ch >= 0x20 && ch < 0x7F ? ch : '?');
  return text.size() > 40 ? out + "..." : out;
}

std::string item_text_of(const AttributeItem* it) {
  return it && it->type == ty::text ? std::string(it->text_view()) : std::string();
}

// The data set the items name, by the library and member rules; an ERROR line
// and lib_st::bad_name for anything else.
Status named_data_set(const SubmitItems& found, MemberDescriptor* name) {
  const std::string library = item_text_of(found.library), member = item_text_of(found.member);
  // An empty library is refused here, whereas open_cntlin takes it as WORK.
  if (!library.empty() && host_member_descriptor(library, member, "DATA", name) == 0) return 0;
  host_log_error("The format control data set " + shown(library) + "." + shown(member) +
                 " is not a valid library and member name; nothing was submitted.");
  return lib_st::bad_name;
}

std::string statement_for(const MemberDescriptor& m) {
  // Both names come from the descriptor, not from the caller's text. The library field has a fixed
  // width and loses its padding; the member brings its own length, held to 0 to 32. WORK and
  // _CNTLIN1 give "PROC FORMAT CNTLIN=WORK._CNTLIN1".
  std::string library(m.library, static_cast<size_t>(wzstrip(m.library, sizeof m.library)));
  std::string member(m.member, static_cast<size_t>(std::clamp<int16_t>(m.member_length, 0, 32)));
  return kStatement + library + "." + member;
}

// Hands the statement to the session's document manager; its completion code.
Status run_statement(const std::string& statement, int32_t* completion) {
  Object* manager = nullptr;
  Status s = docgdm(&manager);
  if (failed(s)) return s;
  // The completion code comes back in the second item. It is copied out even when the send fails,
  // so callers must look at the status first.
  AttributeItem items[2] = {item_text(attr::positional, statement), item_i32(attr::completion, 0)};
  s = send(manager, sel::submit, items);
  *completion = items[1].v.i32;
  return s;
}
}  // namespace

Status open_cntlin(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  CntlinState* c = state_of(self, context);
  if (count < 3 || items[0].type != ty::text || items[1].type != ty::text) return kTooFewItems;
  if (c->data_set) return ds_st::bad_order;  // one control data set at a time
  // Settled before a member name is made up, because new_member_name looks for a free name in this
  // very library.
  const std::string library = items[0].text_view().empty() ? std::string("WORK") : std::string(items[0].text_view());
  std::string member(items[1].text_view());
  if (member.empty()) member = new_member_name(library);
  MemberDescriptor m;
  Status s = host_member_descriptor(library, member, "DATA", &m);
  if (failed(s)) return s;
  s = xoopen(&c->data_set, &m, ds_open::output);
  if (failed(s)) return s;
  // The descriptor is kept past the closing of the data set: submit_cntlin builds the statement
  // from it and then deletes the data set by it.
  c->name = m;
  c->named = 1;
  c->write_failed = 0;
  c->record = static_cast<CntlinRecord*>(pool_alloc(self->pool, sizeof(CntlinRecord)));
  if (!c->record) s = st::out_of_memory;
  // A failed allocation and a failed definition both end in abandon below, which copes with a null
  // record.
  if (!failed(s)) {
    clear_record(c->record);
    s = define_variables(c);
  }
  if (failed(s)) {
    abandon(self, c);
    return s;
  }
  items[2].type = ty::v64;
  // The caller only borrows the buffer. It fills it before each write_cntlin and must drop the
  // pointer at close_cntlin, which frees it.
  items[2].v.ptr = c->record;
  return 0;
}

Status export_map(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // A null range is not refused yet, since it is right for a format without ranges; whether there
  // are any is known only after the format has been read.
  if (count < 3 || !items[1].v.ptr) return kTooFewItems;
  CntlinState* c = state_of(self, context);
  const auto* range = static_cast<const FormatRange*>(items[0].v.ptr);
  auto* r = static_cast<CntlinRecord*>(items[1].v.ptr);
  LoadedFormat f;
  Status s = read_loaded_format(self, &f);
  if (failed(s)) return s;
  // On later rows nothing here renews the format's name, lengths and type, so the caller must pass
  // the same buffer again with these values intact. No open data set is needed: FORMAT.STREAM
  // passes a record of its own.
  if (items[2].v.i32 != 0) put_format_fields(c, f, r);
  if (f.ranges == 0) {
    put_no_range(r);
    return 0;
  }
  if (!range) return kTooFewItems;
  put_range(c, f, *range, r);
  return 0;
}

Status write_cntlin(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  CntlinState* c = state_of(self, context);
  if (c->write_failed) return cntlin_st::write_failed;
  if (!c->data_set) return ds_st::bad_order;
  // xyvput first takes the values from the slots, then xoadd adds the observation; a row whose
  // values were not taken is not added.
  Status s = xyvput(c->transfer, 0);
  if (s == 0) s = xoadd(c->data_set);
  // The call that fails returns its own status; only the calls after it answer write_failed.
  if (failed(s)) c->write_failed = 1;
  return s;
}

Status close_cntlin(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  CntlinState* c = state_of(self, context);
  if (c->record) pool_free(self->pool, c->record);
  c->record = nullptr;
  // Without an open data set there is nothing to close, so a second close answers 0.
  if (!c->data_set) return 0;
  const Status a = xvputt(c->transfer);
  c->transfer = 0;
  xomsg(c->data_set);
  // Done whatever xvputt answered, and both handles are zeroed before a status is looked at, so an
  // error in the first step does not keep the data set open.
  const Status b = xoclose(c->data_set, 0);
  c->data_set = 0;
  // Errors of the closing itself come before the remembered write failure.
  if (failed(a)) return a;
  if (failed(b)) return b;
  if (c->write_failed) {
    c->write_failed = 0;
    return cntlin_st::write_failed;
  }
  return a;
}

Status submit_cntlin(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  CntlinState* c = state_of(self, context);
  SubmitItems found;
  collect(count, items, &found);
  // One of the two items is enough to make it the caller's data set; a missing half is never
  // filled in from the name kept here.
  const bool own = !found.library && !found.member;
  MemberDescriptor name;
  if (own) {
    if (!c->named) return kTooFewItems;
    name = c->name;
  } else if (Status s = named_data_set(found, &name); failed(s)) {
    return s;
  }
  int32_t completion = 0;
  Status s = run_statement(statement_for(name), &completion);
  // When the statement could not be handed over, the data set and its name are kept, so the submit
  // can be repeated.
  if (failed(s)) return s;
  // Comes before the completion test, so the data set also goes when the procedure fails. A data
  // set that the caller named is left alone.
  if (own) {
    xddel2(&c->name);
    c->named = 0;
  }
  if (completion > kHighestGoodCompletion) {
    wrmksub({std::to_string(completion)});
    return cntlin_st::procedure_failed;
  }
  return s;
}

void bind_cntlin_methods(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::open_cntlin, open_cntlin, Bind::instance},
      {sel::export_map, export_map, Bind::instance},
      {sel::write_cntlin, write_cntlin, Bind::instance},
      {sel::close_cntlin, close_cntlin, Bind::instance},
      {sel::submit_cntlin, submit_cntlin, Bind::instance},
  };
  bind_methods(request, kMethods);
}
