// Printing a conditional list as template source (yolsayf).
#include <string>
#include <string_view>

#include "host/core/pools.h"
#include "host/core/ids.h"
#include "yol/include/conditional_lists.h"
#include "yol/include/string_services.h"

namespace {

constexpr int32_t kSource = 1810;
// Layout control values of the source writer.
constexpr int32_t kEndOfLine = -2;
constexpr int32_t kNoBlank = -5;

// Hands tokens to the source writer; the first failure stops every later call.
class SourceTokens {
 public:
  SourceTokens(Object* writer, Pool* work) : writer_(writer), work_(work) {}

  Status word(std::string_view text) {
    AttributeItem item = item_text(attr::positional, text);
    return add(&item);
  }
  Status control(int32_t value) {
    AttributeItem item = item_i32(attr::positional, value);
    return add(&item);
  }
  // The source of a tree, in the pieces the printer cuts at `width`.
  Status tree(const ExprNode* tree, int32_t width) {
    if (failed(status_) || !tree) return status_;
    ExprText* texts = nullptr;
    Status s = xowrsod(work_, tree, width, width, &texts);
    if (failed(s)) return status_ = s;
    for (const ExprText* t = texts; t && !failed(status_); t = t->next)
      word(std::string_view(t->text, static_cast<size_t>(t->length)));
    return status_;
  }
  // The style object's own source between braces: the part 1824 asks for
  // an inline override's settings alone.
  Status object(Object* object, int32_t width) {
    word("{");
    if (failed(status_)) return status_;
    AttributeItem items[3] = {item_obj(attr::positional, writer_), item_i32(attr::positional, width),
                              item_i32(attr::positional, attr::style_object)};
    status_ = send(object, kSource, items);
    return word("}");
  }
  Status status() const { return status_; }

 private:
  Status add(AttributeItem* item) {
    if (failed(status_)) return status_;
    return status_ = send(writer_, sel::add, *item);
  }

  Object* writer_;
  Pool* work_;
  Status status_ = 0;
};

Status print_rule(SourceTokens& out, const ConditionalEntry* e, Object* manager, int32_t width) {
  out.tree(e->condition, width);
  if (e->string || e->object) {
    out.word("as");
    if (e->string) {
      // A copy: the writer may use the same store's scratch buffer.
      Status s = 0;
      std::string text = yolgstr_copy(manager, e->string, &s);
      if (failed(s)) return s;
      out.word(text);
    }
    if (e->object) out.object(e->object, width);
  } else if (e->value) {
    out.word("into");
    out.tree(e->value, width);
  }
  return out.status();
}

}  // namespace

Status yolsayf(ConditionalList list, Object* writer, Object* manager, int32_t width) {
  if (!writer) return st::bad_item;
  Pool* work = wmrpc(0, 1024, 0, nullptr);
  if (!work) return st::out_of_memory;
  SourceTokens out(writer, work);
  if (list && list->next) out.control(kEndOfLine);
  Status s = out.status();
  for (const ConditionalEntry* e = list; e && !failed(s); e = e->next) {
    if (e != list) {
      out.control(kNoBlank);
      out.word(",");
      out.control(kEndOfLine);
    }
    s = print_rule(out, e, manager, width);
  }
  xmpoold(work);
  return s;
}
