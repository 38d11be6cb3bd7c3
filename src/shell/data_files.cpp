// The checks of the local-file scheme, in the order that refuses cheapest first.
#include "shell/data_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <system_error>

#include <fmt/format.h>

#include "domain/business_logo.hpp"
#include "platform/file_io.hpp"
#include "shell/asset_serving.hpp"

namespace shop::shell {
namespace {

namespace fs = std::filesystem;

// The content type follows from the extension, as for the interface's files.
struct Picture {
    std::string_view extension;
    PictureFormat format;
};

constexpr std::array<Picture, 3> pictures{{
    {".png", PictureFormat::Png},
    {".jpg", PictureFormat::Jpeg},
    {".jpeg", PictureFormat::Jpeg},
}};

std::unexpected<DataFileRefusal> refuse(int status, std::string text) {
    return std::unexpected(DataFileRefusal{status, std::move(text)});
}

// Component by component, so "/data/app2" is not taken to lie below "/data/app".
bool lies_below(const fs::path& file, const fs::path& folder) {
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
        if (d->empty()) continue;  // a trailing separator
        if (f == file.end() || *f != *d) return false;
    }
    return f != file.end();
}

const Picture* picture_for(const fs::path& file) {
    std::string extension = file.extension().string();
    std::ranges::transform(extension, extension.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    for (const auto& picture : pictures) {
        if (picture.extension == extension) return &picture;
    }
    return nullptr;
}

}  // namespace

std::expected<DataFile, DataFileRefusal> read_data_file(const fs::path& data_folder, std::string_view encoded_path,
                                                        std::size_t limit) {
    encoded_path = encoded_path.substr(0, std::min(encoded_path.find('?'), encoded_path.find('#')));
    const auto decoded = percent_decode(encoded_path);
    if (!decoded || decoded->find('\0') != std::string::npos) return refuse(404, "not found");
    std::string_view text = *decoded;
    if (text.starts_with("//")) text.remove_prefix(1);
    const fs::path requested(text);
    if (!requested.is_absolute()) return refuse(404, "not found");

    std::error_code error;
    const fs::path folder = fs::canonical(data_folder, error);
    if (error) return refuse(404, "not found");
    const fs::path file = fs::canonical(requested, error);
    if (error) return refuse(404, "not found");
    if (!lies_below(file, folder)) return refuse(403, "the file is outside the data folder");
    const Picture* picture = picture_for(file);
    if (picture == nullptr) return refuse(403, "only pictures are served");

    // The path is fully resolved, so a link here was put in since: refuse it.
    const platform::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.is_open()) return refuse(404, "not found");
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return refuse(403, "not a regular file");
    const auto too_large = [&] { return refuse(413, fmt::format("the file is larger than {} bytes", limit)); };
    if (static_cast<std::size_t>(info.st_size) > limit) return too_large();

    // The file may have grown since fstat, so the limit holds for the read too.
    auto bytes = platform::read_all(fd.get(), limit);
    if (!bytes && bytes.error() == std::errc::file_too_large) return too_large();
    if (!bytes) return refuse(500, fmt::format("cannot read the file: {}", bytes.error().message()));
    DataFile result{std::move(*bytes), std::string(content_type_for(file.string()))};
    if (picture_format(result.bytes) != picture->format) {
        return refuse(403, "the file is not the picture its name says");
    }
    return result;
}

}  // namespace shop::shell
