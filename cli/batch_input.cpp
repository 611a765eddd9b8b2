#include "cli/batch_input.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "cli/messages.h"
#include "host/utf.h"

namespace kelvoran::cli {

namespace {

// Read as it comes (a line is answered before the next is typed), at most this much at a time.
constexpr std::size_t kReadBytes = 64 * 1024;

std::atomic<std::size_t> line_in_progress{0};

std::size_t LongestFold() {
    static const std::size_t longest = host::LongestRecordFold(host::ForgivingSearch());
    return longest;
}

}  // namespace

std::size_t BatchInput::LineInProgress() { return line_in_progress.load(); }

std::optional<BatchInput> BatchInput::OpenFor(const std::string& path, RunStatus& status,
                                              std::optional<host::QueryUse> use) {
    std::string error;
    std::optional<BatchInput> input = Open(path, error, use);
    if (!input) {
        Warn(error);
        status.Raise(kTrouble);
    }
    return input;
}

std::optional<BatchInput> BatchInput::Open(const std::string& path, std::string& error,
                                           std::optional<host::QueryUse> use) {
    if (path == "-") return BatchInput(stdin, "standard input", use);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot read " + Quote(path) + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return BatchInput(file, Quote(path), use);
}

BatchInput::BatchInput(std::FILE* file, std::string name, std::optional<host::QueryUse> use)
    : file_(file), name_(std::move(name)), use_(use), buffer_(new char[kReadBytes]) {}

BatchInput::BatchInput(BatchInput&& other) noexcept
    : file_(other.file_),
      name_(std::move(other.name_)),
      use_(other.use_),
      buffer_(std::move(other.buffer_)),
      begin_(other.begin_),
      end_(other.end_),
      lines_(other.lines_),
      error_(std::move(other.error_)) {
    other.file_ = nullptr;
}

BatchInput::~BatchInput() {
    if (file_ && file_ != stdin) std::fclose(file_);
}

bool BatchInput::Refill() {
    begin_ = end_ = 0;
    for (;;) {
        const ssize_t got = ::read(fileno(file_), buffer_.get(), kReadBytes);
        if (got > 0) {
            end_ = static_cast<std::size_t>(got);
            return true;
        }
        if (got == 0) return false;
        if (errno == EINTR) continue;
        error_ = "cannot read " + name_ + ": " + std::strerror(errno);
        return false;
    }
}

void BatchInput::Take(BatchLine& line, std::string_view piece) {
    line.bytes += piece.size();
    if (line.problem || piece.empty()) return;
    if (line.whole) {
        if (line.text.size() + piece.size() <= kKeptLineBytes) {
            line.text += piece;
            if (validator_.Add(piece)) line.problem = validator_.problem();
            return;
        }
        // Too long to keep: from here on only what its searches use is kept.
        line.whole = false;
        line.start = line.text.substr(0, kLineStartBytes);
        validator_ = {};
        if (use_) {
            bounded_.emplace(*use_, LongestFold());
            code_points_.clear();
            validator_.Add(line.text, &code_points_);
            bounded_->Add(code_points_);
        } else {
            validator_.Add(line.text);
        }
        std::string().swap(line.text);
    }
    const bool decode = bounded_ && !bounded_->settled();
    code_points_.clear();
    if (validator_.Add(piece, decode ? &code_points_ : nullptr)) {
        line.problem = validator_.problem();
    } else if (decode) {
        bounded_->Add(code_points_);
    }
}

bool BatchInput::LineReady() const {
    return begin_ < end_ && std::memchr(buffer_.get() + begin_, '\n', end_ - begin_) != nullptr;
}

bool BatchInput::Next(BatchLine& line) {
    line = BatchLine{};
    validator_ = {};
    bounded_.reset();
    bool any = false;
    bool carriage_return = false;  // the piece before ended in CR, held back: it may end the line
    for (;;) {
        if (begin_ == end_ && !Refill()) {
            if (error_ || !any) return false;
            break;  // the last line, without a line end
        }
        if (!any) line_in_progress = line.number = ++lines_;
        any = true;
        const char* data = buffer_.get() + begin_;
        const std::size_t available = end_ - begin_;
        const auto* newline = static_cast<const char*>(std::memchr(data, '\n', available));
        const std::size_t size = newline ? static_cast<std::size_t>(newline - data) : available;
        if (carriage_return && size > 0) Take(line, "\r");
        carriage_return = size > 0 && data[size - 1] == '\r';
        Take(line, std::string_view(data, carriage_return ? size - 1 : size));
        begin_ += newline ? size + 1 : size;
        if (newline) break;
    }
    if (!line.problem && validator_.Finish()) line.problem = validator_.problem();
    if (!line.whole) {
        if (bounded_ && !line.problem && !bounded_->complete()) {
            line.refusal = "holds more than " + std::to_string(host::kMostExactFilterTerms) +
                           " characters of distinct terms, more than a line is read for";
        } else if (bounded_ && !line.problem) {
            for (const char32_t c : bounded_->Text()) host::AppendUtf8(line.text, c);
        }
        bounded_.reset();
    }
    return true;
}

}  // namespace kelvoran::cli
