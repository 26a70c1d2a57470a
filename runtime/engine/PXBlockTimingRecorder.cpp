/*
 * Times each device buffer of the output thread and publishes running figures through a triple
 * buffer. For each buffer, BufferStarting clears the per-buffer record, GraphLockTaken and
 * PipeProcessed add to it, and BufferDone folds it into the report's totals, histogram and worst
 * list before swapping the filled report into the shared middle slot. Read takes the middle slot
 * only when its kFresh bit marks a report not yet read, so neither side waits. Page faults and
 * switches are read from getrusage only on buffers with pipe detail.
 */
#include "PXBlockTimingRecorder.h"

#include <cxxabi.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "DQDynSigPipe.h"
#include "KWAudioClock.h"

namespace {

// The calling thread's minor and major page faults and its involuntary context switches.
void ThreadCounts(int64_t& faults, int64_t& switches) noexcept
{
    rusage usage{};
    // On failure the counts stay as passed in; BufferDone passes the start values, so a failed
    // reading yields a difference of 0.
    if (getrusage(RUSAGE_THREAD, &usage) != 0) return;
    faults = usage.ru_minflt + usage.ru_majflt;
    switches = usage.ru_nivcsw;
}

}  // namespace

void PXBlockTimingRecorder::Reset(int64_t bufferDuration) noexcept
{
    current = Report{};
    current.bufferDuration = bufferDuration;
    buffer = Buffer{};
    detailThisBuffer = false;
    started = false;
    lastStamp = 0;
    // Every slot gets the cleared report, so a Read before the first buffer returns zeros; middle
    // starts without kFresh, so that Read keeps slot 2.
    for (Report& slot : reports) slot = current;
    writeSlot = 0;
    middle.store(1);
    readSlot = 2;
}

void PXBlockTimingRecorder::BufferStarting(int64_t wokeAt, int64_t streamLockWait) noexcept
{
    // Saved before the record is cleared, since the interval needs the previous start; the first
    // buffer after Reset gets 0.
    const int64_t previousStart = buffer.start;
    buffer = Buffer{};
    buffer.index = current.buffers;
    buffer.start = wokeAt;
    buffer.interval = started ? wokeAt - previousStart : 0;
    buffer.streamLockWait = streamLockWait;
    // Sampled once per buffer so PipeObserver and BufferDone agree even if SetPipeDetail runs
    // mid-buffer.
    detailThisBuffer = pipeDetail.load(std::memory_order_relaxed);
    started = true;
    if (detailThisBuffer) ThreadCounts(faultsAtStart, switchesAtStart);
}

void PXBlockTimingRecorder::GraphLockTaken(int64_t wait) noexcept { buffer.graphLockWait += wait; }

// The first pipe is timed from here; each later pipe from the previous pipe's end.
void PXBlockTimingRecorder::PipesStarting() noexcept { lastStamp = KWAudioClock::Now(); }

void PXBlockTimingRecorder::PipeProcessed(const DQDynSigPipe& pipe, int position) noexcept
{
    const int64_t now = KWAudioClock::Now();
    const int64_t took = now - lastStamp;
    lastStamp = now;
    buffer.pipes += took;
    auto& slowest = buffer.slowest;
    // A full list skips times no longer than its last; an equal time never displaces an entry.
    if (took <= slowest.back().time && slowest.back().type != nullptr) return;
    // Insertion into the short list, slowest first.
    int k = kPipesPerBuffer - 1;
    // Shifts shorter or unused entries down. Example: times 9, 7, 5, unused and took 6: 5 moves to
    // the last place, 7 stops the loop, giving 9, 7, 6, 5.
    while (k > 0 && (slowest[k - 1].type == nullptr || slowest[k - 1].time < took)) {
        slowest[k] = slowest[k - 1];
        --k;
    }
    slowest[k] = PipeTime{typeid(pipe).name(), position, took};
}

void PXBlockTimingRecorder::BufferDone() noexcept
{
    buffer.total = KWAudioClock::Now() - buffer.start;
    if (detailThisBuffer) {
        int64_t faults = faultsAtStart, switches = switchesAtStart;
        ThreadCounts(faults, switches);
        buffer.pageFaults = faults - faultsAtStart;
        buffer.preemptions = switches - switchesAtStart;
    }

    current.buffers += 1;
    current.totalTime += buffer.total;
    int bin = kHistogramBins - 1;
    // Example: duration 10 ms, total 6 ms gives 6 x 4 / 10 = 2, the "<3/4" bin; exactly 10 ms
    // gives 4, late. A zero duration puts every buffer in the last bin.
    if (current.bufferDuration > 0)
        bin = static_cast<int>(std::min<int64_t>(buffer.total * (kHistogramBins - 1) / current.bufferDuration,
                                                 kHistogramBins - 1));
    // Clamped at 0 so a negative total cannot index before the array.
    current.histogram[static_cast<size_t>(std::max(bin, 0))] += 1;
    if (buffer.streamLockWait >= kNoticedWait) ++current.streamLockWaits;
    if (buffer.graphLockWait >= kNoticedWait) ++current.graphLockWaits;
    current.streamLockWaitTime += buffer.streamLockWait;
    current.graphLockWaitTime += buffer.graphLockWait;
    current.longestStreamLockWait = std::max(current.longestStreamLockWait, buffer.streamLockWait);
    current.longestGraphLockWait = std::max(current.longestGraphLockWait, buffer.graphLockWait);
    Keep(buffer);

    reports[static_cast<size_t>(writeSlot)] = current;
    // Publishes the filled slot marked fresh and reuses whatever slot was in the middle; an unread
    // report there is overwritten later, so the reader always gets the latest.
    writeSlot = middle.exchange(writeSlot | kFresh, std::memory_order_acq_rel) & ~kFresh;
}

