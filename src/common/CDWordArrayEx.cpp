/*
 * Appends and reads values under the inherited lock, held for the whole of each call, so threads
 * can share one array.
 */
#include "common/CDWordArrayEx.h"

#include <stdexcept>

int CDWordArrayEx::Add(std::uint32_t value) {
    auto lock = ScopedLock();
    m_arrValues.push_back(value);
    // Still under the lock, so another thread's Add cannot shift this index.
    return static_cast<int>(m_arrValues.size()) - 1;
}

std::uint32_t CDWordArrayEx::GetAt(int index) const {
    auto lock = ScopedLock();
    if (index < 0 || static_cast<std::size_t>(index) >= m_arrValues.size()) {
        throw std::out_of_range("CDWordArrayEx::GetAt");
    }
    return m_arrValues[static_cast<std::size_t>(index)];
}

int CDWordArrayEx::GetSize() const {
    auto lock = ScopedLock();
    return static_cast<int>(m_arrValues.size());
}
