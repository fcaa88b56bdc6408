// Events compiled through the class system (see event_class.h).
#pragma once
#include "listing_fixture.h"
#include "event_class.h"

namespace testing_support {

class EventTest : public ListingTest {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    register_event_class();
  }
  static EventData* events(Object* o) { return event_data(o, o->cls); }
};

}  // namespace testing_support
