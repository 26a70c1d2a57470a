#include "NoiseGenerator.h"

std::time_t (*NoiseGenerator::SeedClock)() = [] { return std::time(nullptr); };

uint32_t NoiseGenerator::TimeSeed() noexcept
{
    return (static_cast<uint32_t>(SeedClock()) & 0x7fffu) << 16;
}
