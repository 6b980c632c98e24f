#include "app/links_handler.hpp"

#include "support/log.hpp"

namespace kelo {

namespace {

// Holds one of the describe places until the describe has ended, however it ends.
class DescribePlace {
 public:
  // Takes over a place already counted by handle_link; it does not raise the count itself.
  explicit DescribePlace(std::shared_ptr<std::atomic<unsigned>> count) : count_(std::move(count)) {}
  ~DescribePlace() { --*count_; }
  DescribePlace(const DescribePlace&) = delete;
  DescribePlace& operator=(const DescribePlace&) = delete;

 private:
  std::shared_ptr<std::atomic<unsigned>> count_;
};

asio::awaitable<void> describe_in_place(worker::WorkerAccess& worker, ConnectLink link,
                                        std::shared_ptr<std::atomic<unsigned>> count) {
  DescribePlace place(std::move(count));
  co_await worker.describe(std::move(link.url), std::move(link.nonce), std::move(link.want));
}

}  // namespace

void LinkHandler::handle(const std::vector<std::string>& texts, LinkArrival arrival) {
  for (const auto& text : texts) {
    if (const auto link = recognise_link(text)) {
      handle_link(*link);
      return;
    }
  }
  if (arrival == LinkArrival::launch_arguments) shell_.show_panel();
}

void LinkHandler::handle_link(const KeloLink& link) {
  const auto* connect = std::get_if<ConnectLink>(&link);
  if (connect == nullptr) {
    shell_.show_panel();
    return;
  }
  const auto key = RecentLinkMemory::key(connect->url, connect->nonce);
  // A describe place is taken before the link is remembered: a link left undescribed is not
  // remembered, so the person's own retry of it is handled as a new arrival.
  for (auto running = describing_->load();;) {
    if (running >= most_describes) {
      if (memory_.holds(key)) return;
      shell_.show_panel();
      log::kelo("a connect link was left undescribed: " + std::to_string(running) +
                " are being described already");
      return;
    }
    if (describing_->compare_exchange_weak(running, running + 1)) break;
  }
  if (!memory_.admit(key)) {
    --*describing_;
    return;
  }
  shell_.show_panel();
  runtime_.spawn(describe_in_place(worker_, *connect, describing_));
}

}  // namespace kelo
