// Handling `kelo:` links as they arrive from the desktop: a show link brings the panel forward;
// a connect link brings it forward and then asks the worker, in the background, who is behind
// the link (which tells the page with `kelo-link`).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/links.hpp"
#include "app/links_memory.hpp"
#include "shell/shell.hpp"
#include "support/runtime.hpp"
#include "worker/worker_access.hpp"

namespace kelo {

// How texts reached the running program.
enum class LinkArrival {
  // The arguments a launch was given, without the program's own name: this launch's own, or a
  // later launch's handed over to this one. No argument, or none that is a `kelo:` link, shows
  // the panel.
  launch_arguments,
  // The desktop's link handler reported opened links. Texts that are not `kelo:` links are
  // ignored.
  link_handler,
};

class LinkHandler {
 public:
  // How many describes may run at once; a connect link that comes while they all run only
  // brings the panel forward.
  static constexpr unsigned most_describes = 4;

  LinkHandler(Shell& shell, worker::WorkerAccess& worker, Runtime& runtime,
              std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>())
      : shell_(shell), worker_(worker), runtime_(runtime), memory_(std::move(clock)) {}

  // The one entry the desktop shell calls: tries the texts in order and handles the first that
  // is a `kelo:` link. May be called from any thread; returns without waiting for the worker.
  void handle(const std::vector<std::string>& texts, LinkArrival arrival);

 private:
  void handle_link(const KeloLink& link);

  Shell& shell_;
  worker::WorkerAccess& worker_;
  Runtime& runtime_;
  RecentLinkMemory memory_;
  // Shared with the describes still running, which may outlive the handler.
  std::shared_ptr<std::atomic<unsigned>> describing_ = std::make_shared<std::atomic<unsigned>>(0);
};

}  // namespace kelo
