#pragma once
// Keeps the session file current while the browser runs: the frame hands it
// the open pages whenever they change (at most once a second), and a worker
// thread of its own turns them into text and replaces the file, so the
// interface thread never waits for the disk. Only the newest session handed
// over is written; older ones still waiting are dropped.
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/core/SessionFile.h"

class SessionKeeper {
  public:
    // `path` is the session file; "" keeps nothing (no data folder).
    explicit SessionKeeper(std::string path);
    // Waits for the write in progress; a session still waiting is written.
    ~SessionKeeper();
    SessionKeeper(const SessionKeeper&) = delete;
    SessionKeeper& operator=(const SessionKeeper&) = delete;

    // Hands over the session as it now is, to be written soon.
    void Keep(platform::Session session);
    // Writes `session` now, on the calling thread, after the write in
    // progress, and writes nothing after it: the last word of a run that
    // ends. False when the file could not be written.
    bool WriteLast(const platform::Session& session);
    // Waits until every session handed over is written (tests, and the end).
    void Flush();
    // How many files were written, and whether the last write succeeded.
    int Writes() const;
    bool LastWriteOk() const;

    const std::string& Path() const { return m_strPath; }

  private:
    void Run();

    const std::string m_strPath;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::optional<platform::Session> m_pending;
    // A worker holds the file between taking a session and its rename.
    bool m_bWriting = false;
    bool m_bStopping = false;
    // Set by WriteLast: nothing is written after the run's last word.
    bool m_bSealed = false;
    int m_nWrites = 0;
    bool m_bLastOk = true;
    std::mutex m_fileMutex;
    std::thread m_worker;
};
