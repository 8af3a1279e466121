#pragma once
// The lock shared by the site-icon table and the icon handle array: one
// re-entrant mutex per object, so a method that holds the lock may call
// another that takes it again.
#include <mutex>

class CMyMutex {
  public:
    CMyMutex() = default;
    virtual ~CMyMutex() = default;
    CMyMutex(const CMyMutex&) = delete;
    CMyMutex& operator=(const CMyMutex&) = delete;

    void Lock() const { m_cs.lock(); }
    void Unlock() const { m_cs.unlock(); }
    // Holds the lock until the returned object goes out of scope, also when
    // an exception leaves the scope.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> ScopedLock() const {
        return std::unique_lock<std::recursive_mutex>(m_cs);
    }

  private:
    mutable std::recursive_mutex m_cs;
};
