/*
 * Carries messages from any thread to the UI thread through one process-wide queue, drained by a
 * GLib source in the default main context. A post or a worker's send is appended under the queue's
 * lock and the context is then woken; the source pops messages one at a time, finds the target by
 * id and runs its window procedure. For a worker's send the result goes back through a shared
 * record on which the sender blocks, while a send made on the UI thread skips the queue. Worker
 * sends need attach_message_queue() first, and close_message_queue() ends all queueing.
 */
#include "platform/core/MessageQueue.h"

#include <glib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <unordered_map>

#include "platform/core/Barrier.h"

namespace platform {
namespace {

// A send from a worker: the UI thread fills in the result and wakes the sender.
struct PendingSend {
    std::mutex mu;
    std::condition_variable cv;
    // Lets the sender's wait ignore spurious wakeups, and return at once when finish() ran before
    // the wait began.
    bool done = false;
    LResult result = 0;

    void finish(LResult r) {
        std::lock_guard<std::mutex> lock(mu);
        result = r;
        done = true;
        cv.notify_all();
    }
};

struct Message {
    WindowId target;
    unsigned msg;
    WParam wp;
    LParam lp;
    std::shared_ptr<PendingSend> send;            // null for a posted message
    const std::function<void()>* call = nullptr;  // send_call's, instead of a target
};

struct Queue {
    // Guards the two deques and the closed flag, and publishes the context, source and UI thread
    // id to other threads.
    std::mutex mu;
    std::deque<Message> sent;  // served before posted ones, as senders wait
    std::deque<Message> posted;
    bool closed = false;
    GMainContext* context = nullptr;
    GSource* source = nullptr;
    std::thread::id ui_thread;

    // Not held together with mu anywhere, so the two locks need no order between them.
    std::mutex targets_mu;
    std::unordered_map<WindowId, MessageTarget*> targets;
    // Starts at 1, which leaves 0 free to mean no target; post_message refuses it.
    std::atomic<WindowId> next_id{1};

