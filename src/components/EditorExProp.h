#pragma once
// Settings of the text editor: the base editor settings (caret, left bar, ruler,
// colours, word wrap, font, reserved words) and the marks, find text, find options
// and guide lines that TEditorEx adds. TEditorExProp holds them all; windows copy it
// onto their editors with AssignTo, and its properties stream as a component.
#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>

class QsciScintilla;
class TEditorEx;

// clNone: an invalid QColor stands for "no colour".

struct TEditorMark {
    QColor Color;
    bool Visible = false;
    bool operator==(const TEditorMark&) const = default;
};

// Colour, background colour and font style (bit 0 bold, 1 italic, 2 underline).
struct TFountainColor {
    QColor Color;
    QColor BkColor;
    int Style = 0;
    bool operator==(const TFountainColor&) const = default;
};

enum TExSearchOption { soMatchCase = 1, soRegexp = 2, soFuzzy = 4, soWholeWord = 8 };
using TExSearchOptions = int; // set of TExSearchOption bits

// The fifteen marks and the hit colours. A change of any mark calls OnChange.
class TEditorExMarks {
public:
    enum Kind {
        DBSpaceMark,
        SpaceMark,
        TabMark,
        FindMark,
        ParenMark,
        CurrentLine,
        DigitLine,
        ImageLine,
        Img0Line,
        Img1Line,
        Img2Line,
        Img3Line,
        Img4Line,
        Img5Line,
        EvenLine,
        MarkCount
    };

    TEditorExMarks() = default;
    TEditorExMarks(const TEditorExMarks& other) : FMarks(other.FMarks), FHit(other.FHit) {}
    TEditorExMarks& operator=(const TEditorExMarks& other)
    {
        Assign(other);
        return *this;
    }
    bool operator==(const TEditorExMarks& o) const { return FMarks == o.FMarks && FHit == o.FHit; }

    const TEditorMark& Mark(Kind kind) const { return FMarks[kind]; }
    void setMark(Kind kind, const TEditorMark& value);
    void setMark(Kind kind, const QColor& color, bool visible) { setMark(kind, TEditorMark{color, visible}); }
    const TFountainColor& Hit() const { return FHit; }
    void setHit(const TFountainColor& value);

    // Any of the fifteen marks is visible (Hit does not count).
    bool Indicated() const;
    // Copies all sixteen values with one notification.
    void Assign(const TEditorExMarks& other);

    QVariantMap toVariant() const;
    bool fromVariant(const QVariantMap& map);
    static const char* kindName(Kind kind);

    std::function<void()> OnChange;

private:
    void changed()
    {
        if (OnChange) OnChange();
    }
    std::array<TEditorMark, MarkCount> FMarks{};
    TFountainColor FHit;
};

// One guide line at a column.
struct TVerticalLine {
    int Position = 0;
    QColor Color = Qt::black;
    bool Visible = true;
    void setPosition(int value)
    {
        if (value >= 0) Position = value;
    }
    bool operator==(const TVerticalLine&) const = default;
};

// The guide lines; a change calls OnChange (the editor repaints).
class TVerticalLines {
public:
    TVerticalLines() = default;
    TVerticalLines(const TVerticalLines& other) : FItems(other.FItems) {}
    TVerticalLines& operator=(const TVerticalLines& other)
    {
        Assign(other);
        return *this;
    }
    bool operator==(const TVerticalLines& o) const { return FItems == o.FItems; }

    int Count() const { return int(FItems.size()); }
    const TVerticalLine& Items(int index) const { return FItems.at(index); }
    void setItem(int index, const TVerticalLine& value);
    TVerticalLine& Add();
    void Clear();
    void Assign(const TVerticalLines& other);

    QVariantList toVariant() const;
    bool fromVariant(const QVariantList& list);

    std::function<void()> OnChange;

private:
    void changed()
    {
        if (OnChange) OnChange();
    }
    QList<TVerticalLine> FItems;
};

// The base editor settings.
struct TEditorCaret {
    bool AutoCursor = true;
    bool AutoIndent = true;
    int TabSpaceCount = 8;
    bool SoftTab = false;
    bool FreeCaret = false;
    int Style = 0; // 0 line caret, 1 block caret
    bool operator==(const TEditorCaret&) const = default;
};

