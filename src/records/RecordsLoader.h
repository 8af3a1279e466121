#pragma once
// The start-up loader: one worker that reads the bookmarks, then the URL
// history store, into the record lists, handing its records over under the
// lists' lock in batches, and tells a window when it has finished. It runs
// once a run; the interface thread never waits for it.
#include <atomic>
#include <functional>
#include <thread>

#include "platform/core/MessageQueue.h"

class RecordsLoader {
  public:
    // What the worker runs; by default LoadBookmarks() then LoadHistory().
    using Work = std::function<void()>;

    RecordsLoader();
    explicit RecordsLoader(Work work);
    // Waits for a worker still running: the lists it fills outlive it only
    // as long as the process does.
    ~RecordsLoader();
    RecordsLoader(const RecordsLoader&) = delete;
    RecordsLoader& operator=(const RecordsLoader&) = delete;

    // Starts the worker, once; later calls do nothing. When it has finished
    // it posts `notify` the message `msg`. A worker that cannot be started
    // counts as finished, with nothing loaded.
    void Start(const platform::MessageTarget* notify, unsigned msg);
    bool Started() const { return m_bStarted; }
    // True once the worker has handed over everything.
    bool Finished() const { return m_bFinished.load(); }

  private:
    Work m_work;
    bool m_bStarted = false;
    std::atomic<bool> m_bFinished{false};
    std::thread m_thread;
};
