#include "app/links_handler.hpp"

namespace kelo {

void LinkHandler::handle(const std::vector<std::string>& texts, LinkArrival arrival) {
  for (const auto& text : texts) {
    if (const auto link = recognise_link(text)) {
      handle_link(*link);
      return;
    }
  }
  if (arrival == LinkArrival::second_launch) shell_.show_panel();
}

void LinkHandler::handle_link(const KeloLink& link) {
  const auto* connect = std::get_if<ConnectLink>(&link);
  if (connect == nullptr) {
    shell_.show_panel();
    return;
  }
  if (!memory_.admit(RecentLinkMemory::key(connect->url, connect->nonce))) return;
  shell_.show_panel();
  runtime_.spawn(worker_.describe(connect->url, connect->nonce, connect->want));
}

}  // namespace kelo