struct TEditorLeftbar {
    bool Visible = true;
    QColor Color = QColor(0xC0, 0xC0, 0xC0);
    QColor FontColor = Qt::black;
    int Column = 4;
    bool ZeroBase = false;
    bool operator==(const TEditorLeftbar&) const = default;
};

struct TEditorRuler {
    bool Visible = true;
    QColor Color = QColor(0xC0, 0xC0, 0xC0);
    QColor FontColor = Qt::black;
    QColor MarkColor = Qt::blue; // the caret's column on the ruler
    bool operator==(const TEditorRuler&) const = default;
};

// The marks the base editor draws: the underline of the caret's row, the line-end mark
// and the end-of-file mark.
struct TEditorMarks {
    TEditorMark Underline;
    TEditorMark RetMark;
    TEditorMark EofMark;
    bool operator==(const TEditorMarks&) const = default;
};

// The colours of the text kinds; an invalid colour draws in FontColor (Color for a
// background).
struct TEditorView {
    QColor Color = Qt::white;     // text background
    QColor FontColor = Qt::black; // plain text
    TFountainColor Ank;           // half-width words
    TFountainColor DBCS;          // full-width and half-width katakana text
    TFountainColor Int;           // numbers
    TFountainColor Str;           // quoted strings
    TFountainColor Symbol;        // operators and punctuation, half- and full-width
    TFountainColor Mail;          // mail addresses (not told apart by the SQL colouring)
    TFountainColor Url;           // URLs (not told apart by the SQL colouring)
    TFountainColor Comment{QColor(0, 0x80, 0), QColor(), 0}; // line comments
    TFountainColor Bracket{QColor(0, 0x80, 0), QColor(), 0}; // block comments
    TFountainColor Reserve{QColor(0xFF, 0, 0), QColor(), 1};
    TFountainColor Select{Qt::white, QColor(0, 0, 0x80), 0};
    QString Commenter = QStringLiteral("--");
    bool operator==(const TEditorView&) const = default;
};

struct TEditorWrapOption {
    bool WordWrap = true;
    int WrapByte = 200;
    bool operator==(const TEditorWrapOption&) const = default;
};

// Everything the base editor is configured with.
struct TEditorSettings {
    TEditorCaret Caret;
    TEditorLeftbar Leftbar;
    TEditorRuler Ruler;
    TEditorView View;
    TEditorWrapOption WrapOption;
    TEditorMarks Marks;
    QFont Font;
    QStringList ReserveWords;
    bool operator==(const TEditorSettings&) const = default;
};

// The base editor's settings component. Its settings stream as the properties
// Caret, Leftbar, Ruler, View, WrapOption, Marks, Font and ReserveWords.
class TEditorProp : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap Caret READ caretVariant WRITE setCaretVariant)
    Q_PROPERTY(QVariantMap Leftbar READ leftbarVariant WRITE setLeftbarVariant)
    Q_PROPERTY(QVariantMap Ruler READ rulerVariant WRITE setRulerVariant)
    Q_PROPERTY(QVariantMap View READ viewVariant WRITE setViewVariant)
    Q_PROPERTY(QVariantMap WrapOption READ wrapVariant WRITE setWrapVariant)
    Q_PROPERTY(QVariantMap Marks READ marksVariant WRITE setMarksVariant)
    Q_PROPERTY(QFont Font READ font WRITE setFont)
    Q_PROPERTY(QStringList ReserveWords READ ReserveWords WRITE setReserveWords)
