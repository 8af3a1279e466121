#pragma once
// The message layer: every window of the system is a MessageTarget with a
// window procedure that receives the system's message numbers. Messages are
// posted (a thread-safe FIFO drained on the UI thread) or sent (a direct call
// on the UI thread; from a worker, marshalled to the UI thread and waited for).
// A message for a target that no longer exists is dropped; a send to it
// returns 0. Timers post WM_TIMER and die with their target.
#include <cstdint>
#include <functional>

#include "platform/core/WindowMessages.h"

namespace platform {

// A target's identity for other threads. Ids are never reused, so a stale id
// can only miss, never reach another window.
using WindowId = std::uint64_t;

class MessageTarget {
  public:
    MessageTarget();
    virtual ~MessageTarget();
    MessageTarget(const MessageTarget&) = delete;
    MessageTarget& operator=(const MessageTarget&) = delete;

    WindowId window_id() const { return id_; }
    virtual LResult window_proc(unsigned msg, WParam wp, LParam lp) = 0;
    // window_proc behind the exception barrier: how the queue, the timers and
    // the toolkit's callbacks call it. A handler's exception ends here and
    // the answer is then 0.
    LResult deliver(unsigned msg, WParam wp, LParam lp) noexcept;

  private:
    WindowId id_;
};

// Attaches the queue to the calling thread's default main context; that thread
// becomes the UI thread. Messages posted before this wait in the queue.
void attach_message_queue();
// Releases every worker blocked in send_message (it gets 0) and drops all
// further messages. Called before the process joins or abandons workers.
void close_message_queue();
bool is_ui_thread();

bool post_message(WindowId target, unsigned msg, WParam wp, LParam lp);
bool post_message(const MessageTarget* target, unsigned msg, WParam wp, LParam lp);
LResult send_message(WindowId target, unsigned msg, WParam wp, LParam lp);
LResult send_message(MessageTarget* target, unsigned msg, WParam wp, LParam lp);

// Runs `call` on the UI thread the way a sent message runs: at once there;
// from a worker, in turn with the sent messages, and waited for. What a worker
// does to a window (show it, start its timer) goes this way. False, with the
// call dropped, when the queue is closed.
bool send_call(const std::function<void()>& call);

// The live target with this id, or nullptr. UI thread only.
MessageTarget* find_target(WindowId id);

// Window timers (UI thread): WM_TIMER with wParam = id every `ms` milliseconds
// until killed or until the target is destroyed. Setting an existing id
// restarts it.
bool set_timer(MessageTarget* target, unsigned id, unsigned ms);
bool kill_timer(MessageTarget* target, unsigned id);

// Runs the queue until nothing is pending (tests and modal loops).
void pump_messages();

}  // namespace platform
