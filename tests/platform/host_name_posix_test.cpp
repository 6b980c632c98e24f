#include <gtest/gtest.h>
#include <unistd.h>

#include "common/scoped_env.hpp"
#include "platform/paths.hpp"

namespace kelo::platform {
namespace {

TEST(HostName, ComputerNameWhenSetEvenWhenItIsNotTextElseTheHostsOwn) {
  {
    test::ScopedEnv name("COMPUTERNAME", "desk-7");
    EXPECT_EQ(host_name(), "desk-7");
  }
  {
    // Set but not UTF-8: no name at all, not the host name in its place.
    test::ScopedEnv name("COMPUTERNAME", "desk\xFF");
    EXPECT_EQ(host_name(), std::nullopt);
  }
  test::ScopedEnv none("COMPUTERNAME", nullptr);
  char own[256] = {};
  ASSERT_EQ(::gethostname(own, sizeof own - 1), 0);
  EXPECT_EQ(host_name(), std::string(own));
}

}  // namespace
}  // namespace kelo::platform
