// What a document read meets on a failing disk or share, and text that must come back exactly.
#include <ios>
#include <streambuf>

#include "DocumentTestSupport.h"

namespace {

// Serves the first `good` characters of a text, then fails as a file stream's buffer does when
// the disk cannot be read: its refill throws.
class FailingBuffer : public std::streambuf {
public:
    FailingBuffer(std::string text, size_t good) : text(std::move(text)), good(std::min(good, this->text.size())) {}

protected:
    int_type underflow() override
    {
        if (served < good) {
            // One character at a time, so that the failure comes exactly at `good`.
            current = text[served++];
            setg(&current, &current, &current + 1);
            return traits_type::to_int_type(current);
        }
        throw std::ios_base::failure("basic_filebuf::underflow error reading the file");
    }

private:
    std::string text;
    size_t good;
    size_t served = 0;
    char current = 0;
};

const std::string kTone = "\tTestGen\tTestGen_%\t{ 0.5, 440, 1 }\t{ }{ }{ 0 0 F Z Z -1 -1 Z Z Z Z  }\t\r\n";

std::string Tone(int n)
{
    std::string line = kTone;
    line.replace(line.find('%'), 1, std::to_string(n));
    return line;
}

}  // namespace

TEST_F(DocumentTest, ReadErrorInTheHeaderLeavesTheDocumentAsItWas)
{
    ASSERT_TRUE(doc->OpenFile(WriteFile("good.pxh", ".pxh 0.6\r\ncontraptions:\r\n" + Tone(4) + "end\r\n").c_str()));
    for (const size_t good : {size_t{0}, size_t{3}, size_t{8}}) {
        SCOPED_TRACE(good);
        dialogs.messages.clear();
        FailingBuffer buffer(".pxh 0.6\r\ncontraptions:\r\nend\r\n", good);
        std::istream in(&buffer);
        bool changed = true;
        EXPECT_NO_THROW(EXPECT_FALSE(doc->ReadFrom(in, changed)));
        EXPECT_FALSE(changed);
        EXPECT_EQ(Names(), std::vector<std::string>{"TestGen_4"});
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0], std::make_pair(std::string(PXDocument::kOpenErrorMessage), std::string("Tessivox")));
    }
}

// After the header, a read error is damage: what was read stays, the document is untitled and the
// user is told, as for any other damaged document.
TEST_F(DocumentTest, ReadErrorAfterTheHeaderKeepsWhatWasReadAndSaysSo)
{
    const std::string current = ".pxh 0.6\r\ntempo:\r\n\t90\r\ncontraptions:\r\n" + Tone(1) + Tone(2) + Tone(3) +
                                "connections:\r\n\tTestGen_1\t0\tTestGen_2\t0\r\ncontrollers:\r\nend\r\n";
    const std::string old = ".pxh 0.5\r\ntempo:\r\n\t90\r\ncontraptions:\r\n" + Tone(1) + Tone(2) + Tone(3) +
                            "connections:\r\ncontrollers:\r\nend\r\n";
    struct Case {
        const char* what;
        const std::string& text;
        std::string upTo;  // the failure comes right after this
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"after the tempo", current, "\t90\r\n", {}},
        {"after two contraptions", current, Tone(2), {"TestGen_1", "TestGen_2"}},
        {"inside the third contraption (a cut line is read as it stands)", current, Tone(2) + Tone(3).substr(0, 12),
         {"TestGen_1", "TestGen_2", "TestGen_3"}},
        {"before end", current, "controllers:\r\n", {"TestGen_1", "TestGen_2", "TestGen_3"}},
        {"while converting an old document", old, Tone(2), {"TestGen_1", "TestGen_2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(doc->OpenFile(WriteFile("good.pxh", current).c_str()));
        dialogs.messages.clear();
        const size_t at = c.text.find(c.upTo);
        ASSERT_NE(at, std::string::npos);
        FailingBuffer buffer(c.text, at + c.upTo.size());
        std::istream in(&buffer);
        bool changed = false;
        EXPECT_NO_THROW(EXPECT_FALSE(doc->ReadFrom(in, changed)));
        EXPECT_TRUE(changed) << "the contents were replaced";
        EXPECT_EQ(Names(), c.names);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].first, PXDocument::kOpenErrorMessage);
    }
}

