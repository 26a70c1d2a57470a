// Plug-in libraries cut short or with damaged headers, as a partly copied or downloaded file lies
// in a plug-in folder. The loader maps a library's segments, and touching a page beyond the file's
// end ends the process (SIGBUS): such a library is refused before it is loaded, with the message of
// a library that does not load, and a document naming it opens without it.
#include <elf.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "VSTLibraryExports.h"
#include "VSTTestSupport.h"

namespace {

using namespace vsttest;
namespace fs = std::filesystem;

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A copy of the fake library with `change` applied to its bytes (the ELF header first).
std::string Changed(const std::string& name, void (*change)(std::string& bytes))
{
    const std::string path = Plugins().folder.path() + "/changed/" + name;
    fs::create_directories(fs::path(path).parent_path());
    std::string bytes = Bytes(FAKE_VST_LIBRARY);
    change(bytes);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

Elf64_Ehdr& Header(std::string& bytes) { return *reinterpret_cast<Elf64_Ehdr*>(bytes.data()); }

// What the loader may map, told from the headers alone.
TEST(VSTLoadableLibraryTest, OnlyWholeSharedObjectsOfThisMachineAreLoadable)
{
    struct Case {
        std::string library;
        bool loadable;
    };
    std::vector<Case> cases = {
        {FAKE_VST_LIBRARY, true},
        {FAKE_CORE_LIBRARY, true},
        {Plugins().Path("x"), false},  // text
        {Plugins().folder.path() + "/none.so", false},
        {Changed("32-bit.so", [](std::string& b) { Header(b).e_ident[EI_CLASS] = ELFCLASS32; }), false},
        {Changed("big-endian.so", [](std::string& b) { Header(b).e_ident[EI_DATA] = ELFDATA2MSB; }), false},
        {Changed("other-machine.so", [](std::string& b) { Header(b).e_machine = EM_RISCV; }), false},
        {Changed("executable.so", [](std::string& b) { Header(b).e_type = ET_REL; }), false},
        {Changed("headers-away.so", [](std::string& b) { Header(b).e_phoff = b.size() - 100; }), false},
        {Changed("headers-wrapping.so", [](std::string& b) { Header(b).e_phoff = ~0ull - 64; }), false},
        {Changed("no-segments.so", [](std::string& b) { Header(b).e_phnum = 0; }), false},
        {Changed("odd-entries.so", [](std::string& b) { Header(b).e_phentsize = 40; }), false},
        {Changed("wrapping-segment.so",
                 [](std::string& b) {
                     auto* segments = reinterpret_cast<Elf64_Phdr*>(b.data() + Header(b).e_phoff);
                     for (int i = 0; i < Header(b).e_phnum; ++i)
                         if (segments[i].p_type == PT_LOAD) segments[i].p_filesz = ~0ull - 16;
                 }),
         false},
    };
    for (const DamagedPluginCopy& copy : kDamagedPluginCopies) cases.push_back({Plugins().Path(copy.type), copy.loads});
    for (const Case& k : cases) EXPECT_EQ(VSTIsLoadableLibrary(k.library), k.loadable) << k.library;
}

class VSTDamagedLibraryTest : public VSTDocumentTest, public testing::WithParamInterface<DamagedPluginCopy> {};

// Chosen from the menu: refused as a library that does not load, or made when the loader can map
// it; the patch beside it keeps its contraption either way.
TEST_P(VSTDamagedLibraryTest, ChosenItIsRefusedUnlessItsSegmentsAreWhole)
{
    const DamagedPluginCopy& copy = GetParam();
    ASSERT_NE(PXContraptionFactory::Instance().FindMaker(copy.type), nullptr) << "listed by the scan";
    PXContraption* kept = Make("FakeVST");
    ASSERT_NE(kept, nullptr);
    messages.clear();
    PXContraption* made = Make(copy.type);
    if (copy.loads) {
        ASSERT_NE(made, nullptr) << (messages.empty() ? "" : messages[0].first);
        EXPECT_TRUE(messages.empty());
        // It plays: output = input x 2 x parameter 0.
        VSTSignalProcessor& p = Processor(made);
        SourcePipe& source = Source(1000.0, 0.5f);
        Connect(source, p, 0);
        p.GetParameterProperty(0).Set(0.5);
        Block(source, p);
        EXPECT_FLOAT_EQ(p.OutletBuffer(0)[100], source.OutletBuffer(0)[100]);
    } else {
        EXPECT_EQ(made, nullptr);
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0], std::make_pair(Plugins().Path(copy.type), std::string("bad dll handle")));
        EXPECT_EQ(messages[1], kGeneralFailure);
        EXPECT_EQ(lastFlags, 0x30);
        // Chosen again: refused again, never loaded.
        messages.clear();
        EXPECT_EQ(Make(copy.type), nullptr);
        EXPECT_EQ(messages.size(), 2u);
        EXPECT_FALSE(dynamic_cast<VSTContraptionMaker*>(PXContraptionFactory::Instance().FindMaker(copy.type))->IsLoaded());
    }
    EXPECT_EQ(document->GetContraptionCount(), copy.loads ? 2 : 1);
    EXPECT_EQ(document->GetContraption(0), kept);
}

