// The terminal role file terminal_config.json, as the services see it.
// Implemented by the start-up layer over the application configuration folder.
#pragma once

#include "domain/device_records.hpp"
#include "domain/error.hpp"

namespace shop {

class TerminalConfigStore {
public:
    virtual ~TerminalConfigStore() = default;

    // Whether the file's metadata can be read; never fails.
    virtual bool exists() = 0;

    // Creates the folder ("failed to create config directory: {}") and writes
    // the role as indented JSON ("failed to serialize terminal config: {}",
    // "failed to write terminal config: {}"), all Repository errors.
    virtual Result<void> save(const TerminalConfig& config) = 0;

    // A missing file reads as the primary role; "failed to read terminal
    // config: {}" and "terminal config file is corrupt: {}" are Repository errors.
    virtual Result<TerminalConfig> load() = 0;
};

}  // namespace shop
