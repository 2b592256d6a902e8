// Seedable random numbers, one source per engine so that tests can fix the sequence.
#pragma once

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x5eed);

    void seed(std::uint64_t seed);
    // A whole number in [min, maxExclusive); min when the range is empty.
    int range(int min, int maxExclusive);
    // A number in [min, max]; min when max <= min.
    float range(float min, float max);
    // A whole number in [min, max], both ends included; min when max < min.
    int rangeInclusive(int min, int max);
    // A number in [0, 1).
    double value();
    // True with probability p.
    bool chance(double p);

private:
    std::mt19937_64 generator_;
};

}  // namespace engine
