#include "DQDynSigContext.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <new>
#include <ostream>
#include <queue>
#include <typeinfo>
#include <utility>

#include "DQSimd.h"
#include "NoiseGenerator.h"

std::time_t (*DQDynSigContext::SeedClock)() = [] { return std::time(nullptr); };


// ---------------------------------------------------------------------------------------------
// Feedback limiter

DQDynSigContext::OutletLimiter::OutletLimiter(DQDynSigPipe* source_, int outlet_, std::time_t seedTime) noexcept
    : source(source_), outlet(outlet_), ditherSeed(static_cast<uint32_t>(static_cast<uint64_t>(seedTime) % 32768u) << 16)
{
    dither.state = ditherSeed;
}

void DQDynSigContext::OutletLimiter::Reset() noexcept
{
    record.Restart();
    dcBlocker.Reset();
    dither.state = ditherSeed;
}

// x[i] = float(x[i] + (r / 32768 * scale + offset)), r the generator's 15 bits before each step
// (a NoiseGenerator's sequence: one block of it is the dither, added in double).
void DQDynSigContext::OutletLimiter::AddDither(Dither& d, DQSignal& x) noexcept
{
    NoiseGenerator noise(d.state, d.offset, d.scale);
    noise.AddTo(x);
    d.state = noise.seed;
}

void DQDynSigContext::OutletLimiter::Process(Record& l, const DQSignal& in, DQSignal& out) noexcept
{
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        const float a = std::fabs(in[i]);
        l.counter -= 1;
        const float p = (static_cast<float>(l.counter) * l.increment + l.gain) * a;
        if (p > l.threshold) {
            l.increment = (1.0f / a - l.gain) / static_cast<float>(l.attackLength);
            l.counter = l.attackLength;
            l.state = 1;
        } else if (l.counter <= 0) {
            switch (l.state) {
            case 1:
                l.increment = 0.0f;
                l.counter = l.holdLength;
                l.state = 2;
                break;
            case 2:
                l.increment = (1.0f - l.gain) / static_cast<float>(l.releaseLength);
                l.counter = l.releaseLength;
                l.state = 3;
                break;
            case 3:
                l.increment = 0.0f;
                l.counter = l.releaseLength;
                l.state = 0;
                break;
            default:
                break;
            }
        }
        float y = in[i] * l.gain;
        if (y > l.clamp)
            y = l.clamp;
        else if (y < -l.clamp)
            y = -l.clamp;
        out[i] = y;
        l.gain += l.increment;
    }
    l.KeepFinite();
}

void DQDynSigContext::OutletLimiter::Record::KeepFinite() noexcept
{
    if (!std::isfinite(gain) || !std::isfinite(increment)) Restart();
}

void DQDynSigContext::OutletLimiter::ReplaceNonFinite(DQSignal& x, float clamp) noexcept
{
    if (x.AllFinite()) return;
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        const float v = x[i];
        if (std::isnan(v))
            x[i] = 0.0f;
        else if (std::isinf(v))
            x[i] = v > 0.0f ? clamp : -clamp;
    }
}

void DQDynSigContext::OutletLimiter::Apply() noexcept
{
    DQSignal& x = source->OutletBuffer(outlet);
    // A NaN or infinity fed back into a loop is taken as silence or the clamp; the DC blocker and
    // the gain envelope also keep their own state finite after every block.
    ReplaceNonFinite(x, record.clamp);
    AddDither(dither, x);
    dcBlocker.ProcessBlock(x, x);
    Process(record, x, x);
}

// ---------------------------------------------------------------------------------------------
// Graph

DQDynSigContext::DQDynSigContext() = default;

DQDynSigContext::~DQDynSigContext()
{
    destroying = true;
    // Pipes may still be connected to each other; RemovePipe does nothing now, and each pipe
    // frees only its own inlets and outlets.
    while (!allPipes.empty()) {
        DQDynSigPipe* p = allPipes.back();
        allPipes.pop_back();
        delete p;
    }
}

void DQDynSigContext::AddPipe(DQDynSigPipe* pipe)
{
    allPipes.push_back(pipe);
    if (pipe->outlets.empty()) {
        pipe->orderMark = generation;
        terminalPipes.push_back(pipe);
        updateList.push_back(pipe);
    } else {
        pipe->orderMark = generation - 1;
    }
}

