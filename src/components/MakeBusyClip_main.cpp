// Writes the object browser's busy animation (BusyClip.h) to the file its argument names;
// the build runs it to put TELO.AVI into the program folder.
#include "components/BusyClip.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_busy_clip <file.avi>\n");
        return 2;
    }
    const QByteArray clip = WriteAviClip(BusyClipFrames(), BusyClipIntervalMs);
    QSaveFile out(QFile::decodeName(argv[1]));
    if (clip.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(clip) != clip.size() || !out.commit()) {
        std::fprintf(stderr, "make_busy_clip: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
