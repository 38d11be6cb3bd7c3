// A device put in front of a file's writer that fails on cue, as a full disk
// or a failing drive would: after letting a number of bytes through to the
// real file, on flush or on sync. The bytes it lets through really reach the
// temporary file, so a test sees that a half-written file is removed.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/file_io.hpp"

namespace shop::platform::testing {

struct WriteFault {
    std::string name;
    // The files written before the failing one go through untouched: a save
    // that writes a key and then the role file can fail at either.
    std::size_t files_before = 0;
    // How many bytes reach the file before the write fails; none: every byte.
    std::optional<std::size_t> bytes_before_failure = std::nullopt;
    bool fail_flush = false;
    bool fail_sync = false;
};

inline std::error_code no_space() { return std::make_error_code(std::errc::no_space_on_device); }
inline std::error_code io_failure() { return std::make_error_code(std::errc::io_error); }

// The text each fault ends a write with.
inline std::string fault_text(const WriteFault& fault) {
    return (fault.bytes_before_failure ? no_space() : io_failure()).message();
}

class FailingWriter final : public FileWriter {
public:
    FailingWriter(std::unique_ptr<FileWriter> file, WriteFault fault)
        : file_(std::move(file)), fault_(std::move(fault)) {}

    std::error_code write(std::string_view bytes) override {
        if (!fault_.bytes_before_failure) return file_->write(bytes);
        const std::size_t allowed = std::min(bytes.size(), *fault_.bytes_before_failure - passed_);
        if (auto error = file_->write(bytes.substr(0, allowed))) return error;
        passed_ += allowed;
        return allowed < bytes.size() ? no_space() : std::error_code();
    }
    std::error_code flush() override { return fault_.fail_flush ? io_failure() : file_->flush(); }
    std::error_code sync() override { return fault_.fail_sync ? io_failure() : file_->sync(); }

private:
    std::unique_ptr<FileWriter> file_;
    WriteFault fault_;
    std::size_t passed_ = 0;
};

// A seam whose writers fail as `fault` says, from its files_before-th file on.
inline WriterSeam failing_seam(WriteFault fault) {
    auto files_seen = std::make_shared<std::size_t>(0);
    return [fault = std::move(fault), files_seen](std::unique_ptr<FileWriter> file) -> std::unique_ptr<FileWriter> {
        if ((*files_seen)++ < fault.files_before) return file;
        return std::make_unique<FailingWriter>(std::move(file), fault);
    };
}

// The faults every whole-file write is tried against: a write that stops
// after several byte counts, then a flush and a sync that fail.
inline std::vector<WriteFault> write_faults(std::size_t files_before = 0) {
    std::vector<WriteFault> faults;
    for (const std::size_t bytes : std::array<std::size_t, 4>{0, 1, 7, 20}) {
        faults.push_back({.name = fmt::format("write stops after {} bytes", bytes),
                          .files_before = files_before,
                          .bytes_before_failure = bytes});
    }
    faults.push_back({.name = "flush fails", .files_before = files_before, .fail_flush = true});
    faults.push_back({.name = "sync fails", .files_before = files_before, .fail_sync = true});
    return faults;
}

}  // namespace shop::platform::testing