    // Timers belong to the UI thread only; no lock.
    std::map<std::pair<WindowId, unsigned>, guint> timers;
};

Queue& queue() {
    // Never destroyed: workers may still post while static objects go away.
    static Queue* q = new Queue;
    return *q;
}

bool has_messages(Queue& q) {
    std::lock_guard<std::mutex> lock(q.mu);
    return !q.sent.empty() || !q.posted.empty();
}

LResult deliver(const Message& m) {
    if (m.call) {
        call_guarded("queued call", *m.call);
        // Marks the call as taken up, so that send_call can tell it from the 0 that
        // close_message_queue() hands out.
        return 1;
    }
    // Looked up at delivery, not when queued, so a target destroyed in between yields null and the
    // answer 0.
    MessageTarget* t = find_target(m.target);
    return t ? t->deliver(m.msg, m.wp, m.lp) : 0;
}

// Pops one message, sent ones first. Taking one at a time keeps the queue
// consistent when a handler runs a nested loop that dispatches again.
bool pop_one(Queue& q, Message& out) {
    std::lock_guard<std::mutex> lock(q.mu);
    if (!q.sent.empty()) {
        out = std::move(q.sent.front());
        q.sent.pop_front();
        return true;
    }
    if (!q.posted.empty()) {
        out = std::move(q.posted.front());
        q.posted.pop_front();
        return true;
    }
    return false;
}

void dispatch_pending(Queue& q) {
    std::size_t budget;
    {
        std::lock_guard<std::mutex> lock(q.mu);
        // Only what is queued now: messages posted by the handlers wait for the
        // next round, so timers and input are not starved.
        budget = q.sent.size() + q.posted.size();
    }
    Message m;
    // With 2 sent and 3 posted messages the budget is 5. A nested loop inside a handler may drain
    // some of them first, and then pop_one ends the round early. A send arriving meanwhile is
    // served ahead of the posted ones and uses up one turn, leaving a posted message for the next
    // round.
    while (budget-- > 0 && pop_one(q, m)) {
        LResult r = deliver(m);
        if (m.send) {
            m.send->finish(r);
        }
    }
}

gboolean source_prepare(GSource*, gint* timeout) {
    *timeout = -1;
    // With nothing queued, the timeout of -1 lets the main loop sleep with no limit from this
    // source, so whoever adds a message must call wake().
    return has_messages(queue());
}

gboolean source_check(GSource*) {
    // Asked again after the poll, to catch messages queued while the loop slept.
    return has_messages(queue());
}

gboolean source_dispatch(GSource*, GSourceFunc, gpointer) {
    dispatch_pending(queue());
    return G_SOURCE_CONTINUE;
}

GSourceFuncs g_source_funcs = {source_prepare, source_check, source_dispatch, nullptr, {}, {}};

void wake(Queue& q) {
    GMainContext* ctx;
    {
        std::lock_guard<std::mutex> lock(q.mu);
        ctx = q.context;
    }
    // Null until the queue is attached; a message posted that early stays queued until the source
    // first runs.
    if (ctx) {
        g_main_context_wakeup(ctx);
    }
}

struct TimerData {
    WindowId target;
    unsigned id;
};

gboolean on_timer(gpointer data) {
    auto* td = static_cast<TimerData*>(data);
    if (MessageTarget* t = find_target(td->target)) {
        t->deliver(WM_TIMER, td->id, 0);
    }
    return G_SOURCE_CONTINUE;
}

// GLib calls this when the timer's source is destroyed, so removing the source is all it takes to
// release its data.
void free_timer(gpointer data) {
    delete static_cast<TimerData*>(data);
}

void remove_timers_of(WindowId id) {
    auto& timers = queue().timers;
    // Keys sort by window, then by timer id. For window 5 the walk starts at {5, 0} and stops at
    // the first key of window 6.
    for (auto it = timers.lower_bound({id, 0}); it != timers.end() && it->first.first == id;) {
        g_source_remove(it->second);
        it = timers.erase(it);
    }
}

}  // namespace

MessageTarget::MessageTarget() {
    Queue& q = queue();
    id_ = q.next_id.fetch_add(1);
    std::lock_guard<std::mutex> lock(q.targets_mu);
    q.targets[id_] = this;
}

MessageTarget::~MessageTarget() {
    Queue& q = queue();
    {
        std::lock_guard<std::mutex> lock(q.targets_mu);
        q.targets.erase(id_);
    }
    if (is_ui_thread()) {
        remove_timers_of(id_);
    }
}

LResult MessageTarget::deliver(unsigned msg, WParam wp, LParam lp) noexcept {
    // The class's name is looked up only for the benchmarks' probe.
    stall_probe::Scope timing("window procedure", static_cast<long>(msg),
                              stall_probe::g_on ? typeid(*this).name() : nullptr);
    return call_guarded("window procedure", LResult{0}, [&] { return window_proc(msg, wp, lp); });
}

void attach_message_queue() {
    Queue& q = queue();
    {
        std::lock_guard<std::mutex> lock(q.mu);
        // A second call changes nothing: the first caller stays the UI thread.
        if (q.source) {
            return;
        }
        q.ui_thread = std::this_thread::get_id();
        q.context = g_main_context_default();
        q.source = g_source_new(&g_source_funcs, sizeof(GSource));
        // Modal dialogs and menus run nested loops from inside a handler; the
        // queue must keep flowing there.
        g_source_set_can_recurse(q.source, TRUE);
        g_source_set_priority(q.source, G_PRIORITY_DEFAULT);
    }
    g_source_attach(q.source, q.context);
}

void close_message_queue() {
    Queue& q = queue();
    std::deque<Message> dropped;
    {
        std::lock_guard<std::mutex> lock(q.mu);
        // Set under the same lock that empties the queue, so no send can slip in afterwards and
        // wait for an answer that never comes.
        q.closed = true;
        dropped.swap(q.sent);
        q.posted.clear();
    }
    for (auto& m : dropped) {
        // Every message in the sent queue carries a pending record, so this needs no null check.
        m.send->finish(0);
    }
}

bool is_ui_thread() {
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mu);
    // Before attaching, the stored id is the default one, which matches no running thread, so the
    // answer is false everywhere.
    return q.ui_thread == std::this_thread::get_id();
}

