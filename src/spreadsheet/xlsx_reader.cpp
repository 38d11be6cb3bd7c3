// The xlsx reader: the package's relationships lead from the root to the
// workbook and from it to its sheets, shared strings and styles; part names
// compare without letter case, as the package format says, and element names
// by their local part, so a writer's namespace prefixes do not matter.
#include "spreadsheet/xlsx_reader.hpp"

#include <zip.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "domain/input_limits.hpp"
#include "domain/text.hpp"

namespace shop::spreadsheet {
namespace {

constexpr std::uint32_t last_sheet_row = 1'048'576;
constexpr std::uint32_t last_sheet_column = 16'384;

// libzip's and pugixml's texts start with a capital; this program's do not.
std::string lower_first(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::unexpected<CoreError> part_too_large(std::string_view part) {
    return invalid_input(fmt::format("the workbook part `{}` is larger than {} MiB uncompressed", part,
                                     max_part_bytes / (1024u * 1024u)));
}

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

// The part's bytes, none when the package has no such part. The directory's
// size is believed only when it already says too much: the inflated bytes
// are counted as they come, so a part that lies about its size is stopped
// at the bound, having cost no more memory than that.
Result<std::optional<std::string>> read_part(zip_t* archive, const std::string& name) {
    const zip_int64_t index = zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return std::optional<std::string>{};
    const auto at = static_cast<zip_uint64_t>(index);

    zip_stat_t stat;
    zip_stat_init(&stat);
    std::size_t claimed = 0;
    if (zip_stat_index(archive, at, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0) {
        if (stat.size > max_part_bytes) return part_too_large(name);
        claimed = static_cast<std::size_t>(stat.size);
    }

    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive, at, 0));
    if (!entry) {
        return repository_error(
            fmt::format("cannot read the workbook part `{}`: {}", name, lower_first(zip_strerror(archive))));
    }
    std::string bytes;
    bytes.reserve(claimed);
    std::array<char, 64 * 1024> chunk{};
    for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), chunk.data(), chunk.size());
        if (got < 0) {
            return repository_error(fmt::format("cannot read the workbook part `{}`: {}", name,
                                                lower_first(zip_file_strerror(entry.get()))));
        }
        if (got == 0) break;
        if (bytes.size() + static_cast<std::size_t>(got) > max_part_bytes) return part_too_large(name);
        bytes.append(chunk.data(), static_cast<std::size_t>(got));
    }
    return std::optional<std::string>{std::move(bytes)};
}

// A parsed part; the document points into the bytes, which it owns with it.
struct XmlPart {
    std::string bytes;
    pugi::xml_document document;
};

// Whitespace-only texts are kept when they are an element's only content,
// so a cell holding one blank reads as that blank. Entities are expanded
// only for the predefined ones and character references: pugixml neither
// follows a document type's definitions nor fetches anything.
constexpr unsigned xml_options = pugi::parse_default | pugi::parse_ws_pcdata_single;

Result<std::unique_ptr<XmlPart>> parse_part(std::string name, std::string bytes) {
    auto part = std::make_unique<XmlPart>();
    part->bytes = std::move(bytes);
    const pugi::xml_parse_result parsed =
        part->document.load_buffer_inplace(part->bytes.data(), part->bytes.size(), xml_options);
    if (!parsed) {
        return repository_error(fmt::format("the workbook part `{}` is not well-formed XML: {} at byte {}", name,
                                            lower_first(parsed.description()), parsed.offset));
    }
    return part;
}

// The part parsed, none when the package lacks it.
Result<std::unique_ptr<XmlPart>> read_xml_part(zip_t* archive, const std::string& name) {
    auto bytes = read_part(archive, name);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    if (!*bytes) return std::unique_ptr<XmlPart>{};
    return parse_part(name, std::move(**bytes));
}

