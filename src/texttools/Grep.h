#pragma once
// TGrep: reports every line of a text file that holds a search string, optionally
// only as a whole word.
//
// The file is read as a stream, block by block; CR LF, LF and a lone CR end a line.
// Its encoding is taken from its first block: UTF-8 when that is valid UTF-8, else
// Shift-JIS (CP932). Matching is on whole characters: in a Shift-JIS file a match
// never starts or ends inside a double-byte character, and case folding touches
// only single-byte letters (a trail byte equal to an ASCII letter is never folded).
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <functional>
#include <stdexcept>

struct TLineInfo {
    int LineNo = 0; // 1-based
    QString Text;   // the line as read, without its line end
};

using TGrepOnMatch = std::function<void(QObject* Sender, const TLineInfo& LineInfo)>;

// A file that cannot be read, or a missing file name or search string.
class EGrepError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TGrep : public QObject {
    Q_OBJECT
public:
    explicit TGrep(QObject* owner = nullptr);

    QString Match;
    // Off: the search ignores letter case; on: letters must match as typed.
    bool UseIgnoreCase = false;
    bool WholeWord = false;
    TGrepOnMatch OnMatch;

    // Searches one file; nothing when OnMatch is not set. Throws EGrepError for an
    // empty file name or search string ("ファイル名が指定されていません！") and for a
    // file that cannot be opened or read.
    void GrepFile(const QString& FileName);
};

namespace zelvar::texttools {
enum class TextEncoding { Utf8, Sjis };
// The byte offset of the first match of pattern in line (both in the encoding), -1 for
// none; fold: letters without regard to case; wholeWord: the first match must stand
// between word delimiters, else the line does not match.
qsizetype findInLine(QByteArrayView line, QByteArrayView pattern, TextEncoding encoding, bool fold,
                     bool wholeWord);
// The encoding a file whose first bytes are these is read in.
TextEncoding guessEncoding(const QByteArray& head, bool complete);
} // namespace zelvar::texttools
