// What an input back end keeps of its reconnecting connection: which session its held keys
// and buttons belong to, and why the latest post found no session to post on. After a
// reconnect the new server knows nothing of what the old one held, so neither do we.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "native/desktop.h"
#include "native/permissions.h"

namespace zelvan::linux_shared {

// The failure detail of an input back end that found no session: "no connection could be
// established: {why}".
inline std::string no_connection_text(std::string_view why) {
  return "no connection could be established: " + std::string(why);
}

// Any session takes posts.
template <typename Session>
std::expected<void, std::string> any_session(const Session&) {
  return {};
}

template <typename Connection>
class InputLink {
 public:
  using Session = typename Connection::Session;

  explicit InputLink(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

  Connection& connection() const { return *connection_; }

  // The session to post on, connecting when there is none; `refusal` says why a session
  // cannot take posts. After a reconnect `forget_held` drops what the old session held.
  template <typename Refusal, typename Forget>
  std::optional<Session*> posting_session(Refusal&& refusal, Forget&& forget_held) {
    auto session = connection_->session();
    if (!session) {
      failure_ = std::move(session.error());
      return std::nullopt;
    }
    if (auto refused = refusal(**session); !refused) {
      failure_ = std::move(refused.error());
      return std::nullopt;
    }
    failure_.clear();
    if ((*session)->generation != generation_) {
      forget_held();
      generation_ = (*session)->generation;
    }
    return *session;
  }

  // Whether the held state belongs to `session`.
  bool holds_on(const Session& session) const { return session.generation == generation_; }
  // The generation of the session posted on last.
  std::uint64_t generation() const { return generation_; }

  // Why a post failed: no session to post on, or one that went wrong during the post (lost,
  // or a server that stopped answering), which says more than `fallback`, what the post itself
  // knows (what could not be made, or why).
  std::unexpected<std::string> failed(std::string_view fallback) const {
    if (!failure_.empty()) return std::unexpected(failure_);
    if (auto fault = connection_->current_fault(); !fault) return std::unexpected(std::move(fault.error()));
    return std::unexpected(std::string(fallback));
  }

  // A text post that stopped after its first `sent` characters, for the reason `failed` gives.
  std::unexpected<TextCutShort> text_cut_short(std::size_t sent, std::string_view fallback) const {
    return std::unexpected(TextCutShort{std::move(failed(fallback).error()), sent});
  }

 private:
  std::shared_ptr<Connection> connection_;
  std::uint64_t generation_ = 0;
  // Why the latest post found no session to post on; empty while it found one.
  std::string failure_;
};

// An `Input` over `connection`, once it has a session that `refusal` accepts. Fails with the
// input failure text of "no connection could be established: {why}", or of the refusal.
template <typename Input, typename Connection, typename Refusal>
std::expected<std::unique_ptr<InputBackend>, std::string> open_input(std::shared_ptr<Connection> connection,
                                                                     Refusal&& refusal) {
  auto session = connection->session();
  if (!session) return std::unexpected(input_failure_text(no_connection_text(session.error())));
  if (auto refused = refusal(**session); !refused) return std::unexpected(input_failure_text(refused.error()));
  return std::make_unique<Input>(std::move(connection));
}

}  // namespace zelvan::linux_shared
