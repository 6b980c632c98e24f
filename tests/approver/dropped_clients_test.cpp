// Hundreds of clients that go away at random moments: each request that was shown is withdrawn
// exactly once, nothing stays pending, and every descriptor is given back.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "common/eventually.hpp"
#include "endpoint_fixture.hpp"

namespace kelo::approver::test {
namespace {

std::size_t open_descriptors() {
#ifdef _WIN32
  DWORD handles = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &handles);
  return handles;
#else
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
#endif
}

TEST_F(ApprovalEndpoint, DroppedClientsAreEachWithdrawnOnceAndLeaveNothingBehind) {
  const auto descriptors_before = open_descriptors();
  constexpr int threads = 4;
  constexpr int clients_per_thread = 100;

  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([this, t] {
      std::mt19937 random(static_cast<unsigned>(t) * 7919u + 17u);
      std::uniform_int_distribution<int> moment(0, 4);
      std::uniform_int_distribution<int> pause_us(0, 2000);
      for (int i = 0; i < clients_per_thread; ++i) {
        const auto id = "d" + std::to_string(t) + "-" + std::to_string(i);
        const auto line = R"({"approvalId":")" + id +
                          R"(","tool":"Bash"})"
                          "\n";
        ApprovalClient client(path);
        switch (moment(random)) {
          case 0:  // before writing anything
            break;
          case 1:  // halfway through the line
            client.send(std::string_view(line).substr(0, line.size() / 2));
            break;
          case 2:  // straight after the line
            client.send(line);
            break;
          case 3:  // a little after the line
            client.send(line);
            std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
            break;
          default:  // once the request is shown
            client.send(line);
            shell.wait_until([&](const std::vector<RecordedEvent>& events) {
              for (const auto& event : events) {
                if (event.name == "kelo://approval" && event.payload["approvalId"] == id) {
                  return true;
                }
              }
              return false;
            });
            break;
        }
      }
    });
  }
  for (auto& worker : workers) worker.join();

  // Connections are taken in the order they came: once a last client's request is shown, every
  // earlier connection has been taken, and none still waits to be (a client that went away
  // before being taken costs the endpoint a descriptor only when it is).
  {
    ApprovalClient last(path);
    last.send(R"({"approvalId":"last","tool":"Bash"})"
              "\n");
    shell.wait_until([](const std::vector<RecordedEvent>& events) {
      for (const auto& event : events) {
        if (event.name == "kelo://approval" && event.payload["approvalId"] == "last") return true;
      }
      return false;
    });
  }

  // A connection's task ends only after its last event: once none is open, every event is in.
  kelo::test::eventually([&] { return server->open_connections() == 0; }, std::chrono::seconds(60),
                         std::chrono::milliseconds(20));
  EXPECT_EQ(server->open_connections(), 0u);
  // Every descriptor is given back, as the task's last state goes. The count may end below where
  // it began (a descriptor the process held at the start, such as one the sanitizer's runtime
  // opened for a moment, can close meanwhile), never above it.
  kelo::test::eventually([&] { return open_descriptors() <= descriptors_before; },
                         std::chrono::seconds(60), std::chrono::milliseconds(20));
  EXPECT_LE(open_descriptors(), descriptors_before);

  // Every shown request is withdrawn exactly once; nothing else is.
  std::map<std::string, int> shown, gone;
  for (const auto& event : shell.events()) {
    if (event.name == "kelo://approval") ++shown[event.payload["approvalId"].get<std::string>()];
    if (event.name == "kelo://approval-gone") ++gone[event.payload.get<std::string>()];
  }
  EXPECT_EQ(shown, gone);
  for (const auto& [id, count] : shown) EXPECT_EQ(count, 1) << id;
  EXPECT_GT(shown.size(), 0u);
  EXPECT_EQ(pending(), 0u);
}

}  // namespace
}  // namespace kelo::approver::test
