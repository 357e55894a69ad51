#include "win/archive_input.h"

namespace kvr {

void ArchiveInput::fill() {
    while (!atEnd_ && end_ < buffer_.size()) {
        std::size_t got = 0;
        if (!file_->read(std::span(buffer_).subspan(end_), got)) {
            failed_ = atEnd_ = true;
            return;
        }
        if (got == 0)
            atEnd_ = true;
        end_ += got;
        read_ += got;
    }
}

bool ArchiveInput::readHeader(core::Header& header) {
    buffer_.resize(kPiece);
    for (;;) {
        fill();
        // A read that failed after the header is the data area's failure.
        if (core::ParseHeader(std::span(buffer_).first(end_), header) == core::HeaderStatus::Ok)
            break;
        if (atEnd_)
            return false;
        // A header longer than the buffer: parse it again from the start, with room
        // for twice as much.
        buffer_.resize(buffer_.size() * 2);
    }
    begin_ = header.dataStart;
    return true;
}

std::span<const std::uint8_t> ArchiveInput::peek() {
    if (begin_ == end_) {
        begin_ = end_ = 0;
        // Back to a piece's size once a long header has been read.
        if (buffer_.size() > kPiece) {
            buffer_.resize(kPiece);
            buffer_.shrink_to_fit();
        }
        fill();
    }
    return std::span(buffer_).subspan(begin_, end_ - begin_);
}

}  // namespace kvr
