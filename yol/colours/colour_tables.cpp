// The colour library's name tables, made at compile time from their rows so
// that every name, code and order is checked by the compiler.
#include <string_view>

#include "yol/colours/colour_tables.h"

namespace colour_tables {
namespace {

// A row as written by hand; make_spcols turns it into the fixed-width BasicColour that the search
// reads.
struct BasicSource {
  const char* name;
  uint8_t r, g, b;
};

// The basic names, sorted by name (blank-padded).
constexpr BasicSource kBasic[] = {
    {"A", 128, 128, 128},     {"AQUA", 0, 255, 255},    {"B", 0, 0, 255},          {"BLACK", 0, 0, 0},
    {"BLUE", 0, 0, 255},      {"BR", 160, 80, 0},       {"BROWN", 160, 80, 0},     {"CHARCOA", 79, 79, 79},
    {"CREAM", 232, 216, 152}, {"CYAN", 0, 255, 255},    {"DAGRAY", 64, 64, 64},    {"G", 0, 255, 0},
    {"GOLD", 255, 170, 0},    {"GR", 128, 128, 128},    {"GRAY", 128, 128, 128},   {"GREEN", 0, 255, 0},
    {"GREY", 128, 128, 128},  {"LILAC", 224, 96, 144},  {"LIME", 192, 255, 129},   {"LTGRAY", 192, 192, 192},
    {"MAGENTA", 255, 0, 255}, {"MAROON", 112, 0, 0},    {"O", 255, 128, 0},        {"OLIVE", 42, 131, 7},
    {"ORANGE", 255, 128, 0},  {"P", 112, 48, 112},      {"PINK", 255, 0, 128},     {"PURPLE", 112, 48, 112},
    {"R", 255, 0, 0},         {"RBK", 25, 25, 25},      {"RED", 255, 0, 0},        {"ROSE", 255, 96, 96},
    {"SALMON", 255, 0, 85},   {"STEEL", 56, 131, 168},  {"TAN", 224, 168, 96},     {"VIOLET", 176, 144, 208},
    {"W", 255, 255, 255},     {"WH", 255, 255, 255},    {"WHITE", 255, 255, 255},  {"Y", 255, 255, 0},
    {"YELLOW", 255, 255, 0},
};
// The loops below run to kBasicCount, so the header's count must change together with the rows.
static_assert(std::size(kBasic) == kBasicCount);

// The fallback colour is given by name and becomes an index at compile time, so adding a basic
// colour cannot shift it to a wrong row.
struct DmSource {
  const char* name;
  int32_t device;
  const char* basic;
};

// The display-manager names, sorted by name (blank-padded).
constexpr DmSource kDm[] = {
    {"DMBLACK", 9, "BLACK"},   {"DMBLUE", 1, "BLUE"},   {"DMBROWN", 12, "BROWN"},   {"DMCYAN", 5, "CYAN"},
    {"DMGRAY", 11, "GRAY"},    {"DMGREEN", 4, "GREEN"}, {"DMMAGENT", 10, "MAGENTA"}, {"DMORANGE", 8, "ORANGE"},
    {"DMPINK", 3, "PINK"},     {"DMRED", 2, "RED"},     {"DMWHITE", 7, "WHITE"},    {"DMYELLOW", 6, "YELLOW"},
    {"SYSBACK", 13, "WHITE"},  {"SYSFORE", 15, "BLACK"}, {"SYSSECB", 14, "GRAY"},
};
static_assert(std::size(kDm) == kDmCount);

// The components are int16_t because -1 must be distinct from each byte value 0 to 255. A row with
// only a key takes the defaults.
struct ColcodeSource {
  const char* key;
  int16_t r = -1, g = -1, b = -1;  // -1: the colour is not known
};

// The VORPELD rows in code order. Only these rows' colours are known.
constexpr ColcodeSource kColcode[] = {
    {"BL", 0, 0, 0}, {"BLR"}, {"BLG"}, {"BLB"}, {"BLP"}, {"WH", 255, 255, 255}, {"YGR"}, {"GRPK"},
    {"GROL"}, {"GROLG"}, {"GRBR"}, {"GRLG"}, {"GRR"}, {"GRRBR"}, {"GRRO", 140, 103, 84}, {"GRRP"},
    {"GRY"}, {"GRYPK"}, {"GRYBR"}, {"GRG"}, {"GRGY"}, {"GRB"}, {"GRP"}, {"GRPPK"}, {"GRPR"}, {"GRPB"},
    {"GRV"}, {"PKWH"}, {"PKGR"}, {"OLBL"}, {"OLGR"}, {"BRBL"}, {"BRGR"}, {"BRPK"}, {"BRO"}, {"RGR"},
    {"YWH"}, {"GBL"}, {"GWH"}, {"GGR"}, {"BBL"}, {"BWH"}, {"BGR"}, {"PBL"}, {"PWH"}, {"PGR"}, {"VPAG"},
    {"VPAB", 174, 173, 217}, {"VPAP"}, {"VPAPB"}, {"VPAV"}, {"VLIYG"}, {"VLIG"}, {"VLIGB"}, {"VLIB"},
    {"VLIBG"}, {"VLIP"}, {"VLIPB"}, {"VLIV"}, {"VDAYG"}, {"VDAR"}, {"VDARP"}, {"VDAG"}, {"VDAGB"},
    {"VDABG"}, {"VDAP"}, {"VDAPR"}, {"VDEYG"}, {"VDER"}, {"VDERP"}, {"VDEP"}, {"VDEPR"}, {"PAPK"},
    {"PALG"}, {"PARP"}, {"PAOY"}, {"PAY"}, {"PAYPK"}, {"PAG"}, {"PAGY"}, {"PAB"}, {"PAP"}, {"PAPPK"},
    {"PAPB"}, {"PAV"}, {"BIYG"}, {"BILG"}, {"BIO"}, {"BIOY"}, {"BIY"}, {"BIG"}, {"BIGY"}, {"BIGB"},
    {"BIB"}, {"BIBG"}, {"BIP"}, {"BIPPK"}, {"BIPB"}, {"BIV"}, {"LIYG"}, {"LIGR", 191, 191, 191},
    {"LIGROL"}, {"LIGRBR"}, {"LIGRR"}, {"LIGRRBR"}, {"LIGRYBR"}, {"LIGRPR"}, {"LIPK"}, {"LIOL"},
    {"LIOLGR"}, {"LIOLBR"}, {"LIBR"}, {"LIBRGR"}, {"LILG"}, {"LIRBR"}, {"LIRP"}, {"LIO"}, {"LIOY"},
    {"LIY"}, {"LIYPK"}, {"LIYBR"}, {"LIG"}, {"LIGGR"}, {"LIGY"}, {"LIGB"}, {"LIB"}, {"LIBGR"},
    {"LIBG"}, {"LIP"}, {"LIPGR"}, {"LIPPK"}, {"LIPB"}, {"LIV"}, {"MOYG"}, {"MOPK"}, {"MOOL"},
    {"MOOLBR"}, {"MOOLG"}, {"MOBR"}, {"MOLG"}, {"MOR", 115, 46, 58}, {"MORBR"}, {"MORO"}, {"MORP"},
    {"MOO"}, {"MOOY"}, {"MOY"}, {"MOYPK"}, {"MOYBR"}, {"MOG"}, {"MOGY"}, {"MOGB"}, {"MOB"}, {"MOBG"},
    {"MOP"}, {"MOPPK"}, {"MOPR"}, {"MOPB"}, {"MOV"}, {"MEGR", 140, 140, 140}, {"STYG"}, {"STPK"},
    {"STOLG"}, {"STBR"}, {"STLG"}, {"STR"}, {"STRBR"}, {"STRO"}, {"STRP"}, {"STO"}, {"STOY"}, {"STY"},
    {"STYPK"}, {"STYBR"}, {"STG"}, {"STGY"}, {"STGB"}, {"STB"}, {"STBG"}, {"STP"}, {"STPPK"}, {"STPR"},
    {"STPB"}, {"STV"}, {"DAYG"}, {"DAGR"}, {"DAGROL"}, {"DAGROLG"}, {"DAGRBR"}, {"DAGRR"}, {"DAGRRBR"},
    {"DAGRY"}, {"DAGRYBR"}, {"DAGRG"}, {"DAGRB"}, {"DAGRP"}, {"DAPK"}, {"DAOL"}, {"DAOLBR"}, {"DAOLG"},
    {"DABR"}, {"DAR"}, {"DARGR"}, {"DARBR"}, {"DARO"}, {"DARP"}, {"DAOY"}, {"DAY"}, {"DAYPK"},
    {"DAYBR"}, {"DAG"}, {"DAGGR"}, {"DAGY"}, {"DAGB"}, {"DAB", 27, 27, 38}, {"DABGR"}, {"DABG"},
    {"DAP"}, {"DAPGR"}, {"DAPPK"}, {"DAPR"}, {"DAPB"}, {"DAV"}, {"DEYG"}, {"DEPK"}, {"DEOLG"},
    {"DEBR"}, {"DELG"}, {"DER"}, {"DERBR"}, {"DERO"}, {"DERP"}, {"DEO"}, {"DEOY"}, {"DEY"}, {"DEYPK"},
    {"DEYBR"}, {"DEG"}, {"DEGY"}, {"DEGB"}, {"DEB"}, {"DEBG"}, {"DEP"}, {"DEPPK"}, {"DEPR"}, {"DEPB"},
    {"DEV"}, {"VIYG"}, {"VIPK"}, {"VILG"}, {"VIR", 51, 7, 15}, {"VIRO"}, {"VIRP"}, {"VIO"}, {"VIOY"},
    {"VIY"}, {"VIYPK"}, {"VIG", 17, 128, 68}, {"VIGY"}, {"VIGB"}, {"VIB", 9, 7, 102}, {"VIBG"},
    {"VIP"}, {"VIPR"}, {"VIPB"}, {"VIV"},
};
// A row added or removed needs a new kColcodeCount; the data and known arrays both take their
// length from it.
static_assert(std::size(kColcode) == kColcodeCount);

// A name blank-padded to a field of N bytes; longer names break the build.
template <size_t N>
constexpr void pad(char (&field)[N], std::string_view name) {
  // Reaching a throw during constant evaluation is a compile error, which is how the checks in
  // these functions stop the build. A name of exactly N characters still fits, because the field
  // has no terminator: CHARCOA fills all seven.
  if (name.size() > N) throw "name longer than its field";
  for (size_t i = 0; i < N; ++i) field[i] = i < name.size() ? name[i] : ' ';
}

template <size_t N>
constexpr int compare_fields(const char (&a)[N], const char (&b)[N]) {
  // Compares as unsigned bytes, so the order does not depend on whether the platform's char is
  // signed. The padding blank sorts before letters, so B comes before BLACK.
  for (size_t i = 0; i < N; ++i)
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
  return 0;
}

// Finds the row by its unpadded name: BLACK gives 3. The index holds for spcols too, because
// make_spcols keeps the row order.
constexpr int32_t basic_index(std::string_view name) {
  for (int32_t i = 0; i < kBasicCount; ++i)
    if (name == kBasic[i].name) return i;
  throw "no such basic colour";
}

constexpr std::array<BasicColour, kBasicCount> make_spcols() {
  std::array<BasicColour, kBasicCount> t{};
  for (int32_t i = 0; i < kBasicCount; ++i) {
    pad(t[i].name, kBasic[i].name);
    t[i].zero = 0;
    t[i].rgb[0] = kBasic[i].r;
    t[i].rgb[1] = kBasic[i].g;
    t[i].rgb[2] = kBasic[i].b;
    // The binary search in zlkupc2 needs ascending names. Testing for >= refuses duplicates as
    // well, of which the search could find only one. The comparison is made on the padded fields,
    // so row i must be padded before this line.
    if (i > 0 && compare_fields(t[i - 1].name, t[i].name) >= 0) throw "basic names out of order";
  }
  return t;
}

constexpr std::array<DmColour, kDmCount> make_dmclrs() {
  std::array<DmColour, kDmCount> t{};
  for (int32_t i = 0; i < kDmCount; ++i) {
    pad(t[i].name, kDm[i].name);
    t[i].zero = 0;
    t[i].device = kDm[i].device;
    // DM_id2clr hands this index straight to BASIC_id2clr, which does not check it; a misspelt
    // basic name therefore has to fail here.
    t[i].basic = basic_index(kDm[i].basic);
    // The same rule as for the basic names, over eight characters: strictly ascending, with no
    // duplicates.
    if (i > 0 && compare_fields(t[i - 1].name, t[i].name) >= 0) throw "display-manager names out of order";
  }
  return t;
}

// The length of the first word of a table that begins the text, or 0; its
// 1-based index goes to *code.
template <size_t Count, size_t Width>
constexpr size_t match_word(std::string_view text, const char (&table)[Count][Width], int32_t* code) {
  // Table order decides between words that begin alike, as in ggclkup: GR stands before G, so GRB
  // reads as GR and B, not as G, R and B. Unlike ggclkup, this passes no blanks and reports a miss
  // as 0.
  for (size_t j = 0; j < Count; ++j) {
    // The table words are zero-padded, so the view ends at the first zero and leaves the padding
    // out of the comparison.
    std::string_view word(table[j]);
    // substr shortens itself at the end of the text, so a word longer than what is left simply
    // fails to match.
    if (text.substr(0, word.size()) == word) {
      *code = static_cast<int32_t>(j + 1);
      return word.size();
    }
  }
  *code = 0;
  return 0;
}

// The code bytes of a key, read as the recogniser reads a name.
constexpr ColcodeRow code_of(std::string_view key) {
  // Words that are not there keep code 0. GRRO has no prefix and the hues 4, 9 and 10, so its
  // bytes are 0x04 and 0x9A; LIGR has prefix 7 and hue 4, so its bytes are 0x74 and 0.
  int32_t p = 0, h[3] = {0, 0, 0};
  size_t at = match_word(key, prefix, &p);
  // The test of at against the size ends short keys early and keeps substr within the key.
  for (int32_t n = 0; n < 3 && at < key.size(); ++n) {
    size_t used = match_word(key.substr(at), hue, &h[n]);
    if (used == 0) break;
    at += used;
  }
  // Text left over means an unknown word or a fourth hue; is_VORPELD_clr could never produce the
  // code of such a key.
  if (at != key.size()) throw "not a VORPELD key";
  // The largest codes, 13 × 16 + 15 = 223 and 15 × 16 + 15 = 255, both fit a byte. The colour
  // stays zero until make_colcode fills it.
  return ColcodeRow{{static_cast<uint8_t>(p * 16 + h[0]), static_cast<uint8_t>(h[1] * 16 + h[2])}, {0, 0, 0}};
}

constexpr std::array<ColcodeRow, kColcodeCount> make_colcode() {
  std::array<ColcodeRow, kColcodeCount> t{};
  for (int32_t i = 0; i < kColcodeCount; ++i) {
    const ColcodeSource& s = kColcode[i];
    t[i] = code_of(s.key);
    // Red alone tells whether a row has a colour, so a row must give all three components or none.
    // Rows without one keep zero bytes here and are told apart from real black, BL, only by
    // make_known.
    if (s.r >= 0) {
      t[i].rgb[0] = static_cast<uint8_t>(s.r);
      t[i].rgb[1] = static_cast<uint8_t>(s.g);
      t[i].rgb[2] = static_cast<uint8_t>(s.b);
    }
    // The order is that of the two code bytes, not of the letters: WH (0x02) comes before YGR
    // (0x03), and rows without a prefix come before those with one. is_VORPELD_clr searches by
    // these bytes, and equal codes are refused because two rows could not both be found.
    if (i > 0 && (t[i - 1].code[0] > t[i].code[0] ||
                  (t[i - 1].code[0] == t[i].code[0] && t[i - 1].code[1] >= t[i].code[1])))
      throw "VORPELD keys out of order";
  }
  return t;
}

// Uses the same test on red as make_colcode and the same row order, so one index serves both
// arrays. is_VORPELD_clr refuses a name whose flag is false.
constexpr std::array<bool, kColcodeCount> make_known() {
  std::array<bool, kColcodeCount> t{};
  for (int32_t i = 0; i < kColcodeCount; ++i) t[i] = kColcode[i].r >= 0;
  return t;
}

}  // namespace

// constexpr makes the compiler evaluate the builders, so a failed check cannot be put off until
// the program starts.
constexpr std::array<BasicColour, kBasicCount> kSpcols = make_spcols();
constexpr std::array<DmColour, kDmCount> kDmclrs = make_dmclrs();
constexpr std::array<ColcodeRow, kColcodeCount> kColcodeRows = make_colcode();
constexpr std::array<bool, kColcodeCount> kColcodeKnown = make_known();

// The header's extern declarations give these arrays external linkage, which the constexpr ones
// above do not have. Their values are constants, so they are ready before any dynamic
// initialisation runs.
const std::array<BasicColour, kBasicCount> spcols = kSpcols;
const std::array<DmColour, kDmCount> DMclrs = kDmclrs;
const std::array<ColcodeRow, kColcodeCount> colcode = kColcodeRows;
const std::array<bool, kColcodeCount> colcode_known = kColcodeKnown;

}  // namespace colour_tables
