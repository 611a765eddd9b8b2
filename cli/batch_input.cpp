/*
 * Reads a batch line by line from a file or standard input. Opening yields an object that owns the
 * stream and the buffer that getline grows, or a reason why there is none. Next hands out lines
 * until it returns false, and the stored error then tells an early stop from the end of the input.
 */
#include "cli/batch_input.h"

#include <sys/types.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/messages.h"

namespace kelvoran::cli {

std::optional<BatchInput> BatchInput::OpenFor(const std::string& path, RunStatus& status) {
    std::string error;
    std::optional<BatchInput> input = Open(path, error);
    if (!input) {
        Warn(error);
        status.Raise(kTrouble);
    }
    return input;
}

std::optional<BatchInput> BatchInput::Open(const std::string& path, std::string& error) {
    if (path == "-") return BatchInput(stdin, "standard input");
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot read " + Quote(path) + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return BatchInput(file, Quote(path));
}

BatchInput::BatchInput(BatchInput&& other) noexcept
    : file_(other.file_), name_(std::move(other.name_)), buffer_(other.buffer_), capacity_(other.capacity_) {
    // The moved-from object is still destroyed, so both pointers are cleared to keep it from
    // closing the stream or freeing the buffer a second time.
    other.file_ = nullptr;
    other.buffer_ = nullptr;
}

BatchInput::~BatchInput() {
    std::free(buffer_);
    if (file_ && file_ != stdin) std::fclose(file_);
}

bool BatchInput::Next(std::string& line) {
    errno = 0;
    const ssize_t got = getline(&buffer_, &capacity_, file_);  // lines of any length, NUL bytes kept
    if (got < 0) {
        if (std::ferror(file_)) error_ = "cannot read " + name_ + ": " + std::strerror(errno);
        return false;
    }
    line.assign(buffer_, static_cast<std::size_t>(got));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace kelvoran::cli