bool post_message(WindowId target, unsigned msg, WParam wp, LParam lp) {
    Queue& q = queue();
    {
        std::lock_guard<std::mutex> lock(q.mu);
        if (q.closed || target == 0) {
            return false;
        }
        q.posted.push_back(Message{target, msg, wp, lp, nullptr, nullptr});
    }
    wake(q);
    return true;
}

bool post_message(const MessageTarget* target, unsigned msg, WParam wp, LParam lp) {
    return target && post_message(target->window_id(), msg, wp, lp);
}

LResult send_message(WindowId target, unsigned msg, WParam wp, LParam lp) {
    Queue& q = queue();
    // Queueing here would deadlock, as the UI thread would wait for a message that it alone
    // drains.
    if (is_ui_thread()) {
        return deliver(Message{target, msg, wp, lp, nullptr, nullptr});
    }
    // Shared with the queued message, so the mutex and condition variable outlive a sender that
    // wakes and returns while finish() is still unlocking.
    auto pending = std::make_shared<PendingSend>();
    {
        std::lock_guard<std::mutex> lock(q.mu);
        // Without a source nothing would drain the queue and the sender would block forever; a
        // post, which waits for nobody, is accepted that early.
        if (q.closed || !q.source) {
            return 0;
        }
        q.sent.push_back(Message{target, msg, wp, lp, pending, nullptr});
    }
    wake(q);
    std::unique_lock<std::mutex> lock(pending->mu);
    pending->cv.wait(lock, [&] { return pending->done; });
    return pending->result;
}

bool send_call(const std::function<void()>& call) {
    if (!call) {
        return false;
    }
    if (is_ui_thread()) {
        call();
        return true;
    }
    Queue& q = queue();
    auto pending = std::make_shared<PendingSend>();
    {
        std::lock_guard<std::mutex> lock(q.mu);
        if (q.closed || !q.source) {
            return false;
        }
        // The sender waits below, so the function outlives its run.
        q.sent.push_back(Message{0, 0, 0, 0, pending, &call});
    }
    wake(q);
    std::unique_lock<std::mutex> lock(pending->mu);
    pending->cv.wait(lock, [&] { return pending->done; });
    return pending->result == 1;
}

LResult send_message(MessageTarget* target, unsigned msg, WParam wp, LParam lp) {
    if (!target) {
        return 0;
    }
    return is_ui_thread() ? target->deliver(msg, wp, lp)
                          : send_message(target->window_id(), msg, wp, lp);
}

MessageTarget* find_target(WindowId id) {
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.targets_mu);
    auto it = q.targets.find(id);
    return it == q.targets.end() ? nullptr : it->second;
}

bool set_timer(MessageTarget* target, unsigned id, unsigned ms) {
    if (!target) {
        return false;
    }
    auto key = std::make_pair(target->window_id(), id);
    auto& timers = queue().timers;
    if (auto it = timers.find(key); it != timers.end()) {
        // The old source must go first, or both would tick for the same id.
        g_source_remove(it->second);
        timers.erase(it);
    }
    guint source = g_timeout_add_full(G_PRIORITY_DEFAULT, ms, on_timer,
                                      new TimerData{target->window_id(), id}, free_timer);
    timers[key] = source;
    return true;
}

bool kill_timer(MessageTarget* target, unsigned id) {
    if (!target) {
        return false;
    }
    auto& timers = queue().timers;
    auto it = timers.find({target->window_id(), id});
    if (it == timers.end()) {
        return false;
    }
    g_source_remove(it->second);
    timers.erase(it);
    return true;
}

void pump_messages() {
    // FALSE means do not block: the loop ends at the first iteration that dispatches nothing,
    // without waiting for timers not yet due.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

}  // namespace platform
