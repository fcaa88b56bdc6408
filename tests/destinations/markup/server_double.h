// A session server for the markup adapter's root level: it connects the
// adapter and answers its notices. Installed as the session's server; the
// real one is put back when it goes.
#pragma once
#include "host/classes/classes.h"
#include "support/class_builder.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_object.h"
#include "yol/include/yol_services.h"

namespace testing_support {

class ServerDouble {
 public:
  ServerDouble() {
    add_test_class({"TMUP", "SERVER", "YOL.YOL", static_cast<int32_t>(sizeof(YolData)),
                    {{sel::connect_oda, connect}, {sel::disconnect_oda, none}, {sel::event, none}},
                    {}});
    SessionControlBlock* block = yoltini(nullptr);
    if (!block || failed(host_new_inst("tmup", "server", &server_, nullptr, 0, nullptr))) return;
    real_ = block->server.object;
    block->server.object = server_;
  }
  ~ServerDouble() {
    if (SessionControlBlock* block = yoltini(nullptr); block && server_) block->server.object = real_;
    if (server_) host_delete(server_);
  }
  ServerDouble(const ServerDouble&) = delete;
  ServerDouble& operator=(const ServerDouble&) = delete;
  bool ready() const { return server_ != nullptr; }

 private:
  static Status connect(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
    if (count > 1) items[1].v.i64 = 7;
    return 0;
  }
  static Status none(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }
  Object* server_ = nullptr;
  Object* real_ = nullptr;
};

}  // namespace testing_support
