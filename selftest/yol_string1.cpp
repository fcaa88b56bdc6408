// string1: the task's string manager end to end: selector names, unique
// names, messages, and every directive and modifier of the format language,
// each string printed and measured.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/ids.h"
#include "host/core/letter_case.h"
#include "host/classes/methods.h"
#include "host/classes/object_services.h"
#include "host/core/narrowing.h"
#include "host/services/print.h"
#include "host/services/print_file.h"
#include "host/core/tasks.h"
#include "selftest/say.h"
#include "selftest/yol_cases.h"
#include "selftest/yol_frame.h"
#include "selftest/yol_records.h"
#include "yol/include/string_unique.h"
#include "yol/include/yol_services.h"

namespace {
// The number of a selector name (without regard to case), 0 for none.
int32_t selector_number(std::string_view name) {
  for (const IdName& n : selector_names()) {
    const std::string_view known(n.name);
    // Equal sizes keep known[i] in range in the loop below and stop a name from matching a longer
    // one that merely begins with it. The first entry that matches wins.
    if (known.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) same = lower_char(known[i]) == lower_char(name[i]);
    if (same) return n.number;
  }
  return 0;
}

// Passes the length explicitly, so the view need not end in a zero byte.
StringHandle txt(std::string_view text) { return yolv::yoltxt(text.data(), size32(text.size())); }

// Gathers handles in the order they are built, which is the order print_all later prints them in.
// The object manager is borrowed: nothing here releases it, so it must outlive this object.
class Handles {
 public:
  explicit Handles(Object* strings) : strings_(strings) {}
  void add(StringHandle h) { list.push_back(h); }
  // `times` unique names made from one handle, each from the previous result.
  void unique(StringHandle h, int32_t max_length, int32_t mode, int times = 1) {
    for (int i = 0; i < times; ++i) {
      // h is this method's own copy and is passed by address, so each round starts from the name
      // the last one produced while the caller's handle stays as it was.
      yolv::yoluniq(strings_, nullptr, &names_, &h, max_length, mode, uniqueness::make_unique);
      add(h);
    }
  }
  // Each of `times` unique names made from the same first handle.
  void unique_each(StringHandle h, int32_t max_length, int32_t mode, int times) {
    // Each call copies h afresh, so every round starts from the same name. What carries over
    // between rounds is names_, through which earlier results are known.
    for (int i = 0; i < times; ++i) unique(h, max_length, mode);
  }
  std::vector<StringHandle> list;

