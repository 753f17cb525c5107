#include "EditorExProp.h"

#include "EditorEx.h"

#include <QGuiApplication>
#include <QPalette>

#include <Qsci/qsciscintilla.h>

namespace {

const char* const kMarkNames[TEditorExMarks::MarkCount] = {
    "DBSpaceMark", "SpaceMark", "TabMark",  "FindMark", "ParenMark", "CurrentLine", "DigitLine", "ImageLine",
    "Img0Line",    "Img1Line",  "Img2Line", "Img3Line", "Img4Line",  "Img5Line",    "EvenLine"};

QVariantList fountainToVariant(const TFountainColor& f)
{
    return {f.Color, f.BkColor, f.Style};
}

bool fountainFromVariant(const QVariant& v, TFountainColor& f)
{
    const QVariantList l = v.toList();
    if (l.size() != 3) return false;
    f = TFountainColor{l[0].value<QColor>(), l[1].value<QColor>(), l[2].toInt()};
    return true;
}

// Reads the keys a map holds into the fields; keys it lacks keep their values.
template <typename T> void readKey(const QVariantMap& m, const char* key, T& field)
{
    const auto it = m.find(QLatin1String(key));
    if (it != m.end() && it->canConvert<T>()) field = it->value<T>();
}

void readFountain(const QVariantMap& m, const char* key, TFountainColor& field)
{
    const auto it = m.find(QLatin1String(key));
    if (it != m.end()) fountainFromVariant(*it, field);
}

QVariantList markToVariant(const TEditorMark& mark)
{
    return {mark.Color, mark.Visible};
}

void readMark(const QVariantMap& m, const char* key, TEditorMark& field)
{
    const auto it = m.find(QLatin1String(key));
    if (it == m.end()) return;
    const QVariantList l = it->toList();
    if (l.size() == 2) field = TEditorMark{l[0].value<QColor>(), l[1].toBool()};
}

} // namespace

// --- TEditorExMarks ---------------------------------------------------------------

const char* TEditorExMarks::kindName(Kind kind)
{
    return kMarkNames[kind];
}

void TEditorExMarks::setMark(Kind kind, const TEditorMark& value)
{
    if (FMarks[kind] == value) return;
    FMarks[kind] = value;
    changed();
}

void TEditorExMarks::setHit(const TFountainColor& value)
{
    if (FHit == value) return;
    FHit = value;
    changed();
}

bool TEditorExMarks::Indicated() const
{
    for (const TEditorMark& m : FMarks)
        if (m.Visible) return true;
    return false;
}

void TEditorExMarks::Assign(const TEditorExMarks& other)
{
    if (this == &other) return;
    FMarks = other.FMarks;
    FHit = other.FHit;
    changed();
}

QVariantMap TEditorExMarks::toVariant() const
{
    QVariantMap m;
    for (int i = 0; i < MarkCount; ++i)
        m.insert(QLatin1String(kMarkNames[i]), QVariantList{FMarks[i].Color, FMarks[i].Visible});
    m.insert(QStringLiteral("Hit"), fountainToVariant(FHit));
    return m;
}

bool TEditorExMarks::fromVariant(const QVariantMap& map)
{
    std::array<TEditorMark, MarkCount> marks = FMarks;
    TFountainColor hit = FHit;
    for (int i = 0; i < MarkCount; ++i) {
        const auto it = map.find(QLatin1String(kMarkNames[i]));
        if (it == map.end()) continue;
        const QVariantList l = it->toList();
        if (l.size() != 2) return false;
        marks[i] = TEditorMark{l[0].value<QColor>(), l[1].toBool()};
    }
    if (map.contains(QStringLiteral("Hit")) && !fountainFromVariant(map.value(QStringLiteral("Hit")), hit))
        return false;
    FMarks = marks;
    FHit = hit;
    changed();
    return true;
}

// --- TVerticalLines ---------------------------------------------------------------

