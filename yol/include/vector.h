// The service vector the main module exports to every other module (vector
// 320): its plain services, one pointer-sized word each, at fixed positions.
// Words 0 to 2 belong to the host; word 3 is slot 0; slot n is word n + 3.
// Other modules call the slots through the stubs of yol/include/yol_services.h; the
// main module calls its functions directly.
//
// A slot whose service is not built yet holds null and is typed `Unbuilt`;
// the work that builds the service gives the slot its function's type.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/parsing/expressions.h"
#include "host/parsing/grammar.h"
#include "host/stores/itemstore.h"
#include "host/core/loader.h"
#include "host/stores/registry.h"
#include "yol/include/conditional_lists.h"
#include "yol/include/control_blocks.h"
#include "yol/include/output_paths.h"
#include "yol/include/routing_records.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"
#include "hostcm/tagged_cursor.h"
#include "yol/include/parser_driver.h"

// Lays out a table of function pointers through which separately loaded modules call into the main
// one, so its word order is a binary contract and not a matter of style. The main module's
// instance is `zyoltbl`; another module gets the table's address from the host through
// `yol_vector`, tests it for null and then calls through a member. The slot number of a service
// turns into a byte position in `yol_slot_offset`, and the assertions below the struct compare
// that position with where the compiler really put the member. The table is constant and carries
// no state of its own: what a service works on arrives in its arguments.
constexpr int32_t kYolVector = 320;
// Written out by hand, not computed from `kYolVector`: 320 is 0x140, and adding the flag 0x80000
// gives 0x80140. A change to the vector number has to be made in both constants. `yol_vector` asks
// the host with the plain 320, without the flag.
constexpr int32_t kYolVectorId = 0x80140;  // vector 320 with the export flag
// Slots 0 to 100 make 101 words, and the 3 host words bring the total to 104. Appending a slot 101
// means raising this to 105, or the size assertion below stops the build.
constexpr int32_t kYolVectorWords = 104;
constexpr int32_t kYolVectorHostWords = 3;

using Unbuilt = void (*)();

// Declarations are enough here because the slots mention these types only through pointers. A
// caller that has to look inside one of them, or create one, needs its full definition as well.
struct ColourBytes;
struct OutputInterface;
struct StyleAttribute;
struct StyleName;
struct StyleSnapshot;

