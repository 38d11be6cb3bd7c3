// The search and paging of the SQLite list queries, for the in-memory fakes:
// a LIKE '%text%' that ignores ASCII case, and LIMIT/OFFSET over rows already
// in name order.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>
#include <vector>

#include "domain/records.hpp"

namespace shop::testing {

inline bool contains_ignoring_ascii_case(std::string_view text, std::string_view part) {
    auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    auto found = std::search(text.begin(), text.end(), part.begin(), part.end(),
                             [&](char a, char b) { return lower(static_cast<unsigned char>(a)) ==
                                                          lower(static_cast<unsigned char>(b)); });
    return found != text.end() || part.empty();
}

template <typename T>
Page<T> page_of(const std::vector<T>& matching, const PageRequest& request) {
    Page<T> page;
    page.total_count = static_cast<std::int64_t>(matching.size());
    std::int64_t offset = 0;
    // A page far past the end is simply empty, never a wrapped offset.
    if (__builtin_mul_overflow(request.page - 1, request.page_size, &offset)) return page;
    const auto skip = static_cast<std::size_t>(offset);
    for (std::size_t i = skip; i < matching.size() && page.items.size() < static_cast<std::size_t>(request.page_size);
         ++i) {
        page.items.push_back(matching[i]);
    }
    return page;
}

// Byte order, like SQLite's default collation; equal names keep id order.
template <typename T>
void sort_by_name(std::vector<T>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const T& a, const T& b) { return a.name < b.name; });
}

}  // namespace shop::testing
