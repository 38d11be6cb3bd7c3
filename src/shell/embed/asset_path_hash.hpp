// The hash that places an asset path in the embedded table's slots. The
// generator searches a seed for which no two paths share a slot; the generated
// table uses the same function, so the two can never disagree.
#pragma once

#include <cstdint>
#include <string_view>

namespace shop::shell {

// FNV-1a over the seed's bytes and then the path, finished with a 64-bit
// mixer so that the low bits, which pick the slot, depend on every byte.
constexpr std::uint64_t asset_path_hash(std::string_view path, std::uint32_t seed) {
    std::uint64_t hash = 14695981039346656037ull;
    constexpr std::uint64_t prime = 1099511628211ull;
    for (int shift = 0; shift < 32; shift += 8) {
        hash = (hash ^ ((seed >> shift) & 0xffu)) * prime;
    }
    for (char c : path) {
        hash = (hash ^ static_cast<std::uint8_t>(c)) * prime;
    }
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ull;
    hash ^= hash >> 33;
    return hash;
}

}  // namespace shop::shell