// Position is what counts across modules. Inserting, removing or reordering a member shifts the
// words after it, and a module compiled against the earlier layout would then call a different
// function with no error from the linker. Replacing `Unbuilt` by a real function type is harmless
// to the layout, since both are one pointer wide.
struct YolVector {
  // With 8-byte pointers these words fill bytes 0 to 23, so slot 0 starts at byte 24. This is why
  // a slot number and a word number always differ by three: slot 60 is word 63, not word 60.
  void* host[kYolVectorHostWords];
  Unbuilt slot0;  // empty
  Status (*zyold)();
  // The first argument is the address of the caller's path pointer, so the service can replace
  // that pointer. `yolforp` and `yolparp` take the node pointer itself and cannot change the
  // caller's variable.
  Status (*yoladdp)(OutputPathNode**, Pool*, int32_t, const char*, int32_t, int64_t, const char*, int32_t, int64_t,
                    uint32_t);
  // Several results come back through pointers, text and length in separate variables. The texts
  // are returned as `const char*`, so the caller gets addresses to read from and not copies in a
  // buffer it supplied.
  Status (*yolext)(int32_t, const char*, int32_t, int64_t*, const char**, int32_t*, const char**, int32_t*);
  void (*yoldelp)(OutputPathNode**, Object*);
  Status (*yolforp)(OutputPathNode*, Pool*, int32_t, char, int32_t, Object*, char**, int32_t*);
  OutputPathNode* (*yolparp)(OutputPathNode*);
  int32_t (*yolslen)(StringHandle);
  // Variadic slots have to be called through a pointer type that ends in `...`, as here; casting
  // to a fixed parameter list is undefined behaviour. The compiler cannot check the extra
  // arguments against the text, and small types are promoted: an `int16_t` arrives as `int`, a
  // `float` as `double`.
  StringHandle (*yolstxs)(Object*, const char*, int32_t, ...);
  SessionControlBlock* (*yoltini)(TaskContext*);
  // Not next to its variadic partner: `yolstxs` is slot 8, `yoltini` slot 9 and this slot 10, at
  // byte (10 + 3) * 8 = 104 with 8-byte pointers. Pairs further down, such as `yolmsg` and
  // `yolmsgs`, are adjacent, so a partner's slot cannot be worked out by adding one.
  StringHandle (*yolstxt)(Object*, const char*, int32_t);  // slot 10
  Status (*yolsetp)(Object*, AttributeItem*, int32_t);
  Status (*yolsplf)(TaskContext*, const char*, int32_t, char*, int16_t*, int64_t*, int32_t*, int32_t*);
  // The list is passed by address here and in `yoldelf`, so the caller's `ConditionalList`
  // variable may be changed by the call. `yolgetf` and `yolresf` receive it by value and leave
  // that variable as it was.
  Status (*yolsetf)(ConditionalList*, Pool*, ExprNode*, ExprNode*, StringHandle, Object*);
  int32_t (*yolgetf)(ConditionalList, const void*, ExprResult*, StringHandle*, Object**);
  void (*yoldelf)(ConditionalList*, Pool*);
  // Slots 16 to 19 work without an object argument. `yolsmsg` and `yolsmgs` (slots 61 and 62) take
  // the same numbers after a leading `Object*`, as `yolstxt` does for plain text, so the two
  // families cannot be exchanged without changing the call.
  StringHandle (*yolmsg)(int32_t, int32_t);
  StringHandle (*yolmsgs)(int32_t, int32_t, ...);
  StringHandle (*yoltxt)(const char*, int32_t);
  StringHandle (*yoltxts)(const char*, int32_t, ...);
  StringHandle (*yoltxt_alias)(const char*, int32_t);  // slot 20: as slot 18
  StringHandle (*yoltxts_alias)(const char*, int32_t, ...);  // slot 21: as slot 19
  Object* (*yolgstl)(Object*, Object*, StringHandle, const char*, int32_t);
  Status (*yolsmem)(int32_t, StringSet*, void**, int32_t*, int32_t);
  Object* (*yolgsm)();
  int32_t (*yolresf)(ConditionalList, ExprResolver, void*, int32_t*, int32_t);
  // The services from here to `yolrspb` come in pairs that share a `StringTable*`: one side takes
  // an `IsHandle`, the other a `TaggedCursor*` and an address for the result. A change to the
  // stream form handled by one side has to be matched in its partner.
  Status (*yolstsc)(IsHandle, Object*, Object**, StringTable*);
  Status (*yolrssc)(TaggedCursor*, StringHandle*, AttributeItem*, StringTable*, Object*);
  Status (*yolstob)(IsHandle, Object*, StringTable*);
  Status (*yolrsob)(TaggedCursor*, Pool*, Object**, StringTable*, Object*, Object*);
  Status (*yolstpb)(IsHandle, const AttributeItem*, StringTable*);  // slot 30
  Status (*yolrspb)(TaggedCursor*, AttributeItem*, Pool*, StringTable*, Object*, Object*, AttributeItem*);
  Status (*yoluniq)(Object*, Pool*, NameNode**, StringHandle*, int32_t, int32_t, int32_t);
  // Takes the list by value, while `yolsgrf` takes its address because it has a list to hand back.
  // The pool is the second argument in both, but the stream argument changes type.
  Status (*yolsgpf)(ConditionalList, Pool*, IsHandle, StringTable*);
  Status (*yolsgrf)(ConditionalList*, Pool*, TaggedCursor*, StringTable*);
  void (*yoltrce)(const ClassLayout*, const Task*, int32_t, const char*, ...);
  TaskControlBlock* (*yolilcb)(TaskContext*, int32_t);
  // Maps a string handle to a 16-bit number through the table, and `yolrstr` maps such a number
  // back to a handle. The number has meaning only together with the table it came from, so both
  // directions must use matching tables.
  Status (*yolsstr)(StringTable*, StringHandle, int16_t*, int32_t);
  Status (*yolrstr)(StringTable*, StringHandle*, int16_t);
  Status (*yolsfmt)(Object*, const char*, int32_t, const char**, int32_t*, ...);
  Status (*yolgstr)(Object*, StringHandle, const char**, int32_t*);  // slot 40
  // Fourteen arguments, several of them plain integers or untyped pointers, so two swapped ones
  // can still compile. Check the order against this type when changing a call.
  void (*yolprse)(Object*, Tokenizer*, parse_grammar*, SemanticFunction, TokenFunction, void*, Object*, int32_t,
                  const int16_t*, int32_t, const char*, uint32_t, ParseControl*, int32_t);
  StringHandle (*yolznam)(const char*, int32_t);
  StringHandle (*yolznms)(const char*, int32_t, ...);
  Status (*yolsm)(Object*, int32_t, int32_t, AttributeItem*, OutputPathNode*);
  Status (*yolsayf)(ConditionalList, Object*, Object*, int32_t);
  // Holds a place in the numbering. Dropping it would move `yolvhtml` from byte (47 + 3) * 8 = 400
  // to 392 and shift the slots behind it as well.
  Unbuilt slot46;  // empty
  const char* (*yolvhtml)(const char*, int32_t);
  // Has no length parameter, unlike `yolvhtml` before it and the similar slots 63 to 65, so the
  // caller cannot limit how much of the text is examined.
  const char* (*yolvterm)(const char*);
  SessionControlBlock* (*yolggcb)(TaskContext*);
  // The text is not `const`, so the service may rewrite the caller's buffer; a string literal must
  // not be passed.
  char* (*yolnorm)(char*, int32_t, int32_t);  // slot 50
  Status (*yolsrc)(TaskContext*, Object*, const char*, int32_t, int32_t, char*, char*, int32_t);
  Status (*yolkill)(Object*, Status);
  int32_t (*yoleqp)(const OutputPathNode*, const OutputPathNode*, int32_t, const ProcedureName*, int32_t);
  Status (*yolpref)(Pool*, const AttributeItem*, int32_t, RegKey, uint32_t, SessionControlBlock*, PreferenceList*,
                    int32_t*);
  Status (*yolswi)(ExprNode*, StringTable*, int32_t);
  Status (*yolsraw)(Object*, StringHandle, const char**, int32_t*);
  // The source list goes in by value and the copy comes back through the last argument, so source
  // and result are separate variables of the caller.
  Status (*yolcpyf)(Pool*, ConditionalList, ConditionalList*);
  Status (*yoldels)(const char*, int32_t);
  Status (*yolrens)(const char*, int32_t, const char*, int32_t);
  Status (*fmt_dbl)(double, int32_t, int32_t, int32_t, const char*, int32_t, char*, int32_t*);  // slot 60
  StringHandle (*yolsmsg)(Object*, int32_t, int32_t);
  StringHandle (*yolsmgs)(Object*, int32_t, int32_t, ...);
  // This slot and the next two have one and the same signature, as does `yolvhtml`. Swapping two
  // of them in the table's initialiser would compile and pass the assertions, which look at member
  // positions and not at the functions stored there.
  const char* (*yolvrtf)(const char*, int32_t);
  const char* (*yolvpdf)(const char*, int32_t);
  const char* (*yolvxls)(const char*, int32_t);
  int32_t (*yolpart)(Object*, StyleAttribute*, char*, int32_t);
  Status (*yolgrph)(SessionControlBlock*, int32_t, uint32_t);
  // Both object arguments are `void*`, so the compiler accepts pointers of unrelated types here
  // and in `yolgixf`.
  Status (*yolgixs)(void*, int32_t, void*);
  // The value pointer is `int64_t*` here but `const int32_t*` in `yolsbl`, so one variable cannot
  // serve both calls: a value obtained here has to be converted to 32 bits before it is handed to
  // the other slot.
  Status (*yolqbl)(TaskContext*, RegKey, const char*, int32_t, int64_t*);
  Status (*yolsbl)(TaskContext*, RegKey, const char*, int32_t, const int32_t*);  // slot 70
  Status (*yolqnm)(TaskContext*, RegKey, const char*, int32_t, const int32_t*, int32_t, char*, int32_t*, int32_t*);
  Status (*yolsnm)(TaskContext*, RegKey, const char*, int32_t, const int32_t*, int32_t, const char*, int32_t,
                   int32_t*);
  Status (*yoltyl)(TaskContext*, StyleName**, int32_t*);
  Status (*yolcrtf)(TaskContext*, int64_t, int32_t, int32_t, char*, int32_t*);
  int32_t (*yoleb64)(double, char*, int32_t, int32_t*);
  Status (*yolgixf)(void*, void*);
  int32_t (*yolwcrd)(const char*, int32_t, const char*, int32_t);
  int32_t (*styalias)(int32_t);
  // Takes the tree as `const` and its counterpart `yolrw` takes the address of a tree pointer,
  // plus a pool in both. The trailing `int32_t` appears on both sides too.
  Status (*yolsw)(const ExprNode*, Pool*, IsHandle, StringTable*, int32_t);
  Status (*yolrw)(ExprNode**, Pool*, TaggedCursor*, StringTable*, int32_t);  // slot 80
  Status (*yoldfmt)(Pool*, Object*);
  StringHandle (*yoliqnm)(Object*, int32_t, int32_t, int32_t, int64_t);
  Object* (*yolgtag)(Object*, Object*, Object*, const char*, int32_t);  // slot 83
  // Our own slots after the system's: a style element kept aside and put back.
  Status (*yolssnp)(Object*, Pool*, StyleSnapshot**);  // slot 84
  // Receives the snapshot that `yolssnp` returned through its last argument and no element, so the
  // caller has to keep that pointer. It returns nothing, which leaves the caller no failure to
  // test.
  void (*yolsrsp)(StyleSnapshot*, int32_t);
  // The colour table by name (red, green, blue after a first word left alone)
  // and the keywords of the diagnostic option, for the template compiler.
  int32_t (*getcolor)(const char*, int32_t, ColourBytes*);  // slot 86
  int32_t (*zbugi)(const char*);
  // The session's document manager, made on first use (the document store's).
  Status (*docgdm)(Object**);  // slot 88
  // The names of a compiled expression resolved against a variable dictionary
  // (the template compiler's COMPUTE, TRANSLATE and CELLSTYLE).
  Status (*resolve_tree)(Object*, ExprNode*, Object*, Object*, const char*, int32_t);  // slot 89
  // The document store's path objects, the use counts of its pooled items and
  // the header of a stored object (the document module's).
  Status (*docaddp)(Pool*, const char*, int32_t, int32_t, uint32_t, OutputPathNode**, OutputPathNode**);  // slot 90
  // Both path pointers are passed by address and may be changed. In `docfrep` the first is passed
  // by value, so the caller's own copy of it still holds the old address after the call.
  Status (*docremp)(OutputPathNode**, OutputPathNode**);
  Status (*docparp)(Pool*, const char*, int32_t, uint32_t, OutputPathNode**, OutputPathNode**);
  Status (*docforp)(Pool*, const OutputPathNode*, char, const char*, int32_t, char**, int32_t*);
  void (*docfrep)(OutputPathNode*, OutputPathNode**);
  Status (*docdupp)(Pool*, OutputPathNode*, OutputPathNode**, OutputPathNode**);  // slot 95
  Status (*docincr)(IsHandle, const char*, int32_t, int32_t);
  Status (*docdecr)(IsHandle, const char*, int32_t, int32_t);
  // Has the parameters of `yolstob` (slot 28) plus a second `IsHandle` at the end, so the two
  // slots are not interchangeable.
  Status (*docstob)(IsHandle, Object*, StringTable*, IsHandle);  // slot 98
  // What the output manager does for its outputs, for the document manager
  // that stands in for it at replay: counted selections counted down along
  // an output's path, and the statistical-graph derivation of an output that
  // ended with it pending.
  void (*yolcsel)(Object*, const OutputPathNode*, const ProcedureName*);  // slot 99
  // The last word: slot 100 lies at byte (100 + 3) * 8 = 824 with 8-byte pointers and ends at 832,
  // which is 104 * 8. New slots go after it, so that the existing positions stay put.
  Status (*yolgrdr)(Object*, SessionControlBlock*, Object*, const OutputInterface*, int32_t, AttributeItem*);
};

