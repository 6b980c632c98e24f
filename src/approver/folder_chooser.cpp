#include "approver/folder_chooser.hpp"

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <memory>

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

asio::awaitable<std::optional<std::string>> ask_shell(Shell& shell) {
  return asio::async_initiate<decltype(asio::use_awaitable), void(std::optional<std::string>)>(
      [&shell](auto handler) {
        using Completion = ChooserCompletion<decltype(handler)>;
        auto completion = std::make_shared<Completion>(std::move(handler));
        shell.choose_folder(std::string(folder_chooser_title),
                            [completion](std::optional<std::string> chosen) {
                              completion->complete(std::move(chosen));
                            });
      },
      asio::use_awaitable);
}

}  // namespace

FolderChoice folder_choice(std::optional<std::string> chosen) {
  if (!chosen) return NoFolder{};
  auto path = utf8::decode_lenient(*chosen);
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  if (path.empty() || path.back() == ':') return RefusedFolder{};
  return ChosenFolder{std::move(path)};
}

asio::awaitable<FolderChoice> choose_folder(Shell& shell) {
  const bool was_visible = shell.panel_visible();
  if (was_visible) shell.hide_panel();
  auto chosen = co_await ask_shell(shell);
  if (was_visible) shell.show_panel();
  co_return folder_choice(std::move(chosen));
}

}  // namespace kelo::approver
