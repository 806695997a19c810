// See gtk_hang_watch.h. A question is a request to the web process whose callback
// owns it: the watch only points at the one it waits for, and lets go of it
// (cancelling the evaluation) when the answer no longer matters, so a late
// callback never reaches a watch that is gone or has moved on.
#include "gtk_hang_watch.h"

#include <cstdint>
#include <utility>

namespace qm::shell {

struct GtkHangWatch::Question {
    GtkHangWatch* watch;  // null once the watch has let go
    GCancellable* cancellable;
};

namespace {

std::int64_t now_ms() {
    return g_get_monotonic_time() / 1000;
}

}  // namespace

void GtkHangWatch::start(WebKitWebView* view, std::function<void()> on_hung) {
    stop();
    view_ = view;
    on_hung_ = std::move(on_hung);
    watch_.alive(now_ms());
    tick_ = g_timeout_add_seconds(1, &GtkHangWatch::on_tick, this);
}

void GtkHangWatch::stop() {
    forget_question();
    if (tick_ != 0) g_source_remove(tick_);
    tick_ = 0;
    view_ = nullptr;
}

void GtkHangWatch::restart() {
    forget_question();
    heard_ = false;
    watch_.alive(now_ms());
}

gboolean GtkHangWatch::on_tick(gpointer raw) {
    auto& self = *static_cast<GtkHangWatch*>(raw);
    const std::int64_t now = now_ms();
    if (self.heard_) {
        self.heard_ = false;
        self.watch_.alive(now);
    }
    switch (self.watch_.check(now)) {
        case EngineHangWatch::Step::wait:
            break;
        case EngineHangWatch::Step::ask:
            self.ask();
            break;
        case EngineHangWatch::Step::end:
            self.forget_question();
            if (self.on_hung_) self.on_hung_();
            break;
    }
    return G_SOURCE_CONTINUE;
}

// Whether the page could copy now: a question that touches nothing of the
// page, that only a web process whose main thread runs can answer, and whose
// answer is a plain yes or no (a script's would make a JavaScript value, and
// with it a JavaScript engine, in this process for each question).
void GtkHangWatch::ask() {
    if (question_ != nullptr || view_ == nullptr) return;
    question_ = new Question{this, g_cancellable_new()};
    webkit_web_view_can_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_COPY,
                                                question_->cancellable, &GtkHangWatch::on_answer,
                                                question_);
}

// Any answer but our own cancellation comes from the web process or follows
// its end, which the shell hears of anyway.
void GtkHangWatch::on_answer(GObject* view, GAsyncResult* result, gpointer raw) {
    auto* question = static_cast<Question*>(raw);
    GError* error = nullptr;
    webkit_web_view_can_execute_editing_command_finish(reinterpret_cast<WebKitWebView*>(view),
                                                       result, &error);
    if (error != nullptr) g_error_free(error);
    GtkHangWatch* watch = question->watch;
    g_object_unref(question->cancellable);
    delete question;
    if (watch == nullptr) return;
    watch->question_ = nullptr;
    watch->heard_ = true;
}

void GtkHangWatch::forget_question() {
    if (question_ == nullptr) return;
    question_->watch = nullptr;
    g_cancellable_cancel(question_->cancellable);
    question_ = nullptr;
}

}  // namespace qm::shell
