#pragma once
// A growing array of 32-bit values under its own lock; the application keeps
// the loaded site-icon handles in one, indexed by icon number.
#include <cstdint>
#include <vector>

#include "common/CMyMutex.h"

class CDWordArrayEx : public CMyMutex {
  public:
    // Appends `value` and returns its index.
    int Add(std::uint32_t value);
    // The element at `index`; std::out_of_range for an index below 0 or not
    // below the size.
    std::uint32_t GetAt(int index) const;
    int GetSize() const;

  private:
    std::vector<std::uint32_t> m_arrValues;
};
