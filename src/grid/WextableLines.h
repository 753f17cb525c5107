#pragma once
// The records of a loaded delimited text, kept as one decoded text and the bounds of
// each record in it: a file of a million lines costs one string and a table of
// offsets rather than a string per line. Copies share the text.
#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

class TWextableLines {
public:
    TWextableLines() = default;
    // One record per line, except that a line break inside a quoted field belongs to
    // the field. A quote opens a quoted field only at the start of a field; inside
    // one, two quotes stand for one. A break of CR LF, CR or LF ends a record; a last
    // record without a break counts, an empty text has no records.
    static TWextableLines Split(QString text, QChar delimiter);

    qsizetype size() const { return d_ ? qsizetype(d_->bounds.size()) : 0; }
    bool isEmpty() const { return size() == 0; }
    // Record i without its line break; valid while a copy of these lines lives.
    QStringView at(qsizetype i) const
    {
        const Bounds& b = d_->bounds[std::size_t(i)];
        return QStringView(d_->text).mid(b.start, b.end - b.start);
    }
    void clear() { d_.reset(); }
    bool isSharedWith(const TWextableLines& other) const { return d_ && d_ == other.d_; }

private:
    struct Bounds {
        qsizetype start;
        qsizetype end;
    };
    struct Data {
        QString text;
        std::vector<Bounds> bounds;
    };
    std::shared_ptr<const Data> d_;
};
