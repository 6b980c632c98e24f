#include "approver/folder_chooser.hpp"

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <memory>

#include "approver/request_notice_commands.hpp"
#include "support/utf8.hpp"

namespace kelo::approver {

namespace {

// Completes the waiting coroutine exactly once: with the shell's answer, or as cancelled when
// the shell drops the callback without answering.
template <class Handler>
class ChooserCompletion {
 public:
  explicit ChooserCompletion(Handler handler) : handler_(std::move(handler)) {}
  ChooserCompletion(const ChooserCompletion&) = delete;
  ChooserCompletion& operator=(const ChooserCompletion&) = delete;
  ~ChooserCompletion() { complete(std::nullopt); }

  void complete(std::optional<std::string> chosen) {
    if (!handler_) return;
    auto handler = std::move(*handler_);
    handler_.reset();
    auto executor = asio::get_associated_executor(handler);
    asio::post(executor, [handler = std::move(handler), chosen = std::move(chosen)]() mutable {
      std::move(handler)(std::move(chosen));
    });
  }

 private:
  std::optional<Handler> handler_;
};

asio::awaitable<std::optional<std::string>> ask_shell(Shell& shell, std::string title) {
  return asio::async_initiate<decltype(asio::use_awaitable), void(std::optional<std::string>)>(
      [&shell, title = std::move(title)](auto handler) mutable {
        using Completion = ChooserCompletion<decltype(handler)>;
        auto completion = std::make_shared<Completion>(std::move(handler));
        shell.choose_folder(std::move(title), [completion](std::optional<std::string> chosen) {
          completion->complete(std::move(chosen));
        });
      },
      asio::use_awaitable);
}

// Marks that change the order text is drawn in, or take no room, in a name where nothing may
// hide: the bidirectional controls, zero-width marks and joiners, and the byte-order mark.
bool is_hidden_format(char32_t c) {
  return c == 0x061c || (c >= 0x200b && c <= 0x200f) || (c >= 0x202a && c <= 0x202e) ||
         (c >= 0x2060 && c <= 0x206f) || c == 0xfeff;
}

}  // namespace

FolderChoice folder_choice(std::optional<std::string> chosen) {
  if (!chosen) return NoFolder{};
  auto path = utf8::decode_lenient(*chosen);
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  if (path.empty() || path.back() == ':') return RefusedFolder{};
  return ChosenFolder{std::move(path)};
}

std::string pick_chooser_title(std::string_view app) {
  const std::string readable = utf8::decode_lenient(app);
  std::string shown;
  shown.reserve(readable.size());
  std::size_t pos = 0;
  while (pos < readable.size()) {
    const char32_t c = utf8::next_scalar(readable, pos);
    if (!is_hidden_format(c)) utf8::append(shown, c);
  }
  const std::string asker = notice_line(shown, chooser_asker_limit);
  if (asker.empty()) return "An app asks for a folder";
  return asker + " asks for a folder";
}

asio::awaitable<FolderChoice> choose_folder(Shell& shell, std::string title) {
  const bool was_visible = shell.panel_visible();
  if (was_visible) shell.hide_panel();
  auto chosen = co_await ask_shell(shell, std::move(title));
  if (was_visible) shell.show_panel();
  co_return folder_choice(std::move(chosen));
}

}  // namespace kelo::approver
