// Cutting template source into the top-level statements make_shipped runs
// one at a time: definitions whole with their nested ones, quotes and
// comments read as the procedure reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/parsing/tokens.h"
#include "shipped/source_statements.h"

namespace {

struct Want {
  const char* text;
  int32_t line, column;
  const char* defined;
};

TEST(SourceStatements, DefinitionsAreCutWholeWithTheirNestedOnes) {
  const struct {
    const char* source;
    std::vector<Want> want;
  } cases[] = {
      {"define table a.b;\n  column x;\n  define column x;\n    generic;\n  end;\nend;\n",
       {{"define table a.b;\n  column x;\n  define column x;\n    generic;\n  end;\nend;", 1, 1, "a.b"}}},
      // Semicolons and definition words in quotes and comments count for nothing.
      {"/* define x; */ define style S; /* ; end; */\n  style Body / pretext = 'end;';\nend;\n  delete old.one;",
       {{"define style S; /* ; end; */\n  style Body / pretext = 'end;';\nend;", 1, 17, "S"},
        {"delete old.one;", 4, 3, ""}}},
      // EDIT opens a definition but defines no new name; DEF is DEFINE.
      {"edit a.b as c; column y; end; def tree t / store=work.x; end;",
       {{"edit a.b as c; column y; end;", 1, 1, ""}, {"def tree t / store=work.x; end;", 1, 31, "t"}}},
      // A definition the file leaves open runs to its end.
      {"list;\ndefine table open;\n  column z;",
       {{"list;", 1, 1, ""}, {"define table open;\n  column z;", 2, 1, "open"}}},
      {"  /* nothing but a comment */\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const std::vector<shipped::SourceStatement> got = shipped::split_statements(c.source);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, c.want[i].text);
      EXPECT_EQ(got[i].position, token_position(c.want[i].line, c.want[i].column)) << got[i].text;
      EXPECT_EQ(got[i].defined, c.want[i].defined);
    }
  }
}

}  // namespace
