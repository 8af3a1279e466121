#pragma once
// The one cleanup holder: a std::unique_ptr that frees its object with a C
// library's own function, such as Holder<CURL, curl_easy_cleanup> or
// Holder<cairo_surface_t, cairo_surface_destroy>. Nothing is called for a
// null pointer.
#include <memory>

namespace platform {

template <auto Free>
struct FreeWith {
    template <typename T>
    void operator()(T* p) const {
        Free(p);
    }
};

template <typename T, auto Free>
using Holder = std::unique_ptr<T, FreeWith<Free>>;

}  // namespace platform
