#pragma once

// Documents for the sessions with the real program: the text of a .pxh document as the program
// saves it, for a test to write before the program opens it, and the text of a file read back.

#include <QPoint>

#include <fstream>
#include <iterator>
#include <string>

// The sections before the contraptions: the tempo, the patcher pane 300 pixels wide, the
// automation pane 109 pixels high, shown or hidden.
inline std::string DocumentHead(int tempo = 120, bool automationShown = true)
{
    return ".pxh 0.6\r\ntempo:\r\n\t" + std::to_string(tempo) +
           "\r\nsplitter:\r\n\t300\r\nvisual1:\r\n\t300\r\n\t1\r\n\t1\r\nvisual2:\r\n\t109\r\n\t" +
           (automationShown ? "1" : "0") + "\r\n";
}

// One line of the "contraptions:" section: type, name and property values ("{ 0.25, 440, 1 }"),
// twenty empty presets, the node at `node` in the patcher, the window closed, or open at `window`
// in the properties pane's contents ((-1, -1): its default place).
inline std::string ContraptionLine(const std::string& type, const std::string& name, const std::string& values,
                                   QPoint node, bool windowOpen = false, QPoint window = {-1, -1})
{
    std::string presets = "{ ";
    for (int i = 0; i < 20; ++i) presets += i ? ", {  }" : "{  }";
    presets += " }{ }";
    const auto number = [](int n) { return std::to_string(n); };
    return "\t" + type + "\t" + name + "\t" + values + "\t" + presets + "{ " + number(node.x()) + " " +
           number(node.y()) + (windowOpen ? " T" : " F") + " Z Z " + number(window.x()) + " " +
           number(window.y()) + " Z Z Z Z  }\t\r\n";
}

// A song: a TestGen playing into a SoundOut, the patcher pane 300 pixels wide, the notes
// window and the automation pane hidden.
struct Song {
    int tempo = 120;                // beats per minute
    bool testGenWindowOpen = false;  // at its default place, the top left of the properties pane
    std::string unknownType{};       // a further contraption of a type no installation has
    bool sweepAndFade = false;       // automation: 220 to 880 Hz and level 0.8 to 0.1 over ticks 0 to 192
};

inline void WriteDocument(const std::string& path, const Song& song = {})
{
    std::ofstream out(path, std::ios::binary);
    out << DocumentHead(song.tempo, false) << "notes:\r\n\t0 2147483647 2147483647 308 177\r\n\tA song.\r\n"
        << "contraptions:\r\n"
        << ContraptionLine("TestGen", "TestGen_1", "{ 0.25, 440, 1 }", {40, 40}, song.testGenWindowOpen)
        << ContraptionLine("SoundOut", "SoundOut", "{ \"\", 0, 0, 0, 300 }", {40, 150});
    if (!song.unknownType.empty()) out << ContraptionLine(song.unknownType, song.unknownType + "_1", "{ }", {40, 250});
    out << "connections:\r\n\tTestGen_1\t0\tSoundOut\t0\r\n\tTestGen_1\t0\tSoundOut\t1\r\ncontrollers:\r\n";
    if (song.sweepAndFade)
        out << "\tTestGen_1\t. 0 1 0 { {0,0}, {16384,1} } 2 0 30 -1 0 0 0 { {0, 0.8}, {192, 0.1} }  "
               "10 20000 0 { {0,0}, {16384,1} } 2 0 30 -1 0 0 0 { {0, 220}, {192, 880} }  . \r\n";
    out << "end\r\n";
}

// A file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