void TVerticalLines::setItem(int index, const TVerticalLine& value)
{
    if (index < 0 || index >= FItems.size()) return;
    TVerticalLine item = value;
    if (item.Position < 0) item.Position = FItems[index].Position;
    if (FItems[index] == item) return;
    FItems[index] = item;
    changed();
}

TVerticalLine& TVerticalLines::Add()
{
    FItems.append(TVerticalLine{});
    changed();
    return FItems.last();
}

void TVerticalLines::Clear()
{
    if (FItems.isEmpty()) return;
    FItems.clear();
    changed();
}

void TVerticalLines::Assign(const TVerticalLines& other)
{
    if (this == &other) return;
    FItems = other.FItems;
    changed();
}

QVariantList TVerticalLines::toVariant() const
{
    QVariantList list;
    for (const TVerticalLine& l : FItems)
        list.append(QVariant(QVariantList{l.Position, l.Color, l.Visible}));
    return list;
}

bool TVerticalLines::fromVariant(const QVariantList& list)
{
    QList<TVerticalLine> items;
    for (const QVariant& v : list) {
        const QVariantList l = v.toList();
        if (l.size() != 3) return false;
        TVerticalLine line;
        line.setPosition(l[0].toInt());
        line.Color = l[1].value<QColor>();
        line.Visible = l[2].toBool();
        items.append(line);
    }
    FItems = items;
    changed();
    return true;
}

// --- TEditorProp ------------------------------------------------------------------

TEditorProp::TEditorProp(QObject* Owner) : QObject(Owner) {}

void TEditorProp::Assign(const QObject* Source)
{
    if (auto* prop = qobject_cast<const TEditorProp*>(Source))
        FSettings = prop->FSettings;
    else if (auto* editor = qobject_cast<const TEditorEx*>(Source))
        FSettings = editor->Settings();
}

void TEditorProp::AssignTo(QObject* Dest) const
{
    if (auto* prop = qobject_cast<TEditorProp*>(Dest))
        prop->FSettings = FSettings;
    else if (auto* editor = qobject_cast<TEditorEx*>(Dest))
        editor->setSettings(FSettings);
    else if (auto* sci = qobject_cast<QsciScintilla*>(Dest))
        zelvar::components::applyBaseSettings(*sci, FSettings);
}

QVariantMap TEditorProp::caretVariant() const
{
    const TEditorCaret& c = FSettings.Caret;
    return {{"AutoCursor", c.AutoCursor}, {"AutoIndent", c.AutoIndent}, {"TabSpaceCount", c.TabSpaceCount},
            {"SoftTab", c.SoftTab},       {"FreeCaret", c.FreeCaret},   {"Style", c.Style}};
}

void TEditorProp::setCaretVariant(const QVariantMap& Value)
{
    TEditorCaret& c = FSettings.Caret;
    readKey(Value, "AutoCursor", c.AutoCursor);
    readKey(Value, "AutoIndent", c.AutoIndent);
    readKey(Value, "TabSpaceCount", c.TabSpaceCount);
    readKey(Value, "SoftTab", c.SoftTab);
    readKey(Value, "FreeCaret", c.FreeCaret);
    readKey(Value, "Style", c.Style);
}

QVariantMap TEditorProp::leftbarVariant() const
{
    const TEditorLeftbar& l = FSettings.Leftbar;
    return {{"Visible", l.Visible},
            {"Color", l.Color},
            {"FontColor", l.FontColor},
            {"Column", l.Column},
            {"ZeroBase", l.ZeroBase}};
}

void TEditorProp::setLeftbarVariant(const QVariantMap& Value)
{
    TEditorLeftbar& l = FSettings.Leftbar;
    readKey(Value, "Visible", l.Visible);
    readKey(Value, "Color", l.Color);
    readKey(Value, "FontColor", l.FontColor);
    readKey(Value, "Column", l.Column);
    readKey(Value, "ZeroBase", l.ZeroBase);
}

