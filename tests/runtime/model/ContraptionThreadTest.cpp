#include <atomic>
#include <mutex>
#include <thread>

#include "ContraptionTestSupport.h"
#include "PXMidiControlServer.h"
#include "PXPropertyControllerTable.h"

namespace {

// The user-interface thread and the audio thread share a contraption: these run both at once.
// Their point is to be run under ThreadSanitizer (and AddressSanitizer), which report any access
// that the locks and atomics leave unordered.
class ContraptionThreadTest : public ContraptionTest {
protected:
    void SetUp() override
    {
        ContraptionTest::SetUp();
        // Recalls on the audio thread mark the document too.
        PXHost::SetDocumentModifiedHandler([this] { marks.fetch_add(1, std::memory_order_relaxed); });
    }

    // Runs `audio` as one block under the graph lock, over and over, on its own thread while
    // `ui` runs `rounds` times on this one.
    template <class Audio, class Ui>
    void RunTogether(int rounds, Audio audio, Ui ui)
    {
        std::atomic<bool> stop{false};
        std::thread audioThread([&] {
            while (!stop.load()) {
                std::lock_guard guard(graph.GetLock());
                audio();
            }
        });
        for (int i = 0; i < rounds; ++i) ui(i);
        stop = true;
        audioThread.join();
    }

    std::atomic<int> marks{0};
};

// MIDI program changes recall presets on the audio thread while the user stores, clears and edits
// on the user-interface thread: a slot is never recalled while it is being filled or emptied.
TEST_F(ContraptionThreadTest, PresetRecallsOnTheAudioThreadWhileTheUserEditsPresets)
{
    PXContraption* tone = Make("TestGen");
    auto& p = Processor<ToneProcessor>(tone);
    PXPresetPropertyController* pc = tone->GetControllerTable().PresetController();
    std::atomic<int> program{0};
    RunTogether(
        3000,
        [&] {
            const int slot = program.fetch_add(1, std::memory_order_relaxed) % 4;
            pc->OnMidiValue(static_cast<uint16_t>(slot << 7));
        },
        [&](int i) {
            const int slot = i % 4;
            p.waveform.Set(slot);
            tone->StorePreset(slot);
            tone->PropertyEdited();
            if (i % 3 == 0) tone->ClearPreset((slot + 1) % 4);
            const int current = tone->GetCurrentPreset();
            EXPECT_TRUE(current >= -1 && current < 4) << current;
        });
    const int w = p.waveform.Get();
    EXPECT_TRUE(w >= 0 && w < 4) << w;
    EXPECT_GT(marks.load(), 0);
}

// The modulation dialog changes a controller's smoothing (under the MIDI control server's lock)
// while the audio thread's per-block update reads it.
TEST_F(ContraptionThreadTest, SmoothingChangesWhileTheAudioThreadSmooths)
{
    PXContraption* kinds = Make("Kinds");
    auto& table = kinds->GetControllerTable();
    auto* level = dynamic_cast<PXDoublePropertyController*>(table.Controller(2));
    ASSERT_NE(level, nullptr);
    std::atomic<int> blocks{0};
    RunTogether(
        2000,
        [&] {
            const int n = blocks.fetch_add(1, std::memory_order_relaxed);
            level->OnMidiValue(n % 2 ? 16383 : 0);
            table.UpdateAll(0.0, 0);
        },
        [&](int i) {
            std::lock_guard guard(TheMidiControlServer);
            level->SetSmoothing(i % 2 ? 0.5f : 0.0f);
        });
    const double v = Processor<KindsProcessor>(kinds).level.Get();
    EXPECT_TRUE(v >= 0.0 && v <= 10.0) << v;
    EXPECT_DOUBLE_EQ(level->GetSmoothingA() + level->GetSmoothingB(), 1.0);
}

}  // namespace