 private:
  Object* strings_;
  NameNode* names_ = nullptr;  // one set of names for every unique name
};

void look_up_selectors() {
  for (const char* name : {"FOOBAR", "XYZZY", "EXPORT_STYLE"}) {
    // An unknown name yields 0, which is still passed to wobsels, so the line is printed for each
    // of the three names whether or not it was found.
    const int32_t number = selector_number(name);
    const std::string_view back = wobsels(number);
    say("Selector %d is %.*s", number, static_cast<int>(back.size()), back.data());
  }
}

void build(Handles& h) {
  h.unique_each(txt("FOO"), 0, -1, 3);
  // EIGHTFOO already has eight characters, the same as the limit passed, so a distinct name cannot
  // be had just by adding characters at the end.
  h.unique_each(txt("EIGHTFOO"), 8, -1, 3);
  // These names already end in a digit, and each comes up twice against the shared set: the second
  // FOO1 meets the first one.
  for (const char* name : {"FOO1", "FOO2", "FOO3", "FOO1", "FOO2", "FOO3"}) h.unique(txt(name), 8, -1);
  // Here the second name is made from the first result, not from FOO*BAR() again.
  h.unique(txt("FOO*BAR()"), 8, 3, 2);
  h.unique(txt("FOO_BAR1"), 8, 3);
  h.add(yolv::yolmsg(243, 15));
  h.add(txt("This is test string number 1"));
  // The addresses of these values go into the argument lists below, and the strings are printed
  // after build has returned. Static storage keeps the addresses valid for that long.
  static const int32_t six = 6, six_six_six = 666;
  static const char* const number_text = "number";
  h.add(yolv::yoltxts("This is test string number %d, with %s", -1, 2, "substitutions"));
  // "@" gives the value by its address; the width comes first.
  h.add(yolv::yoltxts("Test string %@*s %d", -1, six, &number_text, 3));
  h.add(yolv::yolmsgs(16, 27, "test", "FOO", &six_six_six, "junk"));
  h.add(yolv::yoltxts("Comment: %/*Yuch*/a %/*yuch*/d", -1, 5));
  h.add(txt("Old stuff: %n %m %a %h"));
  for (const char* tab : {"TAB: %10tx%15ty", "TAB: %15tx%10ty", "TAB: %+5tx%+5ty", "TAB: %+5tx%-5ty"})
    h.add(yolv::yoltxts(tab, -1));
  // 2345678 would fit an int; the braces make the argument 64 bits wide.
  for (const char* line : {"Line number: %q", "Line number: %2q", "Line number: %-1q"})
    h.add(yolv::yoltxts(line, -1, int64_t{2345678}));
  h.add(txt("Percent sign: %%"));
  h.add(txt("Percent sign: % %%%% %"));
  h.add(txt("Substitution number: %#12345"));
  // The literal has 29 characters and 28 are passed, so the text ends at %#12345 and is the same
  // as the one added just before.
  h.add(yolv::yoltxt("Substitution number: %#123456", 28));  // the last digit is not part of the text
  h.add(txt("Substitution number: %#12345 hello"));
  // "#" picks an argument by its position, so 'a', 'b', 'c' are asked for as 3, 2, 1.
  h.add(yolv::yoltxts("%#3c %#2c %#1c", -1, 'a', 'b', 'c'));
  // With a width present, a comma parts the argument position from it: #2,10.4 is argument 2 in
  // width 10 with 4 decimals.
  h.add(yolv::yoltxts("%#2,10.4f, %#3,10.4f, %#1,10.4f", -1, 1.0, 2.0, 3.0));
  // Kept in a variable because the %k strings below take this handle as their argument; it has to
  // exist before they are built.
  const StringHandle numbered = yolv::yoltxts("%d, %#1d, %d", -1, 1, 2, 3);
  h.add(numbered);
  h.add(yolv::yoltxts("User format: %{datetime15.}g", -1, 123456734534.0));
  for (const char* key : {"Recursive string key (D): %k", "Recursive string key (W=40): %40k",
                          "Recursive string key (W=-40: %-40k"})
    h.add(yolv::yoltxts(key, -1, numbered));
}

// One line per conversion with every modifier form: plain, "*" and "$" widths
// (4 and 15), "@" by address, "l" long, and fixed widths and decimals.
void build_conversions(Handles& h) {
  static const int32_t by_address = 42;
  static const double real = 123.456789;
  static const char* const raw = "Test raw string";
  static const char* const name = "Testname";
  static const CountedField counted = counted_text("Testname");
  static const LongCountedField label = long_counted_text("Test label which is longer");
  static const NameRecord data_set = name_record("TESTLIB ", "Test 'name", "DATA    ");
  // "@" needs the address of a pointer for the counted texts. &counted is a temporary value with
  // no address of its own, so named pointers hold it and label's.
  static const void* const counted_at = &counted;
  static const void* const label_at = &label;
  // Seven conversions use nine arguments, because "*" and "$" each take a width before their
  // value: 'a', then 4 and 'b', then 15 and 'c', then the address, then one value for each of the
  // last three. An argument added or dropped shifts all that follow it.
  h.add(yolv::yoltxts("Character: %c %*c %$c %@c %lc %5.2c %-5.-2c", -1, 'a', 4, 'b', 15, 'c', &by_address,
                      int64_t{'e'}, 'f', 'g'));
  h.add(yolv::yoltxts("Decimal: %d %*d %$d %@d %ld %5.2d %-5.-2d", -1, 1, 4, 2, 15, 3, &by_address,
                      int64_t{1234567890123}, 6, 7));
  h.add(yolv::yoltxts("Integer: %i %*i %$i %@i %li %5.2i %-5.2i", -1, -1, 4, 2, 15, 3, &by_address,
                      int64_t{-1234567890123}, 6, 7));
  // The plain values are easy to check by eye: 255 is ff, 4095 is fff, 65535 is ffff, 171 is ab
  // and 205 is cd.
  h.add(yolv::yoltxts("Hex: %x %*x %$x %@x %lx %5.2x %-5.-2x", -1, 255, 4, 4095, 15, 65535, &by_address,
                      int64_t{0x123456789}, 171, 205));
  // The three lines share one argument list, so their conversions must stay in the same order.
  // %*.* takes two numbers before its value: width 4 and 15 decimals.
  for (const char* line : {"Double(E): %e %*e %*.*e %@e %le %12.4e %-10.5e",
                           "Double(F): %f %*f %*.*f %@f %lf %12.4f %-10.5f",
                           "Double(G): %g %*g %*.*g %@g %lg %12.4g %-10.5g"})
    h.add(yolv::yoltxts(line, -1, real, 4, real, 4, 15, real, &real, real, real, real));
  const double stamp = 123456789.0;
  // The user format reaches the conversion in three ways: named in braces here, as a text argument
  // ahead of the value for "&", and as the number from format_handle for ".$" further down.
  h.add(yolv::yoltxts("Datetime: %8{datetime}g %5.2{datetime.}g", -1, stamp, stamp));
  h.add(yolv::yoltxts("Datetime: %8&g %5.2&g", -1, "datetime", stamp, "datetime.", stamp));
  const int32_t datetime = format_handle("datetime.");
  h.add(yolv::yoltxts("Datetime: %8.$g %5.$g", -1, datetime, stamp, datetime, stamp));
  h.add(yolv::yoltxts("Str(S): %s %*s %$s %@s %ls %-20.10s %20.-10s", -1, raw, 4, raw, 15, raw, &raw, raw, raw, raw));
  h.add(yolv::yoltxts("Str(B): %b %*b %$b %@b %lb %-20.10b %20.-10b", -1, raw, 4, raw, 15, raw, &raw, raw, raw, raw));
  h.add(yolv::yoltxts("Str(U): %u %*u %$u %@u %-20.10u %20.-10u", -1, &counted, 4, &counted, 15, &counted,
                      &counted_at, &counted, &counted));
  h.add(yolv::yoltxts("Str(V): %v %*v %$v %@v %-20.7v %20.-8v", -1, name, 4, name, 15, name, &name, name, name));
  h.add(yolv::yoltxts("Str(LU): %lu %*lu %$lu %@lu %-20.10lu %20.-10lu", -1, &label, 4, &label, 15, &label,
                      &label_at, &label, &label));
  h.add(yolv::yoltxts("String(Y): %1y %2y %3y %4y %5y %6y %7y", -1, &data_set, &data_set, &data_set, &data_set,
                      &data_set, &data_set, &data_set));
}

// Prints each string on its own line of the procedure output, then its length.
void print_all(Object* strings, void* set, const std::vector<StringHandle>& list) {
  Callable* get = nullptr;
  ClassRecord* get_context = nullptr;
  // The method is looked up once, and the loop then calls it directly for each string instead of
  // sending the selector again.
  xobfnd(strings, sel::get_string, &get, &get_context);
  const int32_t line_size = xpoutl();
  std::string line;
  for (StringHandle handle : list) {
    AttributeItem handle_item = item_of(attr::string_handle, ty::handle);
    handle_item.v.ptr = handle;
    // Item 153 names the string and receives its text, copied into the set.
    AttributeItem into = handle_item;
    into.id = attr::into_set;
    AttributeItem items[] = {item_ptr(attr::string_set, set), handle_item, into};
    // A failing get prints an empty line; the length is still reported.
    const Status s = xobcall(strings, get, get_context, 3, items);
    // The result is read from items[2], since the array holds copies and into itself is not
    // updated.
    std::string_view text = failed(s) || !items[2].p.text ? std::string_view() : items[2].text_view();
    // The line holds its carriage control and as much of the text as its size allows.
    if (text.size() > static_cast<size_t>(line_size)) text = text.substr(0, static_cast<size_t>(line_size));
    // The leading blank is the carriage control, so the line is one character longer than the text
    // it carries.
    line.assign(1, ' ');
    line.append(text);
    xpoflsh(line.data(), size32(line.size()));
    // Measured from the handle, not from the text above, so the figure may exceed what was printed
    // when the line was cut.
    say("Length is: %d", yolv::yolslen(handle));
  }
}

void stats(Object* strings, void* set) {
  AttributeItem raw[] = {item_of(attr::bytes_used, ty::i64), item_of(attr::string_count, ty::i32)};
  send(strings, sel::stats, std::span<AttributeItem>(raw));
  say("RAW STATS: num(%d) memory(%ld)", raw[1].v.i32, static_cast<long>(raw[0].v.i64));
  // The same request with the string set in front reports on that set instead. The extra item
  // moves the results up by one, to positions 1 and 2.
  AttributeItem expanded[] = {item_ptr(attr::string_set, set), item_of(attr::bytes_used, ty::i64),
                              item_of(attr::string_count, ty::i32)};
  send(strings, sel::stats, std::span<AttributeItem>(expanded));
  say("EXPANDED STATS: num(%d) memory(%ld)", expanded[2].v.i32, static_cast<long>(expanded[1].v.i64));
}
}  // namespace

Status yol_string1(const CaseCall&) {
  YolFrame f;
  Status s = f.begin(true);
  if (s < 0) return s;
  look_up_selectors();
  Handles h(f.strings);
  build(h);
  build_conversions(h);
  xppage();
  // The set must exist before print_all, which has texts copied into it, and must last until stats
  // has reported on it, so it is deleted at the very end. If it cannot be made, there is nothing
  // to delete.
  AttributeItem set = item_of(0, ty::pointer);
  s = send(f.strings, sel::string_set, set);
  if (s < 0) return s;
  print_all(f.strings, set.v.ptr, h.list);
  stats(f.strings, set.v.ptr);
  send(f.strings, sel::del_string_set, item_ptr(0, set.v.ptr));
  return 0;
}
