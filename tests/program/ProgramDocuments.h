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

// A file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
