// MARKUP.ENVIRONMENT: the text-output environment, with a font size given as
// a bare number from 1 to 7 handed to tagsets as its CSS size word.
#include "destinations/generic/include/gendoc/environment.h"
#include "destinations/generic/include/text/environment.h"
#include "destinations/generic/include/text/font_size_words.h"
#include "destinations/markup/classes.h"
#include "host/classes/methods.h"

namespace {
// A failure of the inherited resolution is answered (out of memory, most
// likely): an environment that did not resolve is not handed out.
Status env_resolve(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  const bool generic_switch = genenv_data(self)->raw != 0;
  if (Status s = wobmth(self, context->parent, selector, count, items); failed(s)) return s;
  genio_font_size_words(genenv_data(self), generic_switch, genio_env(self)->setting != 0);
  return 0;
}

constexpr Method kMethods[] = {{sel::resolve, env_resolve, Bind::instance}};
const char* const kModules[] = {"QUVXML  "};
}  // namespace

Status mupenv(ClassRequest* request) {
  return setup_class(request,
                     {"MARKUP", "ENVIRONMENT", "GENIO.ENVIRONMENT", kModules, {}, int32_t(sizeof(GenioEnvData))},
                     kMethods);
}