std::string_view local_name(const char* name) {
    const std::string_view full(name);
    const auto colon = full.find(':');
    return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

pugi::xml_node child_named(pugi::xml_node parent, std::string_view name) {
    for (pugi::xml_node child : parent.children()) {
        if (child.type() == pugi::node_element && local_name(child.name()) == name) return child;
    }
    return {};
}

// An attribute by its local name; `prefixed` asks for one in a namespace
// ("r:id"), as opposed to the plain one of the same local name.
std::string_view attribute_of(pugi::xml_node node, std::string_view name, bool prefixed = false) {
    for (pugi::xml_attribute attribute : node.attributes()) {
        const std::string_view full(attribute.name());
        const bool has_prefix = full.find(':') != std::string_view::npos;
        if (has_prefix == prefixed && local_name(attribute.name()) == name) return attribute.value();
    }
    return {};
}

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A relationship's target as a part name: an absolute target from the
// package's root, a relative one from the folder of the part that names it.
std::string resolve_target(std::string_view source_folder, std::string_view target) {
    std::string joined = target.starts_with('/') ? std::string(target.substr(1))
                                                 : std::string(source_folder) + std::string(target);
    std::vector<std::string_view> segments;
    std::string_view rest = joined;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    std::string name;
    for (const auto segment : segments) {
        if (!name.empty()) name += '/';
        name += segment;
    }
    return name;
}

std::string folder_of(std::string_view part) {
    const auto slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

std::string relationships_of(std::string_view part) {
    const auto slash = part.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? part : part.substr(slash + 1);
    return folder_of(part) + "_rels/" + std::string(file) + ".rels";
}

struct Relationship {
    std::string type;
    std::string target;  // a part name
};

// The relationships of `part` by id; none at all when it has no
// relationships part.
Result<std::optional<std::unordered_map<std::string, Relationship>>> read_relationships(zip_t* archive,
                                                                                         std::string_view part) {
    auto xml = read_xml_part(archive, relationships_of(part));
    if (!xml) return std::unexpected(std::move(xml.error()));
    if (!*xml) return std::optional<std::unordered_map<std::string, Relationship>>{};
    std::unordered_map<std::string, Relationship> found;
    const std::string folder = folder_of(part);
    for (pugi::xml_node node : child_named((*xml)->document, "Relationships").children()) {
        if (local_name(node.name()) != "Relationship") continue;
        if (attribute_of(node, "TargetMode") == "External") continue;
        found[std::string(attribute_of(node, "Id"))] =
            Relationship{std::string(attribute_of(node, "Type")), resolve_target(folder, attribute_of(node, "Target"))};
    }
    return std::optional{std::move(found)};
}

// OOXML writes a character that XML cannot carry as "_xHHHH_" (and a literal
// "_x" followed by four hexadecimal digits and "_" with its underscore so
// escaped).
void append_unescaped(std::string& out, std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const auto mark = text.find("_x", at);
        if (mark == std::string_view::npos || mark + 7 > text.size()) break;
        int value = 0;
        bool escape = text[mark + 6] == '_';
        for (std::size_t i = 2; escape && i < 6; ++i) {
            const int digit = hex(text[mark + i]);
            escape = digit >= 0;
            value = value * 16 + digit;
        }
        if (!escape) {
            out.append(text.substr(at, mark + 2 - at));
            at = mark + 2;
            continue;
        }
        out.append(text.substr(at, mark - at));
        // A NUL would end the text in the C interfaces it may reach, and a
        // surrogate is no character at all.
        const bool scalar = value != 0 && (value < 0xD800 || value > 0xDFFF);
        append_utf8(out, scalar ? static_cast<char32_t>(value) : char32_t{0xFFFD});
        at = mark + 7;
    }
    out.append(text.substr(at));
}

void append_element_text(std::string& out, pugi::xml_node element) {
    for (pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) append_unescaped(out, child.value());
    }
}

// The text of a string item (<si> or <is>): its own <t>, or the <t> of each
// of its rich-text runs; phonetic readings are not part of the text.
void append_string_item(std::string& out, pugi::xml_node item) {
    for (pugi::xml_node child : item.children()) {
        const std::string_view name = local_name(child.name());
        if (name == "t") {
            append_element_text(out, child);
        } else if (name == "r") {
            append_element_text(out, child_named(child, "t"));
        }
    }
}

// Bytes that are not UTF-8 become U+FFFD from `from` on, so what is stored
// and shown is what the file can be taken to mean.
void repair_utf8_from(std::string& texts, std::size_t from) {
    if (!first_invalid_utf8(std::string_view(texts).substr(from))) return;
    std::string repaired = replace_invalid_utf8(std::string_view(texts).substr(from));
    texts.resize(from);
    texts += repaired;
}

