// The seeds of the tagset fuzz target (fuzz/corpus/tagset_restore): tagsets
// the template compiler wrote, and streams only the hand builder writes (the
// first version, damaged ones), each laid out as the target reads it
// (fuzz/entries/stream_inputs.h). The test holds the checked-in seeds to what
// is written today; with YOL_WRITE_SEEDS=1 in the environment it writes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/core/big_endian.h"
#include "tests/destinations/markup/markup_fixture.h"

using namespace testing_support;

namespace {
namespace fs = std::filesystem;

// Turns stored tagsets into the byte strings the fuzz targets read and holds them against files in
// the source tree. A test first compiles or hand-builds a tagset so that it is in the store, then
// seed_of reads its two members back and joins them, and check_seed compares the result with the
// checked-in file or, in write mode, replaces that file. seed_of depends on the name having been
// stored earlier in the same test. A change in what the compiler or the builder writes therefore
// shows up here as a mismatch.
class TagsetSeeds : public MarkupStoreTest {
 protected:
  // Selector (bit 0: restored as a parent), the "_strings_" member with its
  // length in front, then "_def_".
  std::vector<uint8_t> seed_of(const std::string& name, uint8_t selector = 0) {
    const std::vector<uint8_t> strings = stored(name, "_strings_");
    const std::vector<uint8_t> definition = stored(name);
    // One selector byte and four length bytes; both members are appended behind them, so the
    // strings begin at offset 5.
    std::vector<uint8_t> seed(5);
    seed[0] = selector;
    // Big-endian whatever the machine, so the files are the same everywhere: 300 bytes of strings
    // give 00 00 01 2C. The definition gets no length because it runs to the end of the seed.
    be::store32(seed.data() + 1, static_cast<uint32_t>(strings.size()));
    seed.insert(seed.end(), strings.begin(), strings.end());
    seed.insert(seed.end(), definition.begin(), definition.end());
    return seed;
  }
  void check_seed(const std::string& file, const std::vector<uint8_t>& seed, const char* corpus = "tagset_restore") {
    const fs::path path = fs::path(YOL_SOURCE_DIR) / "fuzz" / "corpus" / corpus / file;
    // Only the presence of the variable counts, so a value of 0 also selects writing. Writing
    // returns before the comparison, so such a run checks no seed.
    if (std::getenv("YOL_WRITE_SEEDS")) {
      fs::create_directories(path.parent_path());
      // The temporary stream closes at the end of this statement. Binary mode keeps newline bytes
      // as they are on platforms that would translate them.
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
      return;
    }
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take raw bytes and skip no white space. A file that cannot be opened
    // reads as empty, which never equals a seed of at least five bytes, so a missing seed fails
    // with the message below.
    const std::vector<uint8_t> stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(stored, seed) << file << " is not what is written today; YOL_WRITE_SEEDS=1 rewrites it";
  }
};

TEST_F(TagsetSeeds, CompiledTagsets) {
  ASSERT_NE(compile("Flow",
                    "OUTPUT_TYPE='xml' MAP='<>&' MAPSUB='/&lt;/&gt;/&amp;/' SPLIT='|' INDENT=2 STACKED_COLUMNS;"
                    "DEFINE EVENT doc; FILE=contents; STYLE=Body;"
                    " START: PUT '<doc>' NL; NDENT; TRIGGER part START; DO / WHILE ^ exists($n); SET $n 'y';"
                    " CONTINUE / IF cmp($a, 'b'); ELSE; STOP; DONE; BREAK / BREAKIF any($z);"
                    " FINISH: XDENT; PUTQ '</doc>' label colwidth NL; TRIGGER part FINISH; END;"
                    "DEFINE EVENT part; START: PUTVARS EVENT; DOVARS EVENT doc; SET $l[] 'v'; ITERATE $l;"
                    " NEXT $l; OPEN $$s; PUT 'x'; CLOSE; PUTSTREAM $$s; DELSTREAM $$s; FLUSH;"
                    " FINISH: UNSET ALL; BLOCK doc; UNBLOCK doc; TRIGGER gone; END;"),
            nullptr);
  check_seed("valid-compiled-flow", seed_of("Flow"));
  // The same two members again; only the first byte differs, 1 instead of 0.
  check_seed("valid-compiled-flow-as-parent", seed_of("Flow", 1));
  // Child names Flow as its parent and redefines part, but seed_of reads Child's own members
  // alone, so none of Flow's definition is in this seed.
  ASSERT_NE(compile("Child", "PARENT=Flow; DEFAULT_EVENT='doc'; DEFINE EVENT part; PUT 'own'; END;"), nullptr);
  check_seed("valid-compiled-child", seed_of("Child"));
}

TEST_F(TagsetSeeds, HandBuiltStreams) {
  TagsetBuilder old("Old");
  EventSection s;
  // The count given to start matches what follows it: command 0 with its one argument, then 20
  // with an old-style condition, then 24, three in all.
  s.version(1).start(3).command(0).count(1).args({{2, -1, 590}}).bare(20).old_condition(2, 0, 0).args({}).bare(24).end();
  old.event({"e", s});
  store("Old", old);
  check_seed("valid-first-version", seed_of("Old"));

  TagsetBuilder extra("Extra");
  // One command is announced and two are written, which is the damage this seed keeps.
  extra.event({"e", EventSection().start(1).bare(5).bare(5).end()});
  store("Extra", extra);
  check_seed("damaged-extra-command", seed_of("Extra"));

  TagsetBuilder outside("Outside");
  // No text is added through strings() here, so the argument's 40 points at nothing this test put
  // there.
  outside.event({"e", EventSection().start(1).command(0).count(1).args({{1, 40}}).end()});
  store("Outside", outside);
  check_seed("damaged-string-outside", seed_of("Outside"));
}

// The seeds of the interpreter's fuzz target (fuzz/corpus/tagset_interpreter):
// events that write, loop, call functions, use streams and variables, and
// ones that run away (a loop without end, events triggering each other).
TEST_F(TagsetSeeds, InterpreterSeeds) {
  // Loops mixes skipping and leaving: the counter passes over 2 and stops at 4, so $l collects 1
  // and 3. Runaway compiles like the others and gets out of hand only when its events run.
  const std::pair<const char*, const char*> kTagsets[] = {
      {"Writes",
       "OUTPUT_TYPE='xml' INDENT=2; DEFINE EVENT doc; START: PUTL '<doc>'; NDENT; PUT '<l>' LABEL '</l>' NL;"
       " PUTQ NAME; PUTVARS EVENT _name_ '=' _value_ NL; FINISH: XDENT; PUTL '</doc>'; END;"
       "DEFINE EVENT row; PUT upcase(substr(LABEL, 1, 2)) ';' max(1, length(NAME)) NL; END;"},
      {"Loops",
       "DEFINE EVENT e; EVAL $i 0; DO / WHILE $i < 5; EVAL $i $i + 1; CONTINUE / IF $i = 2; STOP / IF $i = 4;"
       " SET $l[] $i; DONE; ITERATE $l; DO / WHILE _value_; PUT _value_; NEXT $l; DONE; UNSET $l[-1];"
       " DO / IF cmp(LABEL, 'A<B'); PUT 'same'; ELSE / IF contains(LABEL, '<'); PUT 'has'; ELSE; PUT 'no'; DONE;"
       " PUT 'x' / BREAKIF any($i, $j); PUT 'never'; END;"
       "DEFINE EVENT f; SET $d['k'] 'v'; DOVARS MEM e; PUTVARS MEM _name_ _value_; UNSET ALL; END;"},
      {"Streams",
       "DEFINE EVENT e; SET $$s 'a'; SET $$s $$s 'b'; OPEN $$t; PUT 'in t' NL; PUTSTREAM $$s; CLOSE;"
       " PUT '[' $$t ']'; PUTVARS STREAM _name_ _value_; DELSTREAM $$t; UNSET $$s; FLUSH; PUTLOG 'done' LABEL;"
       " END; DEFINE EVENT g; TRIGGER e START; BLOCK e; TRIGGER e; UNBLOCK e; END;"},
      {"Runaway",
       "DEFINE EVENT a; PUT 'a'; TRIGGER b; TRIGGER b; END; DEFINE EVENT b; DO / WHILE 1; SET $$s $$s $$s 'x'; DONE;"
       " TRIGGER a; END;"},
  };
  for (const auto& [name, source] : kTagsets) {
    SCOPED_TRACE(name);
    // A failed compile ends the whole test, so the tagsets after it in the table are neither
    // compared nor written.
    ASSERT_NE(compile(name, source), nullptr) << log_;
    check_seed(std::string("valid-") + name, seed_of(name), "tagset_interpreter");
  }
}

}  // namespace
