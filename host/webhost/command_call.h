// A command call as the shell hands it to the command handler: the command's
// name, its arguments (a JSON object, or a raw byte body) and a responder that
// settles the page's promise exactly once.
//
// The responder is the guarantee behind "every call is answered exactly once":
// a second resolve or reject is ignored, and a responder destroyed without an
// answer rejects the call, so no promise on the page is left hanging.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "json.h"

namespace qm {

struct RawBody {
    std::vector<std::uint8_t> bytes;
};

using CommandArgs = std::variant<Json, RawBody>;

class Responder {
  public:
    // Called once with ok = true and the result, or ok = false and the error.
    using Settle = std::function<void(bool ok, const Json& value)>;

    Responder() = default;
    explicit Responder(Settle settle) : settle_(std::move(settle)) {}
    Responder(Responder&& other) noexcept : settle_(std::exchange(other.settle_, nullptr)) {}
    Responder& operator=(Responder&& other) noexcept {
        if (this != &other) {
            drop();
            settle_ = std::exchange(other.settle_, nullptr);
        }
        return *this;
    }
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder() { drop(); }

    void resolve(const Json& value) { finish(true, value); }
    void reject(const Json& error) { finish(false, error); }
    bool settled() const noexcept { return !settle_; }

  private:
    void finish(bool ok, const Json& value) {
        if (!settle_) return;
        Settle settle = std::exchange(settle_, nullptr);
        settle(ok, value);
    }
    void drop() noexcept {
        if (!settle_) return;
        try {
            finish(false, Json("the command ended without an answer"));
        } catch (...) {  // nothing may escape a destructor; the page is gone anyway
        }
    }

    Settle settle_;
};

struct CommandCall {
    std::string name;
    CommandArgs args;
    Responder responder;
};

// The command handler as the shell sees it: true when it has answered the
// call, false when the name is not one of its commands (the call is then
// still unanswered, and the shell rejects it with not_found_text).
using CommandHandlerFn = std::function<bool(CommandCall&)>;

// "Command NAME not found": the shell's answer to a name nobody handles.
std::string not_found_text(std::string_view name);

// Hands one call to the handler and rejects it when the handler declines.
// The call stays the caller's (a handler answers before it returns).
void dispatch_call(const CommandHandlerFn& handler, CommandCall&& call);

}  // namespace qm
