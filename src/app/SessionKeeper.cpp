#include "app/SessionKeeper.h"

#include <system_error>
#include <utility>

SessionKeeper::SessionKeeper(std::string path) : m_strPath(std::move(path)) {}

SessionKeeper::~SessionKeeper() {
    {
        std::lock_guard lock(m_mutex);
        m_bStopping = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void SessionKeeper::Keep(platform::Session session) {
    if (m_strPath.empty()) {
        return;
    }
    std::lock_guard lock(m_mutex);
    if (m_bSealed || m_bStopping) {
        return;
    }
    m_pending = std::move(session);
    if (!m_worker.joinable()) {
        try {
            m_worker = std::thread(&SessionKeeper::Run, this);
        } catch (const std::system_error&) {
            // Without a thread the session is written where it is handed
            // over: slower, but nothing is lost.
            platform::Session now = std::move(*m_pending);
            m_pending.reset();
            std::lock_guard file(m_fileMutex);
            m_bLastOk = platform::write_session_file(m_strPath, now);
            ++m_nWrites;
            return;
        }
    }
    m_wake.notify_one();
}

void SessionKeeper::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_bStopping || m_pending; });
        if (!m_pending) {
            return;
        }
        platform::Session session = std::move(*m_pending);
        m_pending.reset();
        m_bWriting = true;
        lock.unlock();
        bool ok = false;
        bool sealed = false;
        {
            std::lock_guard file(m_fileMutex);
            // A last word written meanwhile stays the file's.
            {
                std::lock_guard state(m_mutex);
                sealed = m_bSealed;
            }
            if (!sealed) {
                ok = platform::write_session_file(m_strPath, session);
            }
        }
        lock.lock();
        m_bWriting = false;
        if (!sealed) {
            ++m_nWrites;
            m_bLastOk = ok;
        }
        m_done.notify_all();
    }
}

bool SessionKeeper::WriteLast(const platform::Session& session) {
    if (m_strPath.empty()) {
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_bSealed = true;
        m_pending.reset();
    }
    std::lock_guard file(m_fileMutex);
    const bool ok = platform::write_session_file(m_strPath, session);
    std::lock_guard lock(m_mutex);
    ++m_nWrites;
    m_bLastOk = ok;
    return ok;
}

void SessionKeeper::Flush() {
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return !m_pending && !m_bWriting; });
}

int SessionKeeper::Writes() const {
    std::lock_guard lock(m_mutex);
    return m_nWrites;
}

bool SessionKeeper::LastWriteOk() const {
    std::lock_guard lock(m_mutex);
    return m_bLastOk;
}