void PXBlockTimingRecorder::Keep(const Buffer& b) noexcept
{
    auto& worst = current.worst;
    int n = current.worstCount;
    // When full, a buffer no longer than the last kept one is dropped; otherwise the last place is
    // given up.
    if (n == kWorstCount && b.total <= worst[kWorstCount - 1].total) return;
    int k = n < kWorstCount ? n : kWorstCount - 1;  // the last place, free or given up
    while (k > 0 && worst[static_cast<size_t>(k - 1)].total < b.total) {
        worst[static_cast<size_t>(k)] = worst[static_cast<size_t>(k - 1)];
        --k;
    }
    worst[static_cast<size_t>(k)] = b;
    if (n < kWorstCount) current.worstCount = n + 1;
}

const PXBlockTimingRecorder::Report& PXBlockTimingRecorder::Read() noexcept
{
    // The relaxed load only checks the flag; the acq_rel exchange makes the writer's report
    // visible and hands back the old slot unmarked.
    if (middle.load(std::memory_order_relaxed) & kFresh)
        readSlot = middle.exchange(readSlot, std::memory_order_acq_rel) & ~kFresh;
    return reports[static_cast<size_t>(readSlot)];
}

namespace {

std::string Demangled(const char* mangled)
{
    int status = 0;
    char* text = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // On a failed demangle the mangled name is shown; the malloc'd result is released with free.
    std::string name = status == 0 && text ? text : mangled;
    std::free(text);
    return name;
}

double Ms(int64_t ns) { return static_cast<double>(ns) / 1e6; }

}  // namespace

std::string PXBlockTimingRecorder::Describe(const Report& r)
{
    std::string text;
    char line[320];
    // With no buffers the mean is 0 rather than a division by zero.
    const double mean = r.buffers > 0 ? Ms(r.totalTime) / static_cast<double>(r.buffers) : 0.0;
    std::snprintf(line, sizeof line, "buffers %llu of %.3f ms, mean %.3f ms; by share of the buffer: <1/4 %llu, "
                  "<1/2 %llu, <3/4 %llu, <1 %llu, late %llu\n",
                  static_cast<unsigned long long>(r.buffers), Ms(r.bufferDuration), mean,
                  static_cast<unsigned long long>(r.histogram[0]), static_cast<unsigned long long>(r.histogram[1]),
                  static_cast<unsigned long long>(r.histogram[2]), static_cast<unsigned long long>(r.histogram[3]),
                  static_cast<unsigned long long>(r.histogram[4]));
    text += line;
    std::snprintf(line, sizeof line, "stream lock: %llu waits of 0.05 ms or more, %.3f ms in all, longest %.3f ms; "
                  "graph lock: %llu, %.3f ms, longest %.3f ms\n",
                  static_cast<unsigned long long>(r.streamLockWaits), Ms(r.streamLockWaitTime),
                  Ms(r.longestStreamLockWait), static_cast<unsigned long long>(r.graphLockWaits),
                  Ms(r.graphLockWaitTime), Ms(r.longestGraphLockWait));
    text += line;
    for (int i = 0; i < r.worstCount; ++i) {
        const Buffer& b = r.worst[static_cast<size_t>(i)];
        std::snprintf(line, sizeof line, "worst %d: buffer %llu, %.3f ms (%.0f %%), after %.3f ms; waits: stream %.3f ms, "
                      "graph %.3f ms; page faults %lld, switched out %lld; pipes %.3f ms",
                      i + 1, static_cast<unsigned long long>(b.index), Ms(b.total),
                      r.bufferDuration > 0 ? 100.0 * static_cast<double>(b.total) / static_cast<double>(r.bufferDuration) : 0.0,
                      Ms(b.interval), Ms(b.streamLockWait), Ms(b.graphLockWait), static_cast<long long>(b.pageFaults),
                      static_cast<long long>(b.preemptions), Ms(b.pipes));
        text += line;
        for (const PipeTime& p : b.slowest) {
            // An unused entry ends the list, since entries are kept slowest first with unused ones
            // last.
            if (!p.type) break;
            std::snprintf(line, sizeof line, "; %s #%d %.3f ms", Demangled(p.type).c_str(), p.position, Ms(p.time));
            text += line;
        }
        text += '\n';
    }
    return text;
}
