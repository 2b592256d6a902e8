/*
 * Draws every number from one Mersenne Twister, so a seed repeats its sequence only if the calls
 * come in the same order.
 */
#include "engine/random.h"

namespace engine {

Random::Random(std::uint64_t seed) : generator_(seed) {}

void Random::seed(std::uint64_t seed) {
    generator_.seed(seed);
}

int Random::range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // The distribution includes both ends, hence the minus one: range(0, 3) gives 0, 1 or 2.
    return std::uniform_int_distribution<int>(min, maxExclusive - 1)(generator_);
}

float Random::range(float min, float max) {
    // Negated so that a NaN bound also returns min.
    if (!(max > min)) return min;
    return std::uniform_real_distribution<float>(min, max)(generator_);
}

int Random::rangeInclusive(int min, int max) {
    if (max < min) return min;
    return std::uniform_int_distribution<int>(min, max)(generator_);
}

double Random::value() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator_);
}

bool Random::chance(double p) {
    return value() < p;
}

}  // namespace engine
