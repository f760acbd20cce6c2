// The environment seam: a variable set to nothing reads as one not set.
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/environment.h"

namespace {

namespace p = riroze::platform;

constexpr const char* kName = "KOVA_ENVIRONMENT_TEST";

TEST(PlatformEnvironment, EmptyReadsAsUnset) {
  unsetenv(kName);
  EXPECT_EQ(nullptr, p::environment_value(kName));
  setenv(kName, "", 1);
  EXPECT_EQ(nullptr, p::environment_value(kName));
  setenv(kName, " ", 1);
  ASSERT_NE(nullptr, p::environment_value(kName));
  EXPECT_STREQ(" ", p::environment_value(kName));
  setenv(kName, "out.txt", 1);
  ASSERT_NE(nullptr, p::environment_value(kName));
  EXPECT_STREQ("out.txt", p::environment_value(kName));
  unsetenv(kName);
  EXPECT_EQ(nullptr, p::environment_value(nullptr));
}

}  // namespace
