#include "drafts/MaterialId.h"

#include <cstdint>
#include <random>
#include <string_view>

namespace vorlane {
namespace {

constexpr std::string_view kIdAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

} // namespace

std::string NewMaterialId() {
    // One generator per thread, each seeded from the system's entropy source in full.
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    // Ten characters per 64-bit draw: a draw below the largest multiple of 62^10 that fits is
    // uniform over 62^10, and so are its ten base-62 digits, each independently. (An overwrite
    // of 10,000 lines takes 30,000 ids.)
    constexpr std::uint64_t kTenChars = 839'299'365'868'340'224ULL; // 62^10
    constexpr std::uint64_t kLimit = kTenChars * (UINT64_MAX / kTenChars);
    std::uint64_t digits = 0;
    int left = 0;
    const auto next = [&] {
        if (left == 0) {
            do {
                digits = generator();
            } while (digits >= kLimit);
            digits %= kTenChars;
            left = 10;
        }
        --left;
        const char c = kIdAlphabet[digits % kIdAlphabet.size()];
        digits /= kIdAlphabet.size();
        return c;
    };
    std::string id(36, '-');
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (i != 8 && i != 13 && i != 18 && i != 23) { // groups of 8, 4, 4, 4 and 12
            id[i] = next();
        }
    }
    return id;
}

} // namespace vorlane
