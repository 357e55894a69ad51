#pragma once

// A growable byte buffer whose growth leaves the new bytes as they are instead of
// clearing them: for contents that are about to be written whole (an expanded
// entry, a file read from disk). Reused across entries, it costs neither a clear
// nor fresh pages once it has reached the largest size.

#include <cstdint>
#include <memory>
#include <vector>

namespace core {

template <class T>
class DefaultInitAllocator : public std::allocator<T> {
  public:
    using std::allocator<T>::allocator;
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    // Without arguments an element is default-initialised: a byte is left as it is.
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        std::allocator_traits<std::allocator<T>>::construct(static_cast<std::allocator<T>&>(*this),
                                                            p, std::forward<Args>(args)...);
    }
};

using ByteBuffer = std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>>;

}  // namespace core
