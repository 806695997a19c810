// The i3 IPC window control over a scripted channel: which requests a snap
// makes and what follows a reply. A real i3 or sway never refuses part of a
// snap's commands or stops answering on cue, so those paths are scripted
// here; tiling_window_control_test runs the same control against the real
// compositors.
#include "i3_window_control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qm::i3ipc {
namespace {

struct Request {
    MessageType type;
    std::string payload;
    friend bool operator==(const Request&, const Request&) = default;
};

std::ostream& operator<<(std::ostream& out, const Request& r) {
    return out << static_cast<int>(r.type) << " '" << r.payload << "'";
}

// Answers each request with the next scripted reply (nullopt: no answer).
class ScriptedChannel final : public I3Channel {
  public:
    ScriptedChannel(std::deque<std::optional<std::string>> replies, std::vector<Request>& log)
        : replies_(std::move(replies)), log_(log) {}

    std::optional<std::string> request(MessageType type, std::string_view payload,
                                       Deadline) override {
        log_.push_back({type, std::string(payload)});
        if (replies_.empty()) return std::nullopt;
        auto reply = std::move(replies_.front());
        replies_.pop_front();
        return reply;
    }

  private:
    std::deque<std::optional<std::string>> replies_;
    std::vector<Request>& log_;
};

// A tiled window (container 42) focused on a workspace at 0,30 1280x994.
const std::string tiled_tree =
    R"({"type":"root","nodes":[{"type":"output","rect":{"x":0,"y":0,"width":1280,"height":1024},"nodes":[
  {"type":"workspace","rect":{"x":0,"y":30,"width":1280,"height":994},"nodes":[
    {"type":"con","id":42,"name":"Editor","window":7,"focused":true,"fullscreen_mode":0,
     "floating":"auto_off","rect":{"x":0,"y":30,"width":1280,"height":994}}]}]}]})";

// A floating, fullscreen one, at 10,40 300x200 (i3: its rect is its frame).
const std::string floating_fullscreen_tree =
    R"({"type":"root","nodes":[{"type":"output","rect":{"x":0,"y":0,"width":1280,"height":1024},"nodes":[
  {"type":"workspace","rect":{"x":0,"y":30,"width":1280,"height":994},"floating_nodes":[
    {"type":"floating_con","id":5,"nodes":[
      {"type":"con","id":43,"name":"Video","window":8,"focused":true,"fullscreen_mode":1,
       "floating":"user_on","rect":{"x":10,"y":40,"width":300,"height":200}}]}]}]}]})";

// A workspace too small for a snap: its left half has no width.
const std::string tiny_tree =
    R"({"type":"root","nodes":[{"type":"output","rect":{"x":0,"y":0,"width":1280,"height":1024},"nodes":[
  {"type":"workspace","rect":{"x":0,"y":0,"width":2,"height":2},"nodes":[
    {"type":"con","id":44,"name":"Tiny","window":9,"focused":true,
     "rect":{"x":0,"y":0,"width":2,"height":2}}]}]}]})";

const std::string all_succeeded = R"([{"success":true},{"success":true},{"success":true}])";
const std::string last_refused =
    R"([{"success":true},{"success":true},{"success":false,"error":"out of bounds"}])";

Request tree() {
    return {MessageType::get_tree, ""};
}
Request command(std::string text) {
    return {MessageType::run_command, std::move(text)};
}

struct SnapCase {
    const char* label;
    SnapAction action;
    std::deque<std::optional<std::string>> replies;
    std::vector<Request> expected;
};