void DQDynSigContext::RemovePipe(DQDynSigPipe* pipe)
{
    if (destroying) return;
    ReturnOutlets(pipe);
    std::erase(allPipes, pipe);
    if (IsOrdered(pipe)) std::erase(updateList, pipe);
    pipe->orderMark = generation - 1;

    for (int i = 0; i < pipe->InletCount(); ++i) {
        auto& sources = pipe->inlets[i].sources;
        while (!sources.empty()) {
            const auto last = sources.back();
            Disconnect(last.pipe, last.outlet, pipe, i);
        }
    }
    for (int j = 0; j < pipe->OutletCount(); ++j) {
        auto& targets = pipe->outlets[j].targets;
        while (!targets.empty()) {
            const auto last = targets.back();
            Disconnect(pipe, j, last.pipe, last.inlet);
        }
    }
    if (HasLimiterFor(pipe)) {
        // No limiter may outlive its source pipe, not even during a batch.
        if (pipe->outlets.empty()) std::erase(terminalPipes, pipe);
        RebuildOrder();
    } else if (pipe->outlets.empty()) {
        std::erase(terminalPipes, pipe);
        RebuildOrDefer();
    }
}

bool DQDynSigContext::Connect(DQDynSigPipe* source, int outlet, DQDynSigPipe* target, int inlet)
{
    if (outlet < 0 || outlet >= source->OutletCount() || inlet < 0 || inlet >= target->InletCount()) return false;

    DQDynSigPipe::Inlet& in = target->inlets[inlet];
    const bool hadFanIn = in.sources.size() >= 2;
    source->outlets[outlet].targets.push_back({target, inlet});
    in.sources.push_back({source, outlet});
    if (!hadFanIn) {
        if (in.sources.size() == 2) {
            target->fanInInlets.push_back(&in);
            in.sum = std::make_unique<DQSignal>();
            // Until the target next runs, the sum holds what the inlet read so far.
            in.sum->Copy(*in.signal);
            in.signal = in.sum.get();
        } else {
            in.signal = &source->outlets[outlet].buffer;
        }
    }
    if (target->context == this && IsOrdered(target)) RebuildOrDefer();
    return true;
}

bool DQDynSigContext::Disconnect(DQDynSigPipe* source, int outlet, DQDynSigPipe* target, int inlet)
{
    if (outlet < 0 || outlet >= source->OutletCount() || inlet < 0 || inlet >= target->InletCount()) return false;

    // Copies of one connection are alike, so the last copy goes: removing a connection made many
    // times, as taking a contraption down does one by one from the end, moves nothing.
    auto& targets = source->outlets[outlet].targets;
    const auto t = std::find_if(targets.rbegin(), targets.rend(),
                                [&](const auto& r) { return r.pipe == target && r.inlet == inlet; });
    auto& in = target->inlets[inlet];
    const auto s = std::find_if(in.sources.rbegin(), in.sources.rend(),
                                [&](const auto& r) { return r.pipe == source && r.outlet == outlet; });
    // A connection that does not exist changes nothing.
    if (t == targets.rend() && s == in.sources.rend()) return true;
    if (t != targets.rend()) targets.erase(std::next(t).base());
    if (s != in.sources.rend()) {
        in.sources.erase(std::next(s).base());
        if (in.sources.size() <= 1) {
            in.signal = in.sources.empty() ? &DQSilentSignal
                                           : &in.sources[0].pipe->outlets[in.sources[0].outlet].buffer;
            in.sum.reset();
            std::erase(target->fanInInlets, &in);
        }
    }

    if (source->context == this && IsOrdered(source)) {
        const bool feedsAnything = std::any_of(source->outlets.begin(), source->outlets.end(),
                                               [](const auto& o) { return !o.targets.empty(); });
        if (!feedsAnything) RebuildOrDefer();
    }
    return true;
}

bool DQDynSigContext::HasLimiterFor(const DQDynSigPipe* pipe) const noexcept
{
    return std::any_of(limiters.begin(), limiters.end(), [&](const auto& l) { return l->source == pipe; });
}

void DQDynSigContext::RebuildOrDefer()
{
    if (deferrals > 0)
        rebuildDeferred = true;
    else
        RebuildOrder();
}

void DQDynSigContext::EndDeferral()
{
    if (deferrals == 0 || --deferrals > 0) return;
    if (rebuildDeferred) RebuildOrder();
}

