// The latency of one float multiply and one add in series, in ns: the least time per sample of a
// recursion in which each sample waits on the one before through a multiply and an add (a one-pole
// filter, a rotating sine). Printed as one number for bench/compare-types-with-puredata.sh.
// Timed in the thread's CPU time, the best of five rounds, so that other work on the machine
// counts as little as it can.
#include <time.h>

#include <cstdio>

namespace {

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace

int main()
{
    constexpr long kSteps = 200'000'000;
    volatile float seedA = 0.999f, seedB = 1e-3f, seedX = 0.5f;
    const float a = seedA, b = seedB;
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        float x = seedX;
        const double start = ThreadSeconds();
        for (long i = 0; i < kSteps; ++i) x = a * x + b;
        const double took = (ThreadSeconds() - start) * 1e9 / kSteps;
        seedX = x;
        if (took < best) best = took;
    }
    std::printf("%.3f\n", best);
    return 0;
}
