// The audio thread flags property changes while the UI thread flushes, edits and refreshes: no
// change is lost and nothing races (run under ThreadSanitizer).
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "DQDynSigContext.h"
#include "PXGraphLock.h"
#include "WindowTestSupport.h"

namespace windowtest {
namespace {

TEST_F(WindowTest, AudioThreadFlagsWhileTheWindowFlushesAndEdits)
{
    PXContraption* c = Make("Kinds");
    KindsProcessor& p = Kinds(c);
    auto* f = Open<TKindsForm>(c);
    ASSERT_EQ(p.Context(), doc->GetContext()) << "the window's state and the audio thread share one lock";
    const int pitch = f->PropertyIndex("Pitch");
    const int level = f->PropertyIndex("Level");
    std::atomic<bool> stop{false};
    std::atomic<int> last{0};
    // The audio thread: under the graph lock, as the engine runs a block, a controller writes
    // and flags; the preset controller asks for a later refresh now and then.
    std::thread audio([&] {
        int n = 0;
        while (!stop.load()) {
            std::lock_guard guard(doc->GetContext()->GetLock());
            ++n;
            p.pitch.Set(20.0 + n % 1000);
            c->PropertyChanged(pitch, false);
            c->PropertyChanged(-1, false);
            if (n % 64 == 0) c->RequestRefresh(false);
            last.store(n);
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int flushes = 0;
    while (std::chrono::steady_clock::now() < end) {
        FlushAllContraptionForms();
        f->LevelSlider->OnChange(f->LevelSlider, (flushes % 100) * 0.01);  // a user edit meanwhile
        ++flushes;
        QCoreApplication::processEvents();
    }
    stop.store(true);
    audio.join();
    // The last change flagged is shown after one more flush.
    FlushAllContraptionForms();
    EXPECT_NEAR(f->PitchKnob->GetValue(), 20.0 + last.load() % 1000, 1e-6);
    EXPECT_GT(flushes, 10);
    EXPECT_NEAR(p.level.Get(), ((flushes - 1) % 100) * 0.01, 1e-12);
    (void)level;
    // Closing while the audio thread could still flag: the state detaches under the graph lock.
    std::thread late([&] {
        for (int i = 0; i < 2000; ++i) PXUnderGraphLock(&p, [&] { c->PropertyChanged(pitch, false); });
    });
    c->GetFormState().CloseForm();
    late.join();
    EXPECT_EQ(c->GetFormState().form, nullptr);
}

}  // namespace
}  // namespace windowtest