QVariantMap TEditorProp::rulerVariant() const
{
    const TEditorRuler& r = FSettings.Ruler;
    return {
        {"Visible", r.Visible}, {"Color", r.Color}, {"FontColor", r.FontColor}, {"MarkColor", r.MarkColor}};
}

void TEditorProp::setRulerVariant(const QVariantMap& Value)
{
    TEditorRuler& r = FSettings.Ruler;
    readKey(Value, "Visible", r.Visible);
    readKey(Value, "Color", r.Color);
    readKey(Value, "FontColor", r.FontColor);
    readKey(Value, "MarkColor", r.MarkColor);
}

QVariantMap TEditorProp::marksVariant() const
{
    const TEditorMarks& m = FSettings.Marks;
    return {{"Underline", markToVariant(m.Underline)},
            {"RetMark", markToVariant(m.RetMark)},
            {"EofMark", markToVariant(m.EofMark)}};
}

void TEditorProp::setMarksVariant(const QVariantMap& Value)
{
    TEditorMarks& m = FSettings.Marks;
    readMark(Value, "Underline", m.Underline);
    readMark(Value, "RetMark", m.RetMark);
    readMark(Value, "EofMark", m.EofMark);
}

QVariantMap TEditorProp::viewVariant() const
{
    const TEditorView& v = FSettings.View;
    return {{"Color", v.Color},
            {"FontColor", v.FontColor},
            {"Ank", fountainToVariant(v.Ank)},
            {"DBCS", fountainToVariant(v.DBCS)},
            {"Int", fountainToVariant(v.Int)},
            {"Str", fountainToVariant(v.Str)},
            {"Symbol", fountainToVariant(v.Symbol)},
            {"Mail", fountainToVariant(v.Mail)},
            {"Url", fountainToVariant(v.Url)},
            {"Comment", fountainToVariant(v.Comment)},
            {"Bracket", fountainToVariant(v.Bracket)},
            {"Reserve", fountainToVariant(v.Reserve)},
            {"Select", fountainToVariant(v.Select)},
            {"Commenter", v.Commenter}};
}

void TEditorProp::setViewVariant(const QVariantMap& Value)
{
    TEditorView& v = FSettings.View;
    readKey(Value, "Color", v.Color);
    readKey(Value, "FontColor", v.FontColor);
    readFountain(Value, "Ank", v.Ank);
    readFountain(Value, "DBCS", v.DBCS);
    readFountain(Value, "Int", v.Int);
    readFountain(Value, "Str", v.Str);
    readFountain(Value, "Symbol", v.Symbol);
    readFountain(Value, "Mail", v.Mail);
    readFountain(Value, "Url", v.Url);
    readFountain(Value, "Comment", v.Comment);
    readFountain(Value, "Bracket", v.Bracket);
    readFountain(Value, "Reserve", v.Reserve);
    readFountain(Value, "Select", v.Select);
    readKey(Value, "Commenter", v.Commenter);
}

QVariantMap TEditorProp::wrapVariant() const
{
    return {{"WordWrap", FSettings.WrapOption.WordWrap}, {"WrapByte", FSettings.WrapOption.WrapByte}};
}

void TEditorProp::setWrapVariant(const QVariantMap& Value)
{
    readKey(Value, "WordWrap", FSettings.WrapOption.WordWrap);
    readKey(Value, "WrapByte", FSettings.WrapOption.WrapByte);
}

// --- TEditorExProp ----------------------------------------------------------------

TEditorExProp::TEditorExProp(QObject* Owner) : TEditorProp(Owner), FExMarks(CreateExMarks()) {}

void TEditorExProp::setExSearchOptions(TExSearchOptions Value)
{
    FExSearchOptions = zelvar::components::normalizeSearchOptions(Value);
}

