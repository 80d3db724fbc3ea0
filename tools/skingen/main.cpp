// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time tool: renders the skin pictures named by the skin files.
// Usage: vexlo_skingen <folder with the skin .ini files> <output Skins folder>
#include "SkinRenderer.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: vexlo_skingen <skin source folder> <output folder>\n");
        return 2;
    }
    const QDir source(QString::fromLocal8Bit(argv[1]));
    QDir out(QString::fromLocal8Bit(argv[2]));
    if (!out.mkpath(".")) {
        std::fprintf(stderr, "skingen: cannot create %s\n", argv[2]);
        return 1;
    }
    bool ok = true;
    for (const char* name : { "Main.ini", "Composite.ini", "Profile.ini" })
        ok = vexlo::skingen::SkinRenderer(source.filePath(name), out).RenderAll() && ok;
    return ok ? 0 : 1;
}
