#pragma once

#include <cstdint>

// Instance numbers 1..1024 of one contraption type in use: bit k of word w stands for 32 * w + k + 1.
class PXInstanceNumberer {
public:
    static constexpr int kMaxNumber = 1024;

    // The lowest free number, now in use; 0 when all 1024 are taken.
    int Allocate() noexcept;
    bool IsFree(int n) const noexcept;
    void Reserve(int n) noexcept;
    void Release(int n) noexcept;

private:
    static bool InRange(int n) noexcept { return n >= 1 && n <= kMaxNumber; }
    uint32_t words[32] = {};
};