bool longer_than_a_cell(std::string_view text) {
    return text.size() > max_cell_characters &&
           (text.size() > max_cell_characters * 4 || count_characters(text) > max_cell_characters);
}

std::unexpected<CoreError> text_too_long(std::string_view where) {
    return invalid_input(fmt::format("{} holds a text longer than {} characters", where, max_cell_characters));
}

struct SharedStrings {
    std::shared_ptr<std::string> texts = std::make_shared<std::string>();
    std::vector<std::pair<std::size_t, std::uint32_t>> items;  // offset and length of each
};

Result<SharedStrings> read_shared_strings(const pugi::xml_document& document) {
    SharedStrings shared;
    for (pugi::xml_node item : child_named(document, "sst").children()) {
        if (local_name(item.name()) != "si") continue;
        const std::size_t offset = shared.texts->size();
        append_string_item(*shared.texts, item);
        repair_utf8_from(*shared.texts, offset);
        if (longer_than_a_cell(std::string_view(*shared.texts).substr(offset))) {
            return text_too_long("the workbook's shared strings");
        }
        shared.items.emplace_back(offset, static_cast<std::uint32_t>(shared.texts->size() - offset));
    }
    return shared;
}

// What a number format makes of a number: a date or time of day, an elapsed
// time, or a plain number. Quoted and escaped literals and bracketed colours
// and conditions are no date letters; [h], [m] and [s] count elapsed time.
CellKind kind_of_format_code(std::string_view code) {
    bool date = false;
    for (std::size_t at = 0; at < code.size(); ++at) {
        const char c = code[at];
        if (c == '"') {
            const auto close = code.find('"', at + 1);
            if (close == std::string_view::npos) break;
            at = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++at;
        } else if (c == '[') {
            const auto close = code.find(']', at + 1);
            if (close == std::string_view::npos) break;
            const std::string_view inside = code.substr(at + 1, close - at - 1);
            if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) {
                return CellKind::Duration;
            }
            at = close;
        } else if (std::string_view("dDmMyYhHsS").find(c) != std::string_view::npos) {
            date = true;
        }
    }
    return date ? CellKind::Date : CellKind::Number;
}

CellKind kind_of_builtin_format(int id) {
    if ((id >= 14 && id <= 22) || id == 45 || id == 47 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) {
        return CellKind::Date;
    }
    if (id == 46) return CellKind::Duration;
    return CellKind::Number;
}

template <typename Integer>
std::optional<Integer> integer_of(std::string_view text) {
    Integer value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The kind of a number in each cell format, by the format's index.
std::vector<CellKind> read_number_kinds(const pugi::xml_document& document) {
    const pugi::xml_node style_sheet = child_named(document, "styleSheet");
    std::unordered_map<int, CellKind> custom;
    for (pugi::xml_node format : child_named(style_sheet, "numFmts").children()) {
        if (local_name(format.name()) != "numFmt") continue;
        if (auto id = integer_of<int>(attribute_of(format, "numFmtId"))) {
            custom[*id] = kind_of_format_code(attribute_of(format, "formatCode"));
        }
    }
    std::vector<CellKind> kinds;
    for (pugi::xml_node format : child_named(style_sheet, "cellXfs").children()) {
        if (local_name(format.name()) != "xf") continue;
        const int id = integer_of<int>(attribute_of(format, "numFmtId")).value_or(0);
        const auto found = custom.find(id);
        kinds.push_back(found != custom.end() ? found->second : kind_of_builtin_format(id));
    }
    return kinds;
}

// "B12" as column 2, row 12; none for anything else or a cell off the sheet.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_reference(std::string_view reference) {
    std::size_t at = 0;
    std::uint32_t column = 0;
    while (at < reference.size() && at < 3) {
        char c = reference[at];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') break;
        column = column * 26 + static_cast<std::uint32_t>(c - 'A' + 1);
        ++at;
    }
    if (at == 0) return std::nullopt;
    const auto row = integer_of<std::uint32_t>(reference.substr(at));
    if (!row || *row < 1 || *row > last_sheet_row || column > last_sheet_column) return std::nullopt;
    return std::pair{column, *row};
}