void DQDynSigContext::RebuildOrder()
{
    rebuildDeferred = false;
    ++generation;
    updateList.clear();
    limitersForReuse = std::move(limiters);
    limiters.clear();
    for (DQDynSigPipe* t : terminalPipes) Visit(t);
    limitersForReuse.clear();
    LayOutOutlets();
}

void DQDynSigContext::Visit(DQDynSigPipe* pipe)
{
    pipe->onPath = true;
    pipe->orderMark = generation;
    for (const auto& inlet : pipe->inlets) {
        for (const auto& ref : inlet.sources) {
            DQDynSigPipe* s = ref.pipe;
            const int k = ref.outlet;
            if (s->orderMark != generation) {
                Visit(s);
            } else if (s->onPath) {
                const auto matches = [&](const std::unique_ptr<OutletLimiter>& l) {
                    return l && l->source == s && l->outlet == k;
                };
                if (std::any_of(limiters.begin(), limiters.end(), matches)) continue;
                const auto reuse = std::find_if(limitersForReuse.begin(), limitersForReuse.end(), matches);
                if (reuse != limitersForReuse.end())
                    limiters.push_back(std::move(*reuse));  // its entry there becomes empty
                else
                    limiters.push_back(std::make_unique<OutletLimiter>(s, k, SeedClock()));
            }
        }
    }
    updateList.push_back(pipe);
    pipe->onPath = false;
}

// ---------------------------------------------------------------------------------------------
// Outlet arena

namespace {
constexpr std::align_val_t kArenaAlignment{64};
}

DQDynSigContext::BlockArena::~BlockArena()
{
    if (blocks) ::operator delete[](blocks, kArenaAlignment);
}

void DQDynSigContext::BlockArena::Reserve(size_t blockCount)
{
    if (blockCount <= capacity) return;
    // Room to grow, so that adding a few pipes does not reallocate every time.
    const size_t n = blockCount + blockCount / 4 + 8;
    float* fresh = static_cast<float*>(::operator new[](n * DQBlockSize * sizeof(float), kArenaAlignment));
    if (blocks) ::operator delete[](blocks, kArenaAlignment);
    blocks = fresh;
    capacity = n;
}

void DQDynSigContext::BlockArena::Swap(BlockArena& other) noexcept
{
    std::swap(blocks, other.blocks);
    std::swap(capacity, other.capacity);
}

bool DQDynSigContext::MayShareBlock(const DQDynSigPipe* pipe, int outlet) const noexcept
{
    const auto& targets = pipe->outlets[outlet].targets;
    if (!pipe->outletsRewritten || targets.empty()) return false;
    const bool readersRunLater = std::all_of(targets.begin(), targets.end(), [&](const auto& t) {
        return IsOrdered(t.pipe) && t.pipe->orderIndex > pipe->orderIndex;
    });
    const bool limited = std::any_of(limiters.begin(), limiters.end(),
                                     [&](const auto& l) { return l->source == pipe && l->outlet == outlet; });
    return readersRunLater && !limited;
}

void DQDynSigContext::LayOutOutlets()
{
    uint32_t index = 0;
    for (DQDynSigPipe* p : updateList) p->orderIndex = index++;

    // Which shared block each outlet takes (or kOwnBlock): a block is free again for the pipes
    // after the last reader of the outlet that took it last.
    constexpr size_t kOwnBlock = SIZE_MAX;
    std::vector<size_t> slots;
    using Release = std::pair<uint32_t, size_t>;  // last reader's index, block
    std::priority_queue<Release, std::vector<Release>, std::greater<>> inUse;
    std::vector<size_t> freeBlocks;
    size_t sharedCount = 0, ownCount = 0;
    for (const DQDynSigPipe* p : updateList) {
        while (!inUse.empty() && inUse.top().first < p->orderIndex) {
            freeBlocks.push_back(inUse.top().second);
            inUse.pop();
        }
        for (int j = 0; j < p->OutletCount(); ++j) {
            if (!MayShareBlock(p, j)) {
                slots.push_back(kOwnBlock);
                ++ownCount;
                continue;
            }
            size_t block;
            if (freeBlocks.empty()) {
                block = sharedCount++;
            } else {
                block = freeBlocks.back();
                freeBlocks.pop_back();
            }
            uint32_t lastReader = 0;
            for (const auto& t : p->outlets[j].targets) lastReader = std::max(lastReader, t.pipe->orderIndex);
            inUse.push({lastReader, block});
            slots.push_back(block);
        }
    }
    spareArena.Reserve(sharedCount + ownCount);

    // Copy every outlet of the order into its new block; then whatever still lies in the old
    // arena has left the order and goes back to its own block.
    std::vector<DQSignal*> laidOut;
    laidOut.reserve(slots.size());
    size_t k = 0, own = sharedCount;
    for (DQDynSigPipe* p : updateList) {
        for (auto& o : p->outlets) {
            const size_t block = slots[k++];
            o.buffer.Relocate(spareArena.Block(block == kOwnBlock ? own++ : block));
            laidOut.push_back(&o.buffer);
        }
    }
    for (DQSignal* s : arenaSignals)
        if (arena.Holds(s->Samples())) s->Relocate(nullptr);
    arena.Swap(spareArena);
    arenaSignals = std::move(laidOut);
}