// A regular file whose reads fail: the kernel's memory file of this process gives an I/O error at
// its start.
TEST_F(DocumentTest, OpeningAFileThatCannotBeReadReportsItAndKeepsTheDocument)
{
    ASSERT_TRUE(doc->OpenFile(WriteFile("good.pxh", ".pxh 0.6\r\ncontraptions:\r\n" + Tone(4) + "end\r\n").c_str()));
    dialogs.messages.clear();
    for (const char* path : {"/proc/self/mem", "/proc/self/pagemap"}) {
        SCOPED_TRACE(path);
        EXPECT_NO_THROW(EXPECT_FALSE(doc->OpenFile(path)));
        EXPECT_STREQ(doc->GetPath(), PathOf("good.pxh").c_str());
        EXPECT_EQ(Names(), std::vector<std::string>{"TestGen_4"});
    }
    ASSERT_EQ(dialogs.messages.size(), 2u);
    for (const auto& m : dialogs.messages)
        EXPECT_EQ(m, std::make_pair(std::string(PXDocument::kOpenErrorMessage), std::string("Tessivox")));
}

// Notes are the user's text: every character comes back, also a carriage return at the end of a
// line, which the line ends of the file must not swallow, save after save.
TEST_F(DocumentTest, NotesComeBackExactlyAfterEverySave)
{
    const std::vector<std::string> notes = {"ends in a return\r", "\r", "", "two\r\r", "\tindented", "mid\rdle", "last"};
    appData.layout.notes = notes;
    dialogs.saveName = PathOf("notes.pxh");
    ASSERT_TRUE(doc->SaveAs());
    const std::string first = ReadFile(PathOf("notes.pxh"));
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(doc->OpenFile(PathOf("notes.pxh").c_str()));
        EXPECT_EQ(appData.layout.notes, notes) << "round " << round;
        ASSERT_TRUE(doc->Save());
        EXPECT_EQ(ReadFile(PathOf("notes.pxh")), first) << "round " << round;
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

// A note line may be longer than any line of numbers a document holds (a pasted text on one line;
// LargePatchBench opens one of 50 MB): it opens whole and saves back byte for byte, while a
// contraption line of that length is still damage.
TEST_F(DocumentTest, ANoteLineLongerThanAnyNumberLineOpensAndSavesBackExactly)
{
    std::string huge(PXDocumentLineReader::kMaxLineLength + (size_t{1} << 20), ' ');
    for (size_t i = 0; i < huge.size(); ++i) huge[i] = static_cast<char>('a' + i % 26);
    const std::string beyondNumbers(PXDocumentLineReader::kMaxLineLength + 1, 'n');
    const std::vector<std::string> notes = {"first", beyondNumbers, huge, "last"};
    appData.layout.notes = notes;
    dialogs.saveName = PathOf("long-note.pxh");
    ASSERT_TRUE(doc->SaveAs());
    const std::string first = ReadFile(PathOf("long-note.pxh"));
    appData.layout.notes.clear();
    ASSERT_TRUE(doc->OpenFile(PathOf("long-note.pxh").c_str()));
    EXPECT_TRUE(appData.layout.notes == notes) << "the notes read differ from those written";
    ASSERT_TRUE(doc->Save());
    EXPECT_TRUE(ReadFile(PathOf("long-note.pxh")) == first) << "the file saved again differs";
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_STREQ(doc->GetPath(), PathOf("long-note.pxh").c_str());

    // A document of the older version is rewritten before it is read: its notes come through too.
    std::string older = first;
    older.replace(0, older.find("\r\n"), ".pxh 0.5");
    appData.layout.notes.clear();
    ASSERT_TRUE(doc->OpenFile(WriteFile("older.pxh", older).c_str()));
    EXPECT_TRUE(appData.layout.notes == notes) << "the notes of the older document differ";
    EXPECT_TRUE(dialogs.messages.empty());

    // The same length on a contraption's line is no document's.
    ASSERT_TRUE(doc->OpenFile(
        WriteFile("long-line.pxh", ".pxh 0.6\r\ncontraptions:\r\n\t" + beyondNumbers + "\r\nend\r\n").c_str()));
    EXPECT_EQ(doc->GetPath(), nullptr);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].first, PXDocument::kOpenErrorMessage);
}
