// The default picture is a PNG the image library reads, made once.
#include "host/graphics/device_default_picture.h"

#include <gtest/gtest.h>

#include "host/graphics/image_module.h"

namespace {

TEST(DefaultPicture, IsAReadablePngMadeOnce) {
  const std::string& file = host_default_picture();
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(&host_default_picture(), &file);
  int32_t width = 0, height = 0;
  ASSERT_EQ(host_image_size(file, &width, &height), 0);
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 32);
}

}  // namespace
