// The tests' one way of waiting for what another thread or process does.
#pragma once

#include <chrono>
#include <thread>

namespace kelo::test {

// Checks `holds` until it answers true or `timeout` has passed, running `between` after each
// false answer (a GTK test pumps its main context there); answers whether it came true.
template <class Holds, class Between>
bool eventually_with(Holds holds, std::chrono::milliseconds timeout, Between between) {
  const auto give_up = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (holds()) return true;
    if (std::chrono::steady_clock::now() >= give_up) return false;
    between();
  }
}

// The same, sleeping `step` between checks.
template <class Holds>
bool eventually(Holds holds, std::chrono::milliseconds timeout = std::chrono::seconds(10),
                std::chrono::milliseconds step = std::chrono::milliseconds(10)) {
  return eventually_with(holds, timeout, [step] { std::this_thread::sleep_for(step); });
}

}  // namespace kelo::test
