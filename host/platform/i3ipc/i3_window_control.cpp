// The snap on i3 and sway: the steps are run_snap_steps (snap_steps.h), as on
// every other desktop; I3Desktop answers them with one tree read when the
// window is taken and one command list when it is placed. Both, and the
// title's tree read, run on the Worker's thread, one job after the other;
// the main loop waits for a job until its bound and no longer.
//
// Differences from the other backends, fenced here:
//  - The window taken is named in the commands by its container id, so the
//    placement acts on the window that was read even if the focus moves in
//    between (KWin's and GNOME Shell's act on whatever is focused then).
//  - Where the snap's steps differ, i3_policy says so (snap_steps.h):
//    Maximize is a placement on the work area, a frame with no area is not
//    sent, and an unrecognised action touches nothing, not even the tree.
#include "i3_window_control.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "snap_steps.h"

namespace qm::i3ipc {
namespace {

// i3 and sway have no maximized state between tiled and fullscreen, read a
// size of 0 as "keep this one", and each read is a tree request.
constexpr SnapPolicy i3_policy{.unrecognized_reads_desktop = false,
                               .sends_empty_frames = false,
                               .maximize_places_work_area = true};

Deadline request_deadline(Deadline limit) {
    return std::min(limit, Clock::now() + std::chrono::milliseconds(reply_timeout_ms));
}

// A snap as the worker runs it: nothing is sent once the main loop has
// stopped waiting for it (`deadline`), except the undoing of a placement
// the compositor refused part of.
class I3Desktop final : public Desktop {
  public:
    I3Desktop(I3Channel& channel, Dialect dialect, Deadline deadline)
        : channel_(channel), dialect_(dialect), deadline_(deadline) {}

    bool take_foreground_window() override {
        if (Clock::now() >= deadline_) return false;
        const std::optional<std::string> tree =
            channel_.request(MessageType::get_tree, "", request_deadline(deadline_));
        if (tree) con_ = read_focused_container(*tree, dialect_);
        return con_.has_value() && con_->placeable;
    }

    // Never asked: Maximize is a placement here (i3_policy).
    void maximize() override {}

    std::optional<WorkArea> work_area() override { return con_->area; }

    void place(const SnapRect& frame) override {
        if (Clock::now() >= deadline_) return;
        const CommandList commands = place_commands(*con_, frame);
        const std::optional<std::string> reply =
            channel_.request(MessageType::run_command, commands.text, request_deadline(deadline_));
        // No reply: the compositor is not answering, and what it did is unknown.
        if (!reply) return;
        const std::size_t successes = count_successes(*reply, commands.count);
        if (successes == 0 || successes == commands.count) return;
        channel_.request(MessageType::run_command, restore_commands(*con_).text,
                         request_deadline(Deadline::max()));
    }

  private:
    I3Channel& channel_;
    Dialect dialect_;
    Deadline deadline_;
    std::optional<FocusedContainer> con_;
};

}  // namespace

// The thread that owns the channel and runs jobs in order. The main loop
// posts a job and waits on `done` until its bound; the job's results are
// handed over under the mutex.
class I3WindowControl::Worker {
  public:
    Worker(std::unique_ptr<I3Channel> channel, Dialect dialect)
        : channel_(std::move(channel)), dialect_(dialect), thread_([this] { run(); }) {}
    ~Worker() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        // A request in progress ends by its deadline, a second at most.
        thread_.join();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void post(std::function<void(I3Channel&, Dialect)> job) {
        {
            const std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

    // Waits until `finished` holds (checked under the mutex) or `deadline`;
    // says which.
    bool wait(const std::function<bool()>& finished, Deadline deadline) {
        std::unique_lock lock(mutex_);
        return done_.wait_until(lock, deadline, finished);
    }

    // For a job to change what wait() looks at.
    template <typename F>
    void finish(F&& change) {
        {
            const std::lock_guard lock(mutex_);
            change();
        }
        done_.notify_all();
    }

  private:
    void run() {
        for (;;) {
            std::function<void(I3Channel&, Dialect)> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (stopping_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job(*channel_, dialect_);
        }
    }

    std::unique_ptr<I3Channel> channel_;
    Dialect dialect_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::function<void(I3Channel&, Dialect)>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

// A title read's outcome, written by the worker under its mutex.
struct I3WindowControl::TreeRead {
    bool done = false;
    std::optional<std::string> title;  // the focused window's; none without an answer
};

I3WindowControl::I3WindowControl(std::unique_ptr<I3Channel> channel, Dialect dialect)
    : worker_(std::make_unique<Worker>(std::move(channel), dialect)) {}

I3WindowControl::~I3WindowControl() = default;

std::optional<WindowTitle> I3WindowControl::foreground_window_title() {
    // One read at a time: while the compositor is late with one, the next
    // poll waits for the same one rather than queueing more behind it.
    if (!read_) {
        read_ = std::make_shared<TreeRead>();
        worker_->post([read = read_, worker = worker_.get()](I3Channel& channel, Dialect dialect) {
            const std::optional<std::string> tree =
                channel.request(MessageType::get_tree, "", request_deadline(Deadline::max()));
            std::optional<FocusedContainer> con;
            if (tree) con = read_focused_container(*tree, dialect);
            worker->finish([&] {
                read->done = true;
                if (con) read->title = std::move(con->title);
            });
        });
    }
    const std::shared_ptr<TreeRead> read = read_;
    if (worker_->wait([&] { return read->done; }, Clock::now() + poll_wait)) {
        // Done and handed over: the worker no longer touches it.
        last_title_ = std::move(read->title);
        read_.reset();
    }
    if (!last_title_) return std::nullopt;
    return WindowTitle(*last_title_);
}

void I3WindowControl::snap_foreground_window(SnapAction action, std::int32_t gap) {
    if (action == SnapAction::unrecognized) return;  // nothing for the worker to run
    const Deadline deadline = Clock::now() + snap_wait;
    auto done = std::make_shared<bool>(false);
    worker_->post([=, worker = worker_.get()](I3Channel& channel, Dialect dialect) {
        I3Desktop desktop(channel, dialect, deadline);
        run_snap_steps(desktop, action, gap, i3_policy);
        worker->finish([&] { *done = true; });
    });
    worker_->wait([&] { return *done; }, deadline);
}

}  // namespace qm::i3ipc