void DQDynSigContext::ReturnOutlets(DQDynSigPipe* pipe) noexcept
{
    for (auto& o : pipe->outlets) {
        if (!o.buffer.IsRelocated()) continue;
        o.buffer.Relocate(nullptr);
        std::erase(arenaSignals, &o.buffer);
    }
}

// ---------------------------------------------------------------------------------------------

void DQDynSigContext::ResetAll() noexcept
{
    std::lock_guard guard(lock);
    // An outlet read over a feedback connection is read before its pipe runs: it must hold what a
    // new pipe's outlet holds.
    for (DQDynSigPipe* p : updateList) {
        for (auto& o : p->outlets) o.buffer.Fill(0.0f);
        p->Reset();
    }
    for (const auto& limiter : limiters) limiter->Reset();
}

template <class Done>
void DQDynSigContext::ProcessPipes(Done&& done) noexcept
{
    std::lock_guard guard(lock);
    // The pipes' objects and their inlet and outlet records lie wherever they were allocated; in a
    // patch of hundreds of pipes they no longer fit the cache together with the outlet blocks. So
    // the loop fetches them ahead: a pipe's object kObjectsAhead pipes early, its records (read
    // through the object, by then in the cache) kRecordsAhead pipes early.
    constexpr size_t kObjectsAhead = 8, kRecordsAhead = 4;
    DQDynSigPipe* const* order = updateList.data();
    const size_t count = updateList.size();
    for (size_t k = 0; k < count; ++k) {
        if (k + kObjectsAhead < count) __builtin_prefetch(order[k + kObjectsAhead]);
        if (k + kRecordsAhead < count) {
            const DQDynSigPipe* next = order[k + kRecordsAhead];
            __builtin_prefetch(next->inlets.data());
            __builtin_prefetch(next->outlets.data());
        }
        DQDynSigPipe* p = order[k];
        p->SumFanInInlets();
        p->Process();
        done(*p, k);
    }
    for (const auto& l : limiters) l->Apply();
    if (running.load(std::memory_order_relaxed)) {
        const double step = DQBlockSize / samplesPerTick.load(std::memory_order_relaxed);
        clockPosition.store(clockPosition.load(std::memory_order_relaxed) + step, std::memory_order_relaxed);
    }
}

void DQDynSigContext::Process() noexcept
{
    ProcessPipes([](const DQDynSigPipe&, size_t) noexcept {});
}

void DQDynSigContext::Process(DQProcessObserver& observer) noexcept
{
    observer.PipesStarting();
    ProcessPipes([&](const DQDynSigPipe& p, size_t k) noexcept { observer.PipeProcessed(p, static_cast<int>(k)); });
}

namespace {
std::string ClassName(const DQDynSigPipe& p)
{
    const char* mangled = typeid(p).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    std::free(demangled);
    return name;
}

void DumpList(std::ostream& out, const char* title, const std::vector<DQDynSigPipe*>& list)
{
    out << title;
    for (const DQDynSigPipe* p : list) out << '\t' << ClassName(*p) << "\t [ " << static_cast<const void*>(p) << " ]\n";
}
}  // namespace

void DQDynSigContext::Dump(std::ostream& out) const
{
    DumpList(out, "All Pipes:\n", allPipes);
    DumpList(out, "Terminal Pipes:\n", terminalPipes);
    DumpList(out, "Update List:\n", updateList);
}
