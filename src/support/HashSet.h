#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace vorlane {

namespace hash_detail {
__extension__ typedef unsigned __int128 WideProduct;

// The two halves of a full 64 by 64 bit product, folded.
inline std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
    const WideProduct product = static_cast<WideProduct>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}
} // namespace hash_detail

// A 64-bit hash of a string's bytes, eight at a time: kept cheap for hashing strings by the
// million (a timeline's names and strings). Not for hostile input.
inline std::uint64_t HashBytes(std::string_view text) {
    const auto mix = hash_detail::Mix;
    constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ULL;
    std::uint64_t hash = mix(text.size() ^ kOdd, 0xA0761D6478BD642FULL);
    const char* at = text.data();
    std::size_t left = text.size();
    for (; left >= 8; at += 8, left -= 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        hash = mix(hash ^ word, kOdd);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, at, left);
    return mix(hash ^ tail, 0xE7037ED1A0B428DBULL);
}

// A set of hashes in one open-addressed table: no allocation per entry, as a node-based set
// would make for every distinct string.
class HashSet {
public:
    HashSet() : slots_(kInitialSlots, 0) {}

    void Insert(std::uint64_t hash) {
        hash = hash == 0 ? 1 : hash; // 0 marks a free slot
        std::size_t at = Find(hash);
        if (slots_[at] == hash) {
            return;
        }
        if (2 * (size_ + 1) > slots_.size()) {
            Grow();
            at = Find(hash);
        }
        slots_[at] = hash;
        ++size_;
    }

    bool Contains(std::uint64_t hash) const {
        hash = hash == 0 ? 1 : hash;
        return slots_[Find(hash)] == hash;
    }

private:
    static constexpr std::size_t kInitialSlots = 1024;

    // The slot holding the hash, or the free one where it would go.
    std::size_t Find(std::uint64_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = static_cast<std::size_t>(hash) & mask;
        while (slots_[at] != 0 && slots_[at] != hash) {
            at = (at + 1) & mask;
        }
        return at;
    }

    void Grow() {
        std::vector<std::uint64_t> old(slots_.size() * 2, 0);
        old.swap(slots_);
        for (const std::uint64_t hash : old) {
            if (hash != 0) {
                slots_[Find(hash)] = hash;
            }
        }
    }

    std::vector<std::uint64_t> slots_;
    std::size_t size_ = 0;
};

} // namespace vorlane
