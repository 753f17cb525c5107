#pragma once
// A silent AVI clip shown frame by frame in a label, as the platform's animation
// control plays one: the video stream of an uncompressed (8, 24 or 32 bits a pixel)
// or RLE8-compressed clip, at the rate its header gives. Clips of other codecs are
// not played (Open answers false).
#include <QImage>
#include <QLabel>
#include <QList>
#include <QTimer>

#include <optional>

// The frames of a clip and the time between them.
struct TAviClip {
    QList<QImage> frames;
    int intervalMs = 100;
};
// The clip in the bytes of an AVI file; nothing when they hold no video stream this
// reader can decode.
std::optional<TAviClip> ReadAviClip(const QByteArray& bytes);

class TAnimate : public QLabel {
public:
    explicit TAnimate(QWidget* parent = nullptr);

    // Loads the clip of the file and shows its first frame; false (and nothing shown)
    // when the file cannot be read or played.
    bool Open(const QString& fileName);
    bool Opened() const { return !clip_.frames.isEmpty(); }
    // Plays the clip over and over while active; inactive, it shows the first frame.
    void SetActive(bool active);
    bool Active() const { return timer_.isActive(); }
    int CurrentFrame() const { return current_; }
    int FrameCount() const { return int(clip_.frames.size()); }

private:
    void showFrame(int index);

    TAviClip clip_;
    QTimer timer_;
    int current_ = 0;
};