public:
    explicit TEditorProp(QObject* Owner = nullptr);

    const TEditorSettings& Settings() const { return FSettings; }
    void setSettings(const TEditorSettings& Value) { FSettings = Value; }
    TEditorCaret& Caret() { return FSettings.Caret; }
    TEditorLeftbar& Leftbar() { return FSettings.Leftbar; }
    TEditorRuler& Ruler() { return FSettings.Ruler; }
    TEditorView& View() { return FSettings.View; }
    TEditorWrapOption& WrapOption() { return FSettings.WrapOption; }
    TEditorMarks& Marks() { return FSettings.Marks; }
    QFont font() const { return FSettings.Font; }
    void setFont(const QFont& Value) { FSettings.Font = Value; }
    QStringList ReserveWords() const { return FSettings.ReserveWords; }
    void setReserveWords(const QStringList& Value) { FSettings.ReserveWords = Value; }

    // Takes the settings of another settings component or of an editor.
    virtual void Assign(const QObject* Source);
    // Gives the settings to another settings component or to an editor; a plain
    // QScintilla editor takes the base settings.
    virtual void AssignTo(QObject* Dest) const;

    QVariantMap caretVariant() const;
    void setCaretVariant(const QVariantMap& Value);
    QVariantMap leftbarVariant() const;
    void setLeftbarVariant(const QVariantMap& Value);
    QVariantMap rulerVariant() const;
    void setRulerVariant(const QVariantMap& Value);
    QVariantMap viewVariant() const;
    void setViewVariant(const QVariantMap& Value);
    QVariantMap wrapVariant() const;
    void setWrapVariant(const QVariantMap& Value);
    QVariantMap marksVariant() const;
    void setMarksVariant(const QVariantMap& Value);

protected:
    TEditorSettings FSettings;
};

// The editor settings plus what TEditorEx adds: marks, find text, find options and
// guide lines. Streams them too, as ExMarks, FindString, ExSearchOptions and
// VerticalLines.
class TEditorExProp : public TEditorProp {
    Q_OBJECT
    Q_PROPERTY(QVariantMap ExMarks READ exMarksVariant WRITE setExMarksVariant)
    Q_PROPERTY(QString FindString READ FindString WRITE setFindString)
    Q_PROPERTY(int ExSearchOptions READ ExSearchOptions WRITE setExSearchOptions)
    Q_PROPERTY(QVariantList VerticalLines READ verticalLinesVariant WRITE setVerticalLinesVariant)
public:
    explicit TEditorExProp(QObject* Owner = nullptr);

    TEditorExMarks& ExMarks() { return FExMarks; }
    const TEditorExMarks& ExMarks() const { return FExMarks; }
    void setExMarks(const TEditorExMarks& Value) { FExMarks.Assign(Value); }
    QString FindString() const { return FFindString; }
    void setFindString(const QString& Value) { FFindString = Value; }
    TExSearchOptions ExSearchOptions() const { return FExSearchOptions; }
    void setExSearchOptions(TExSearchOptions Value);
    TVerticalLines& VerticalLines() { return FVerticalLines; }
    const TVerticalLines& VerticalLines() const { return FVerticalLines; }
    void setVerticalLines(const TVerticalLines& Value) { FVerticalLines.Assign(Value); }

    void Assign(const QObject* Source) override;
    void AssignTo(QObject* Dest) const override;

    QVariantMap exMarksVariant() const { return FExMarks.toVariant(); }
    void setExMarksVariant(const QVariantMap& Value) { FExMarks.fromVariant(Value); }
    QVariantList verticalLinesVariant() const { return FVerticalLines.toVariant(); }
    void setVerticalLinesVariant(const QVariantList& Value) { FVerticalLines.fromVariant(Value); }

protected:
    virtual TEditorExMarks CreateExMarks() const { return {}; }

private:
    TEditorExMarks FExMarks;
    QString FFindString;
    TExSearchOptions FExSearchOptions = 0;
    TVerticalLines FVerticalLines;
};

namespace zelvar::components {

// The stored set of find options: with soRegexp, {soRegexp} plus soFuzzy and
// soMatchCase; without it, only soWholeWord and soMatchCase.
TExSearchOptions normalizeSearchOptions(TExSearchOptions options);

// The program's default editor settings: line and automatic indent on, tab width 8,
// full-width blank and tab marks grey and shown, blank mark grey and hidden,
// bracket mark red, hits black on yellow, left bar and ruler silver, comments and
// brackets green, reserved words red and bold, "--" comments, word wrap at 200
// bytes, the given font and reserved words. The find mark keeps its visibility.
void applyDefaultEditorProperties(TEditorExProp& prop, const QFont& font, const QStringList& reservedWords);

} // namespace zelvar::components
