// Paints the program's icons into a folder, for the desktop entry that names them.
// Usage: make-tessivox-icons <folder>
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <cstdio>

#include "PXArtwork.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!PXArtwork::ProgramIcon(256).save(folder + "/tessivox.png")) return 1;
    return 0;
}
