#include "ContraptionExpectations.h"

#include <string_view>

#include "PXContraptionMaker.h"

namespace {

struct Entry {
    const char* typeName;
    ContraptionExpectation expectation;
};

// Types that differ from their category's default, by type name. A type needs a line here only
// when it makes sound from silence (a generator), when its noise floor is above its category's,
// when it plays sound files (named here, to be loaded while it plays), or when it plays only once
// told to.
const Entry kEntries[] = {
    {"TestGen", {.silenceFloor = kMakesSound}},
    {"Drums", {.soundFileProperties = {"File_0", "File_1", "File_2", "File_3", "File_4"},
               .playing = {{"Volume", "1"}, {"Volume_0", "1"}, {"Volume_1", "1"}, {"Volume_2", "1"},
                           {"Volume_3", "1"}, {"Volume_4", "1"}, {"Gates_0", "-1"}, {"Gates_1", "-1"},
                           {"Gates_2", "-1"}, {"Gates_3", "-1"}, {"Gates_4", "-1"}}}},
    {"Bassline", {.silenceFloor = kMakesSound,
                  .playing = {{"Volume", "1"}, {"Resonance", "1"}, {"Accent", "1"}, {"Overdrive", "1"},
                              {"Accents", "-1"}, {"LFODepth", "1"}}}},
    {"10Duzuzadiz", {.silenceFloor = kMakesSound}},
    {"LoopPlayer", {.silenceFloor = kMakesSound, .soundFileProperties = {"File"}}},
    {"Arpeggiator", {.silenceFloor = kMakesSound, .playing = {{"Volume", "1"}, {"OscFeedback", "1"}}}},
    {"VaziraDezavu", {.silenceFloor = kMakesSound, .soundFileProperties = {"File"}}},
    {"RissetTones", {.silenceFloor = kMakesSound}},
    {"Shaper", {.playing = {{"InputGain", "1"}, {"OutputGain", "1"}}}},
    {"RissetFilters", {.silenceFloor = kEffectNoiseFloor}},  // a filter in the category "Beta"
};

}  // namespace

ContraptionExpectation ExpectationFor(const PXContraptionMaker& maker)
{
    const std::string_view type = maker.GetTypeName();
    for (const Entry& e : kEntries)
        if (type == e.typeName) return e.expectation;
    const std::string_view category = maker.GetCategory() ? maker.GetCategory() : "";
    if (category == "Effects" || category == "Filters") return {.silenceFloor = kEffectNoiseFloor};
    return {};
}