TEST(I3WindowControl, SnapSendsTheFrameForTheContainerReadAndUndoesARefusal) {
    const std::string left_half =
        "[con_id=42] floating enable, resize set 637 px 994 px, move absolute position 0 px 30 px";
    const std::vector<SnapCase> cases = {
        {"left half of the workspace",
         SnapAction::left_half,
         {tiled_tree, all_succeeded},
         {tree(), command(left_half)}},
        {"maximize fills the workspace",
         SnapAction::maximize,
         {tiled_tree, all_succeeded},
         {tree(), command("[con_id=42] floating enable, resize set 1280 px 994 px, "
                          "move absolute position 0 px 30 px")}},
        {"a fullscreen window leaves fullscreen first",
         SnapAction::right_half,
         {floating_fullscreen_tree, R"([{"success":true},{"success":true},{"success":true},
                                        {"success":true}])"},
         {tree(), command("[con_id=43] fullscreen disable, floating enable, resize set 637 px "
                          "994 px, move absolute position 643 px 30 px")}},
        {"a tiled window whose placement was refused is tiled again",
         SnapAction::left_half,
         {tiled_tree, last_refused, "[]"},
         {tree(), command(left_half), command("[con_id=42] floating disable")}},
        {"a floating window whose placement was refused goes back to its frame",
         SnapAction::top_half,
         {floating_fullscreen_tree,
          R"([{"success":true},{"success":true},{"success":false},{"success":false}])", "[]"},
         {tree(),
          command("[con_id=43] fullscreen disable, floating enable, resize set 1280 px 494 px, "
                  "move absolute position 0 px 30 px"),
          command("[con_id=43] resize set 300 px 200 px, move absolute position 10 px 40 px, "
                  "fullscreen enable")}},
        {"nothing done, nothing to undo",
         SnapAction::left_half,
         {tiled_tree, R"([{"success":false,"parse_error":true,"error":"Expected one of..."}])"},
         {tree(), command(left_half)}},
        {"no answer: what happened is unknown, nothing more is sent",
         SnapAction::left_half,
         {tiled_tree, std::nullopt},
         {tree(), command(left_half)}},
        {"no tree, no command", SnapAction::maximize, {std::nullopt}, {tree()}},
        {"a region with no area is not sent", SnapAction::left_half, {tiny_tree}, {tree()}},
        {"an unrecognised action asks nothing", SnapAction::unrecognized, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<Request> log;
        I3WindowControl control(std::make_unique<ScriptedChannel>(c.replies, log), Dialect::i3);
        control.snap_foreground_window(c.action, 6);
        EXPECT_EQ(log, c.expected);
    }
}

TEST(I3WindowControl, TitleIsTheFocusedNameOrNoWindow) {
    const struct {
        const char* label;
        std::optional<std::string> reply;
        std::optional<WindowTitle> expected;
    } cases[] = {
        {"the focused window's name", tiled_tree, WindowTitle(std::string("Editor"))},
        {"no answer", std::nullopt, std::nullopt},
        {"not a tree", "[]", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<Request> log;
        I3WindowControl control(
            std::make_unique<ScriptedChannel>(std::deque<std::optional<std::string>>{c.reply}, log),
            Dialect::i3);
        EXPECT_EQ(control.foreground_window_title(), c.expected);
        EXPECT_EQ(log, std::vector<Request>{tree()});
    }
}

// Answers the first tree request only when let go, with `tree`; records
// nothing (it runs on the backend's thread while the test reads).
class HeldChannel final : public I3Channel {
  public:
    explicit HeldChannel(std::string tree) : tree_(std::move(tree)) {}
    std::optional<std::string> request(MessageType, std::string_view, Deadline) override {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return let_go_; });
        return tree_;
    }
    void let_go() {
        {
            const std::lock_guard lock(mutex_);
            let_go_ = true;
        }
        released_.notify_all();
    }

  private:
    std::string tree_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool let_go_ = false;
};

// While the tree is late (a compositor that is slow to answer or sends
// megabytes), each title read costs the main loop poll_wait and answers
// what the last read said; the late tree counts once it is in.
TEST(I3WindowControl, ALateTreeCostsAPollItsWaitAndTheTitleComesLater) {
    auto held = std::make_unique<HeldChannel>(tiled_tree);
    HeldChannel& channel = *held;
    I3WindowControl control(std::move(held), Dialect::i3);
    for (int poll = 0; poll < 3; ++poll) {
        const auto start = Clock::now();
        EXPECT_EQ(control.foreground_window_title(), std::nullopt);
        const auto took = Clock::now() - start;
        EXPECT_GE(took, poll_wait);
        EXPECT_LT(took, poll_wait + std::chrono::milliseconds(200));
    }
    channel.let_go();
    std::optional<WindowTitle> title;
    for (int poll = 0; poll < 50 && !title; ++poll) title = control.foreground_window_title();
    EXPECT_EQ(title, WindowTitle(std::string("Editor")));
}

}  // namespace
}  // namespace qm::i3ipc
