#pragma once

#include <string>
#include <vector>

#include "DQDynSigContext.h"
#include "DQSignalProcessor.h"

// Small pipes for graph tests. Each appends its name to a shared log when it runs.
struct TestPipe : DQSignalProcessor {
    TestPipe(DQDynSigContext* c, std::string name_, int ins, int outs, std::vector<std::string>* log_ = nullptr)
        : DQSignalProcessor(c, ins, outs), name(std::move(name_)), log(log_)
    {
    }
    void Process() noexcept override
    {
        if (log) log->push_back(name);
        ++runs;
        Run();
    }
    void Reset() noexcept override { ++resets; }
    virtual void Run() noexcept {}

    std::string name;
    std::vector<std::string>* log;
    int runs = 0;
    int resets = 0;
};

// Outlet 0 carries a constant.
struct ConstSource : TestPipe {
    ConstSource(DQDynSigContext* c, std::string n, float v, std::vector<std::string>* log = nullptr)
        : TestPipe(c, std::move(n), 0, 1, log), value(v)
    {
    }
    void Run() noexcept override { OutletBuffer(0).Fill(value); }
    float value;
};

// Outlet 0 = inlet 0 + add.
struct AddPipe : TestPipe {
    AddPipe(DQDynSigContext* c, std::string n, float add_, std::vector<std::string>* log = nullptr)
        : TestPipe(c, std::move(n), 1, 1, log), add(add_)
    {
    }
    void Run() noexcept override { OutletBuffer(0).Copy(InletSignal(0)).AddScalar(add); }
    float add;
};

// A terminal pipe that keeps the first sample of each inlet's last block.
struct Sink : TestPipe {
    Sink(DQDynSigContext* c, std::string n, int ins = 1, std::vector<std::string>* log = nullptr)
        : TestPipe(c, std::move(n), ins, 0, log), last(static_cast<size_t>(ins))
    {
    }
    void Run() noexcept override
    {
        for (int i = 0; i < InletCount(); ++i) last[static_cast<size_t>(i)] = InletSignal(i)[0];
    }
    std::vector<float> last;
};
