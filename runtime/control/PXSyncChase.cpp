#include "PXSyncChase.h"

#include <cmath>

#include "DQSignal.h"

double PXSyncChase::NominalPeriod(double tempo) noexcept
{
    return DQSampleRate / (tempo / 60.0 * 24.0);
}

int PXSyncChase::Plan(int frames, double t, double tempo, double p0, double s0, double& current, double& period,
                      double (&table)[kMaxBlocks]) noexcept
{
    int n = frames / static_cast<int>(DQBlockSize);
    if (n > kMaxBlocks) n = kMaxBlocks;
    if (n <= 0) return 0;
    // A tempo that is not a positive finite number gives no period to follow: hold the clock.
    if (!(tempo > 0.0) || !std::isfinite(tempo)) {
        for (int i = 0; i < n; ++i) table[i] = period;
        return n;
    }
    const double nominal = NominalPeriod(tempo);
    double target = (frames * 1000.0 / DQSampleRate + t - s0) * 0.0004 * tempo + p0;
    const double gap = target - current;
    const double needed = gap != 0.0 ? frames / gap : INFINITY;
    if (!(needed <= 2.0 * nominal && needed >= 0.5 * nominal)) {
        current = (t - s0) * 0.0004 * tempo + p0;
        period = nominal;
    }
    table[n - 1] = nominal;
    target -= DQBlockSize / nominal;
    double front = period;
    double back = nominal;
    double span = target - current;
    double samples = (n - 1) * static_cast<double>(DQBlockSize);
    const int half = (n - 1) / 2;
    for (int i = 0; i < half; ++i) {
        const double r = samples / span;
        front = front + (r - front) * 0.5;
        table[i] = front;
        span -= DQBlockSize / front;
        back = back + (r - back) * 0.5;
        table[n - 2 - i] = back;
        span -= DQBlockSize / back;
        samples -= 2.0 * DQBlockSize;
    }
    if (n >= 2) table[half] = samples / span;
    // A period that is not positive and finite would stop or reverse the clock: use the nominal one.
    for (int i = 0; i < n; ++i)
        if (!(table[i] > 0.0) || !std::isfinite(table[i])) table[i] = nominal;
    return n;
}