void TEditorExProp::Assign(const QObject* Source)
{
    TEditorProp::Assign(Source);
    if (auto* prop = qobject_cast<const TEditorExProp*>(Source)) {
        FExMarks.Assign(prop->FExMarks);
        FFindString = prop->FFindString;
        FExSearchOptions = prop->FExSearchOptions;
        FVerticalLines.Assign(prop->FVerticalLines);
    } else if (auto* editor = qobject_cast<const TEditorEx*>(Source)) {
        FExMarks.Assign(editor->ExMarks());
        FFindString = editor->FindString();
        FExSearchOptions = editor->ExSearchOptions();
        FVerticalLines.Assign(editor->VerticalLines());
    }
}

void TEditorExProp::AssignTo(QObject* Dest) const
{
    if (auto* prop = qobject_cast<TEditorExProp*>(Dest)) {
        prop->Assign(this);
        return;
    }
    TEditorProp::AssignTo(Dest);
    if (auto* editor = qobject_cast<TEditorEx*>(Dest)) {
        editor->setExMarks(FExMarks);
        editor->setFindString(FFindString);
        editor->setExSearchOptions(FExSearchOptions);
        editor->setVerticalLines(FVerticalLines);
    }
}

namespace zelvar::components {

TExSearchOptions normalizeSearchOptions(TExSearchOptions options)
{
    if (options & soRegexp) return soRegexp | (options & (soFuzzy | soMatchCase));
    return options & (soWholeWord | soMatchCase);
}

void applyDefaultEditorProperties(TEditorExProp& prop, const QFont& font, const QStringList& reservedWords)
{
    TEditorSettings s;
    s.Caret = TEditorCaret{};
    s.Caret.AutoCursor = true;
    s.Caret.AutoIndent = true;
    s.Caret.TabSpaceCount = 8;
    s.Caret.SoftTab = false;
    s.Caret.Style = 0;
    s.Leftbar = TEditorLeftbar{};
    s.Ruler = TEditorRuler{};
    s.View = TEditorView{};
    // Text on the window colour, the selection in the highlight colours.
    const QPalette palette = QGuiApplication::palette();
    s.View.Color = palette.color(QPalette::Base);
    s.View.FontColor = palette.color(QPalette::Text);
    s.View.Select =
        TFountainColor{palette.color(QPalette::HighlightedText), palette.color(QPalette::Highlight), 0};
    // Half- and full-width text, numbers, strings and symbols in the window text colour.
    for (TFountainColor* f : {&s.View.Ank, &s.View.DBCS, &s.View.Int, &s.View.Str, &s.View.Symbol})
        *f = TFountainColor{palette.color(QPalette::Text), QColor(), 0};
    // URLs and mail addresses blue, whatever text they stand in.
    s.View.Url = TFountainColor{Qt::blue, QColor(), 0};
    s.View.Mail = TFountainColor{Qt::blue, QColor(), 0};
    // The caret row's underline red, line ends maroon, the end of the text blue; all shown.
    s.Marks.Underline = TEditorMark{Qt::red, true};
    s.Marks.RetMark = TEditorMark{QColor(0x80, 0, 0), true};
    s.Marks.EofMark = TEditorMark{Qt::blue, true};
    s.Ruler.MarkColor = Qt::blue;
    s.WrapOption = TEditorWrapOption{true, 200};
    s.Font = font;
    s.ReserveWords = reservedWords;
    prop.setSettings(s);

    const QColor grey(0x80, 0x80, 0x80);
    TEditorExMarks marks = prop.ExMarks();
    marks.setMark(TEditorExMarks::DBSpaceMark, grey, true);
    marks.setMark(TEditorExMarks::SpaceMark, grey, false);
    marks.setMark(TEditorExMarks::TabMark, grey, true);
    marks.setMark(TEditorExMarks::ParenMark, Qt::red, true);
    marks.setHit(TFountainColor{Qt::black, Qt::yellow, 0});
    prop.setExMarks(marks);
}

} // namespace zelvar::components