// The word that holds slot n.
constexpr size_t yol_slot_offset(int32_t slot) {
  // The result is in bytes, to match `offsetof`. Widening the slot before the addition keeps the
  // arithmetic in `size_t`. There is no range check: a slot number beyond 100 yields an offset
  // past the end of the table.
  return (static_cast<size_t>(slot) + kYolVectorHostWords) * sizeof(void*);
}

// Catches a slot added or removed at the very end, which the offset assertions cannot notice
// because no earlier member moves.
static_assert(sizeof(YolVector) == kYolVectorWords * sizeof(void*));
// One assertion per slot ties the member's name to its number. After an accidental insertion the
// members behind it fail together, and the lowest failing slot number shows where the shift began.
// A new slot needs its own line here, or only the total size protects it.
static_assert(offsetof(YolVector, slot0) == yol_slot_offset(0));
static_assert(offsetof(YolVector, zyold) == yol_slot_offset(1));
static_assert(offsetof(YolVector, yoladdp) == yol_slot_offset(2));
static_assert(offsetof(YolVector, yolext) == yol_slot_offset(3));
static_assert(offsetof(YolVector, yoldelp) == yol_slot_offset(4));
static_assert(offsetof(YolVector, yolforp) == yol_slot_offset(5));
static_assert(offsetof(YolVector, yolparp) == yol_slot_offset(6));
static_assert(offsetof(YolVector, yolslen) == yol_slot_offset(7));
static_assert(offsetof(YolVector, yolstxs) == yol_slot_offset(8));
static_assert(offsetof(YolVector, yoltini) == yol_slot_offset(9));
static_assert(offsetof(YolVector, yolstxt) == yol_slot_offset(10));
static_assert(offsetof(YolVector, yolsetp) == yol_slot_offset(11));
static_assert(offsetof(YolVector, yolsplf) == yol_slot_offset(12));
static_assert(offsetof(YolVector, yolsetf) == yol_slot_offset(13));
static_assert(offsetof(YolVector, yolgetf) == yol_slot_offset(14));
static_assert(offsetof(YolVector, yoldelf) == yol_slot_offset(15));
static_assert(offsetof(YolVector, yolmsg) == yol_slot_offset(16));
static_assert(offsetof(YolVector, yolmsgs) == yol_slot_offset(17));
static_assert(offsetof(YolVector, yoltxt) == yol_slot_offset(18));
static_assert(offsetof(YolVector, yoltxts) == yol_slot_offset(19));
static_assert(offsetof(YolVector, yoltxt_alias) == yol_slot_offset(20));
static_assert(offsetof(YolVector, yoltxts_alias) == yol_slot_offset(21));
static_assert(offsetof(YolVector, yolgstl) == yol_slot_offset(22));
static_assert(offsetof(YolVector, yolsmem) == yol_slot_offset(23));
static_assert(offsetof(YolVector, yolgsm) == yol_slot_offset(24));
static_assert(offsetof(YolVector, yolresf) == yol_slot_offset(25));
static_assert(offsetof(YolVector, yolstsc) == yol_slot_offset(26));
static_assert(offsetof(YolVector, yolrssc) == yol_slot_offset(27));
static_assert(offsetof(YolVector, yolstob) == yol_slot_offset(28));
static_assert(offsetof(YolVector, yolrsob) == yol_slot_offset(29));
static_assert(offsetof(YolVector, yolstpb) == yol_slot_offset(30));
static_assert(offsetof(YolVector, yolrspb) == yol_slot_offset(31));
static_assert(offsetof(YolVector, yoluniq) == yol_slot_offset(32));
static_assert(offsetof(YolVector, yolsgpf) == yol_slot_offset(33));
static_assert(offsetof(YolVector, yolsgrf) == yol_slot_offset(34));
static_assert(offsetof(YolVector, yoltrce) == yol_slot_offset(35));
static_assert(offsetof(YolVector, yolilcb) == yol_slot_offset(36));
static_assert(offsetof(YolVector, yolsstr) == yol_slot_offset(37));
static_assert(offsetof(YolVector, yolrstr) == yol_slot_offset(38));
static_assert(offsetof(YolVector, yolsfmt) == yol_slot_offset(39));
static_assert(offsetof(YolVector, yolgstr) == yol_slot_offset(40));
// The order of these lines has no effect, as each assertion stands on its own; slots 98 to 100 are
// simply checked ahead of slot 41.
static_assert(offsetof(YolVector, docstob) == yol_slot_offset(98));
static_assert(offsetof(YolVector, yolcsel) == yol_slot_offset(99));
static_assert(offsetof(YolVector, yolgrdr) == yol_slot_offset(100));
static_assert(offsetof(YolVector, yolprse) == yol_slot_offset(41));
static_assert(offsetof(YolVector, yolznam) == yol_slot_offset(42));
static_assert(offsetof(YolVector, yolznms) == yol_slot_offset(43));
static_assert(offsetof(YolVector, yolsm) == yol_slot_offset(44));
static_assert(offsetof(YolVector, yolsayf) == yol_slot_offset(45));
static_assert(offsetof(YolVector, slot46) == yol_slot_offset(46));
static_assert(offsetof(YolVector, yolvhtml) == yol_slot_offset(47));
static_assert(offsetof(YolVector, yolvterm) == yol_slot_offset(48));
static_assert(offsetof(YolVector, yolggcb) == yol_slot_offset(49));
static_assert(offsetof(YolVector, yolnorm) == yol_slot_offset(50));
static_assert(offsetof(YolVector, yolsrc) == yol_slot_offset(51));
static_assert(offsetof(YolVector, yolkill) == yol_slot_offset(52));
static_assert(offsetof(YolVector, yoleqp) == yol_slot_offset(53));
static_assert(offsetof(YolVector, yolpref) == yol_slot_offset(54));
static_assert(offsetof(YolVector, yolswi) == yol_slot_offset(55));
static_assert(offsetof(YolVector, yolsraw) == yol_slot_offset(56));
static_assert(offsetof(YolVector, yolcpyf) == yol_slot_offset(57));
static_assert(offsetof(YolVector, yoldels) == yol_slot_offset(58));
static_assert(offsetof(YolVector, yolrens) == yol_slot_offset(59));
static_assert(offsetof(YolVector, fmt_dbl) == yol_slot_offset(60));
static_assert(offsetof(YolVector, yolsmsg) == yol_slot_offset(61));
static_assert(offsetof(YolVector, yolsmgs) == yol_slot_offset(62));
static_assert(offsetof(YolVector, yolvrtf) == yol_slot_offset(63));
static_assert(offsetof(YolVector, yolvpdf) == yol_slot_offset(64));
static_assert(offsetof(YolVector, yolvxls) == yol_slot_offset(65));
static_assert(offsetof(YolVector, yolpart) == yol_slot_offset(66));
static_assert(offsetof(YolVector, yolgrph) == yol_slot_offset(67));
static_assert(offsetof(YolVector, yolgixs) == yol_slot_offset(68));
static_assert(offsetof(YolVector, yolqbl) == yol_slot_offset(69));
static_assert(offsetof(YolVector, yolsbl) == yol_slot_offset(70));
static_assert(offsetof(YolVector, yolqnm) == yol_slot_offset(71));
static_assert(offsetof(YolVector, yolsnm) == yol_slot_offset(72));
static_assert(offsetof(YolVector, yoltyl) == yol_slot_offset(73));
static_assert(offsetof(YolVector, yolcrtf) == yol_slot_offset(74));
static_assert(offsetof(YolVector, yoleb64) == yol_slot_offset(75));
static_assert(offsetof(YolVector, yolgixf) == yol_slot_offset(76));
static_assert(offsetof(YolVector, yolwcrd) == yol_slot_offset(77));
static_assert(offsetof(YolVector, styalias) == yol_slot_offset(78));
static_assert(offsetof(YolVector, yolsw) == yol_slot_offset(79));
static_assert(offsetof(YolVector, yolrw) == yol_slot_offset(80));
static_assert(offsetof(YolVector, yoldfmt) == yol_slot_offset(81));
static_assert(offsetof(YolVector, yoliqnm) == yol_slot_offset(82));
static_assert(offsetof(YolVector, yolgtag) == yol_slot_offset(83));
static_assert(offsetof(YolVector, yolssnp) == yol_slot_offset(84));
static_assert(offsetof(YolVector, yolsrsp) == yol_slot_offset(85));
static_assert(offsetof(YolVector, getcolor) == yol_slot_offset(86));
static_assert(offsetof(YolVector, zbugi) == yol_slot_offset(87));
static_assert(offsetof(YolVector, docgdm) == yol_slot_offset(88));
static_assert(offsetof(YolVector, resolve_tree) == yol_slot_offset(89));
static_assert(offsetof(YolVector, docaddp) == yol_slot_offset(90));
static_assert(offsetof(YolVector, docremp) == yol_slot_offset(91));
static_assert(offsetof(YolVector, docparp) == yol_slot_offset(92));
static_assert(offsetof(YolVector, docforp) == yol_slot_offset(93));
static_assert(offsetof(YolVector, docfrep) == yol_slot_offset(94));
static_assert(offsetof(YolVector, docdupp) == yol_slot_offset(95));
static_assert(offsetof(YolVector, docincr) == yol_slot_offset(96));
static_assert(offsetof(YolVector, docdecr) == yol_slot_offset(97));
static_assert(offsetof(YolVector, docstob) == yol_slot_offset(98));

// `extern` is needed because a `const` object at namespace scope otherwise has internal linkage in
// C++. Code outside the module that defines the table should go through `yol_vector`, whose cast
// is unchecked: it relies on both modules having been compiled with the same `YolVector`.
extern const YolVector zyoltbl;

// The exported vector as another module sees it, or null before quvyol loaded.
inline const YolVector* yol_vector() { return static_cast<const YolVector*>(host_vector(kYolVector)); }