std::string_view trim_ascii(std::string_view text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// The number in its shortest exact decimal form, never in exponent form: the
// display rule of every number and date cell.
std::string number_text(double value) {
    std::array<char, 512> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    if (error != std::errc{}) return {};
    return {buffer.data(), end};
}

}  // namespace

struct Workbook::Parts {
    Archive archive;
    struct Sheet {
        std::string name;
        std::string part;
    };
    std::vector<Sheet> sheets;
    SharedStrings shared;
    std::vector<CellKind> number_kinds;
};

Workbook::Workbook(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

Result<Workbook> Workbook::open(std::string_view bytes) {
    // libzip takes no bytes at all for an archive without entries.
    if (bytes.empty()) return repository_error("not a zip archive");
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        std::string text = lower_first(zip_error_strerror(&error));
        zip_error_fini(&error);
        return repository_error(std::move(text));
    }
    Archive archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        zip_source_free(source);
        std::string text = lower_first(zip_error_strerror(&error));
        zip_error_fini(&error);
        return repository_error(std::move(text));
    }
    zip_error_fini(&error);

    auto parts = std::make_unique<Parts>();

    // The root's relationships name the workbook part; a package without
    // them is taken to keep it where every writer does.
    std::string workbook_part = "xl/workbook.xml";
    auto root = read_relationships(archive.get(), "");
    if (!root) return std::unexpected(std::move(root.error()));
    if (*root) {
        for (const auto& [id, relationship] : **root) {
            if (ends_with(relationship.type, "/officeDocument")) workbook_part = relationship.target;
        }
    }
    auto workbook = read_xml_part(archive.get(), workbook_part);
    if (!workbook) return std::unexpected(std::move(workbook.error()));
    if (!*workbook) return repository_error(fmt::format("the package has no workbook part `{}`", workbook_part));

    auto relationships = read_relationships(archive.get(), workbook_part);
    if (!relationships) return std::unexpected(std::move(relationships.error()));
    const auto links = std::move(*relationships).value_or(std::unordered_map<std::string, Relationship>{});

    for (pugi::xml_node sheet : child_named(child_named((*workbook)->document, "workbook"), "sheets").children()) {
        if (local_name(sheet.name()) != "sheet") continue;
        const auto link = links.find(std::string(attribute_of(sheet, "id", true)));
        if (link == links.end() || !ends_with(link->second.type, "/worksheet")) continue;
        parts->sheets.push_back({std::string(attribute_of(sheet, "name")), link->second.target});
    }

    std::string shared_part;
    std::string styles_part;
    for (const auto& [id, relationship] : links) {
        if (ends_with(relationship.type, "/sharedStrings")) shared_part = relationship.target;
        if (ends_with(relationship.type, "/styles")) styles_part = relationship.target;
    }
    if (!shared_part.empty()) {
        auto xml = read_xml_part(archive.get(), shared_part);
        if (!xml) return std::unexpected(std::move(xml.error()));
        if (*xml) {
            auto shared = read_shared_strings((*xml)->document);
            if (!shared) return std::unexpected(std::move(shared.error()));
            parts->shared = std::move(*shared);
        }
    }
    if (!styles_part.empty()) {
        auto xml = read_xml_part(archive.get(), styles_part);
        if (!xml) return std::unexpected(std::move(xml.error()));
        if (*xml) parts->number_kinds = read_number_kinds((*xml)->document);
    }

    parts->archive = std::move(archive);
    return Workbook(std::move(parts));
}

std::vector<std::string> Workbook::sheet_names() const {
    std::vector<std::string> names;
    for (const auto& sheet : parts_->sheets) names.push_back(sheet.name);
    return names;
}

