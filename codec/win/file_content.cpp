#include "win/file_content.h"

#include <algorithm>

namespace kvr {

const std::uint8_t* FileContent::view(std::uint64_t offset, std::size_t length) {
    if (status_ == ReadStatus::Ok &&
        (offset < start_ || offset - start_ + length > window_.size())) {
        // The next window from the stretch asked for on, as far as the file goes.
        const std::uint64_t left = file_.size() - offset;
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, std::max(kWindow, length)));
        start_ = offset;
        status_ = file_.mapRange(offset, size, window_);
        if (status_ != ReadStatus::Ok)
            window_ = {};
    }
    if (status_ != ReadStatus::Ok) {
        zeros_.assign(length, 0);
        return zeros_.data();
    }
    return window_.data() + (offset - start_);
}

}  // namespace kvr
