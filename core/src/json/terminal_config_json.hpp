// The JSON form of the terminal role file: an object tagged by "role"
// ("primary" or "secondary"), the secondary's address, port and device token
// beside the tag. The token never appears in a refusal.
#pragma once

#include <string>
#include <string_view>

#include "domain/device_records.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"

namespace shop::json {

ReadResult<TerminalConfig> read_terminal_config(const Value& value);

// The file's text; a syntax error is reported with its line and column.
ReadResult<TerminalConfig> read_terminal_config_text(std::string_view text);

// Indented by two blanks per level, "role" first, an absent token as null.
std::string write_terminal_config(const TerminalConfig& config);

}  // namespace shop::json
