#pragma once
// The object browser's busy animation, drawn here: a row of dots with a light running
// along it, and the writer that stores frames as an AVI clip of uncompressed 24-bit
// frames (the kind TAnimate plays). The build writes the clip into the program folder as
// TELO.AVI (MakeBusyClip_main.cpp).
#include <QByteArray>
#include <QImage>
#include <QList>

// The frames of the busy animation, all of one size.
QList<QImage> BusyClipFrames();
// The time between two frames of the busy animation.
constexpr int BusyClipIntervalMs = 90;
// An AVI file of one video stream holding the frames uncompressed (24 bits a pixel,
// bottom-up rows), each shown intervalMs; empty when there are no frames or their sizes
// differ.
QByteArray WriteAviClip(const QList<QImage>& frames, int intervalMs);