Result<SheetRange> Workbook::read_sheet(std::string_view name) const {
    const auto sheet = std::ranges::find(parts_->sheets, name, &Parts::Sheet::name);
    if (sheet == parts_->sheets.end()) return repository_error(fmt::format("the workbook has no sheet `{}`", name));
    auto xml = read_xml_part(parts_->archive.get(), sheet->part);
    if (!xml) return std::unexpected(std::move(xml.error()));
    if (!*xml) return repository_error(fmt::format("the package has no sheet part `{}`", sheet->part));

    SheetRange range;
    range.shared_texts_ = parts_->shared.texts;
    // Every boolean cell points at one of these two texts.
    range.texts_ = "falsetrue";
    std::uint32_t low_row = last_sheet_row, high_row = 0, low_column = last_sheet_column, high_column = 0;

    auto store = [&](std::uint32_t row, std::uint32_t column, CellKind kind, bool shared, std::size_t offset,
                     std::size_t length) -> Result<void> {
        range.cells_.push_back({row, column, kind, shared, static_cast<std::uint32_t>(length), offset});
        low_row = std::min(low_row, row);
        high_row = std::max(high_row, row);
        low_column = std::min(low_column, column);
        high_column = std::max(high_column, column);
        // The span only grows, so a sheet past a bound is refused as soon
        // as its cells show it, before the rest of it takes memory.
        if (high_row - low_row + 1 > max_sheet_rows) {
            return invalid_input(fmt::format("the sheet `{}` has more than {} rows", name, max_sheet_rows));
        }
        if (high_column - low_column + 1 > max_sheet_columns) {
            return invalid_input(fmt::format("the sheet `{}` uses more than {} columns", name, max_sheet_columns));
        }
        return {};
    };
    // A text of the sheet's own, kept unless it is empty.
    auto store_own = [&](std::uint32_t row, std::uint32_t column, CellKind kind,
                         const auto& append) -> Result<void> {
        const std::size_t offset = range.texts_.size();
        append(range.texts_);
        repair_utf8_from(range.texts_, offset);
        if (range.texts_.size() == offset) return {};
        if (longer_than_a_cell(std::string_view(range.texts_).substr(offset))) {
            return text_too_long(fmt::format("the sheet `{}`", name));
        }
        return store(row, column, kind, false, offset, range.texts_.size() - offset);
    };

    const pugi::xml_node data = child_named(child_named((*xml)->document, "worksheet"), "sheetData");
    std::uint32_t row = 0;
    for (pugi::xml_node row_node : data.children()) {
        if (local_name(row_node.name()) != "row") continue;
        const std::string_view row_attribute = attribute_of(row_node, "r");
        if (row_attribute.empty()) {
            ++row;
        } else {
            const auto number = integer_of<std::uint32_t>(row_attribute);
            if (!number || *number < 1 || *number > last_sheet_row) {
                return repository_error(fmt::format("the sheet `{}` has a row numbered `{}`", name, row_attribute));
            }
            row = *number;
        }
        if (row > last_sheet_row) return repository_error(fmt::format("the sheet `{}` has rows past the last", name));

        std::uint32_t column = 0;
        for (pugi::xml_node cell : row_node.children()) {
            if (local_name(cell.name()) != "c") continue;
            const std::string_view reference = attribute_of(cell, "r");
            std::uint32_t cell_row = row;
            if (reference.empty()) {
                ++column;
                if (column > last_sheet_column) {
                    return repository_error(fmt::format("the sheet `{}` has cells past the last column", name));
                }
            } else {
                const auto position = parse_reference(reference);
                if (!position) {
                    return repository_error(
                        fmt::format("the sheet `{}` has a cell at `{}`", name, echo_prefix(reference)));
                }
                column = position->first;
                cell_row = position->second;
            }

            const std::string_view type = attribute_of(cell, "t");
            const pugi::xml_node value_node = child_named(cell, "v");
            const std::string_view value = value_node ? std::string_view(value_node.child_value()) : std::string_view{};
            Result<void> stored;
            if (type == "inlineStr") {
                const pugi::xml_node item = child_named(cell, "is");
                stored = store_own(cell_row, column, CellKind::Text, [&](std::string& out) {
                    if (item) {
                        append_string_item(out, item);
                    } else {
                        append_unescaped(out, value);
                    }
                });
            } else if (!value_node) {
                continue;  // a formatted cell without a value
            } else if (type == "s") {
                const auto index = integer_of<std::size_t>(trim_ascii(value));
                if (!index || *index >= parts_->shared.items.size()) {
                    return repository_error(fmt::format("the sheet `{}` names shared string `{}`, which the workbook lacks",
                                                        name, echo_prefix(value)));
                }
                const auto [offset, length] = parts_->shared.items[*index];
                if (length == 0) continue;
                stored = store(cell_row, column, CellKind::Text, true, offset, length);
            } else if (type == "str" || type == "e" || type == "d") {
                const CellKind kind = type == "e" ? CellKind::Error : type == "d" ? CellKind::Date : CellKind::Text;
                stored = store_own(cell_row, column, kind, [&](std::string& out) { append_unescaped(out, value); });
            } else if (type == "b") {
                const std::string_view flag = trim_ascii(value);
                const bool truth = flag == "1" || flag == "true";
                stored = store(cell_row, column, CellKind::Boolean, false, truth ? 5 : 0, truth ? 4 : 5);
            } else {
                const std::string_view digits = trim_ascii(value);
                if (digits.empty()) continue;
                double number = 0;
                const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
                if (error != std::errc{} || end != digits.data() + digits.size()) {
                    return repository_error(fmt::format("the sheet `{}` holds `{}` in a number cell", name,
                                                        echo_prefix(digits)));
                }
                const auto style = integer_of<std::size_t>(attribute_of(cell, "s"));
                const CellKind kind = style && *style < parts_->number_kinds.size() ? parts_->number_kinds[*style]
                                                                                   : CellKind::Number;
                stored = store_own(cell_row, column, kind, [&](std::string& out) { out += number_text(number); });
            }
            if (!stored) return std::unexpected(std::move(stored.error()));
        }
    }
    // The document and its bytes go before the cells are sorted.
    xml->reset();

    if (range.cells_.empty()) return range;
    // A cell given twice keeps its last value.
    std::ranges::stable_sort(range.cells_, [](const SheetRange::StoredCell& a, const SheetRange::StoredCell& b) {
        return std::pair{a.row, a.column} < std::pair{b.row, b.column};
    });
    std::vector<SheetRange::StoredCell> unique;
    unique.reserve(range.cells_.size());
    for (const auto& cell : range.cells_) {
        if (!unique.empty() && unique.back().row == cell.row && unique.back().column == cell.column) {
            unique.back() = cell;
        } else {
            unique.push_back(cell);
        }
    }
    range.cells_ = std::move(unique);
    range.first_row_ = low_row;
    range.first_column_ = low_column;
    range.row_count_ = high_row - low_row + 1;
    range.column_count_ = high_column - low_column + 1;
    range.row_starts_.assign(range.row_count_ + 1, static_cast<std::uint32_t>(range.cells_.size()));
    for (std::size_t i = range.cells_.size(); i-- > 0;) {
        auto& cell = range.cells_[i];
        cell.row -= low_row;
        cell.column -= low_column;
        range.row_starts_[cell.row] = static_cast<std::uint32_t>(i);
    }
    // A row without cells starts where the next row does.
    for (std::size_t r = range.row_count_; r-- > 0;) {
        range.row_starts_[r] = std::min(range.row_starts_[r], range.row_starts_[r + 1]);
    }
    return range;
}

const SheetRange::StoredCell* SheetRange::find(std::uint32_t row, std::uint32_t column) const {
    if (row >= row_count_ || column >= column_count_) return nullptr;
    const auto begin = cells_.begin() + row_starts_[row];
    const auto end = cells_.begin() + row_starts_[row + 1];
    const auto found = std::lower_bound(begin, end, column,
                                        [](const StoredCell& cell, std::uint32_t wanted) { return cell.column < wanted; });
    return found != end && found->column == column ? &*found : nullptr;
}

CellKind SheetRange::kind(std::uint32_t row, std::uint32_t column) const {
    const StoredCell* cell = find(row, column);
    return cell ? cell->kind : CellKind::Empty;
}

std::string_view SheetRange::text(std::uint32_t row, std::uint32_t column) const {
    const StoredCell* cell = find(row, column);
    if (!cell) return {};
    const std::string& texts = cell->shared ? *shared_texts_ : texts_;
    return std::string_view(texts).substr(cell->offset, cell->length);
}

}  // namespace shop::spreadsheet