// A saved document naming the damaged plug-in, connected to a fake plug-in and a TestGen: the rest
// of it opens (untitled, so that a plain Save cannot overwrite the file without the plug-in), or
// all of it when the loader can map the copy.
TEST_P(VSTDamagedLibraryTest, ADocumentNamingItOpensWithEverythingElse)
{
    const DamagedPluginCopy& copy = GetParam();
    TempDir folder;
    const std::string path = folder.path() + "/set.pxh";
    {
        // Saved while the type could still be made: the fake's own library under the copy's name.
        PXContraption* generator = Make("TestGen");
        PXContraption* kept = Make("FakeVST");
        PXContraption* damaged = Make("FakeTexts");
        ASSERT_NE(generator, nullptr);
        ASSERT_NE(kept, nullptr);
        ASSERT_NE(damaged, nullptr);
        document->Connect(generator, 0, kept, 0);
        document->Connect(kept, 0, damaged, 1);
        std::stringstream text;
        ASSERT_TRUE(document->WriteTo(text));
        std::string saved = text.str();
        for (size_t at = saved.find("FakeTexts"); at != std::string::npos; at = saved.find("FakeTexts", at))
            saved.replace(at, 9, copy.type);
        std::ofstream(path, std::ios::binary) << saved;
        ASSERT_TRUE(document->New());
    }
    messages.clear();
    ASSERT_TRUE(document->OpenFile(path.c_str()));
    std::vector<std::string> names;
    for (int i = 0; i < document->GetContraptionCount(); ++i) names.push_back(document->GetContraption(i)->GetName());
    if (copy.loads) {
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(names, (std::vector<std::string>{"TestGen_1", "FakeVST_1", std::string(copy.type) + "_1"}));
        ASSERT_NE(document->GetPath(), nullptr);
        EXPECT_EQ(std::string(document->GetPath()), path);
        return;
    }
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], std::make_pair(Plugins().Path(copy.type), std::string("bad dll handle")));
    EXPECT_EQ(messages[1], kGeneralFailure);
    EXPECT_EQ(names, (std::vector<std::string>{"TestGen_1", "FakeVST_1"})) << "the rest of the document";
    EXPECT_EQ(document->GetPath(), nullptr) << "untitled";
    PXContraption* kept = document->GetContraption(1);
    ASSERT_EQ(kept->GetConnectionCount(), 1) << "its own connection made";
    EXPECT_EQ(kept->GetConnection(0).source, document->GetContraption(0));
    // The file keeps the plug-in's line.
    EXPECT_NE(Bytes(path).find(std::string(copy.type) + "_1"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Copies, VSTDamagedLibraryTest, testing::ValuesIn(kDamagedPluginCopies),
                         [](const testing::TestParamInfo<DamagedPluginCopy>& info) {
                             return std::string(info.param.type);
                         });

}  // namespace
