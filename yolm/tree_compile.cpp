// TEMPLATE.TREE, compile side: only its grammar. Every action is the base's,
// and storing and listing are the base's too.
#include "host/classes/methods.h"
#include "yolm/compile.h"
#include "yolm/quvyolm.h"

namespace {
// The tree statements: several settings may share one statement; a tree holds
// no nested definitions.
constexpr std::string_view kTreeSettings = R"GRAMMAR(
settings = setting { setting } ;
setting = 'TYPE' @4(1) '=' tree_type
        | ( 'LHS' | 'CONNECTOR' | 'CONTENTS_LABEL' ) @4(1) '=' text_value
        | 'REPEAT' @4(1) '=' integer_value
        | ( 'COMPRESS_BLANKS' | 'CONTENTS' ) @4(1) boolean_option
        | 'PARENT' @4(1) '=' parent_value
        | 'STYLE' @4(1) '=' style_value
        | 'FORMAT' @4(1) '=' format_value
        | 'JUST' @4(1) '=' just_value
        | 'VJUST' @4(1) '=' vjust_value ;
tree_type = ( 'FUNCTION' | 'EQUATION' ) @4(2, 6) | word_value ;
)GRAMMAR";
}  // namespace

namespace yolm {
ClassGrammar yoltreg() {
  static const std::string text = class_grammar_text(kTreeSettings, false);
  return class_grammar("yoltreg", text);
}
}  // namespace yolm

namespace {
// 522: the tree grammar over the base parse.
Status tree_parse(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  return yolm::base_parse(self, count, items, yolm::yoltreg());
}
}  // namespace

Status yoltre2l(ClassRequest* request) {
  static constexpr Method kMethods[] = {{sel::parse, tree_parse, Bind::instance}};
  bind_methods(request, kMethods);
  return 0;
}
