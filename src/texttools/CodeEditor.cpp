// TLines bookkeeping and the editing, caret and key handling of TCodeEdit; painting,
// mouse and scrolling are in CodeEditorView.cpp.
#include "CodeEditor.h"

#include "platform/TextCodec.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>
#include <stdexcept>

using zelvar::platform::fromSjis;
using zelvar::platform::isLeadByte;
using zelvar::platform::sjisCharLength;
using zelvar::platform::toSjis;

// --- TLines ---------------------------------------------------------------------

TLines::TLines(TCodeEdit* owner) : FOwner(owner) {}

QString TLines::Text(int index) const
{
    return fromSjis(Strings(index));
}

void TLines::Add(const QString& text)
{
    Add(toSjis(text));
}

void TLines::Insert(int index, const QByteArray& text)
{
    index = std::clamp(index, 0, Count());
    TLineObj obj;
    obj.Length = int(text.size());
    obj.Offset = index == 0 ? 0 : FObjs[size_t(index - 1)].Offset + FObjs[size_t(index - 1)].Length + 2;
    obj.Modified = true;
    obj.Color = FOwner ? FOwner->Color() : QColor(Qt::white);
    FText.insert(FText.begin() + index, text);
    FObjs.insert(FObjs.begin() + index, obj);
    for (size_t i = size_t(index) + 1; i < FObjs.size(); ++i)
        FObjs[i].Offset += obj.Length + 2;
    if (FOwner) FOwner->LineGrew(obj.Length);
    FModified = true;
    Changed();
}

void TLines::Put(int index, const QByteArray& text)
{
    TLineObj& obj = GetLineObj(index);
    const int diff = int(text.size()) - obj.Length;
    obj.Length = int(text.size());
    obj.Modified = true;
    FText[size_t(index)] = text;
    if (diff != 0)
        for (size_t i = size_t(index) + 1; i < FObjs.size(); ++i)
            FObjs[i].Offset += diff;
    if (FOwner) FOwner->LineGrew(obj.Length);
    FModified = true;
    Changed();
}

void TLines::Delete(int index)
{
    const int gone = GetLineObj(index).Length + 2;
    FText.erase(FText.begin() + index);
    FObjs.erase(FObjs.begin() + index);
    for (size_t i = size_t(index); i < FObjs.size(); ++i)
        FObjs[i].Offset -= gone;
    FModified = true;
    Changed();
}

void TLines::Clear()
{
    FText.clear();
    FObjs.clear();
    if (FOwner) FOwner->LinesCleared();
    Changed();
}

void TLines::AddObject(const QByteArray&, TLineObj*)
{
    throw std::logic_error("TLines.AddObject - invalid method");
}

void TLines::InsertObject(int, const QByteArray&, TLineObj*)
{
    throw std::logic_error("TLines.InsertObject - invalid method");
}

TLineObj& TLines::GetLineObj(int index)
{
    if (index < 0 || index >= Count()) throw std::out_of_range("TLines.GetLineObj() - Index out of bounds.");
    return FObjs[size_t(index)];
}

const TLineObj& TLines::GetLineObj(int index) const
{
    if (index < 0 || index >= Count()) throw std::out_of_range("TLines.GetLineObj() - Index out of bounds.");
    return FObjs[size_t(index)];
}

void TLines::Assign(const TLines& other)
{
    BeginUpdate();
    Clear();
    for (int i = 0; i < other.Count(); ++i) {
        Add(other.Strings(i));
        TLineObj& obj = FObjs.back();
        const TLineObj& from = other.GetLineObj(i);
        obj.Color = from.Color;
        obj.TextColor = from.TextColor;
        obj.Tag = from.Tag;
    }
    EndUpdate();
    FModified = true;
    SetModified(false);
}

void TLines::Assign(const QStringList& other)
{
    BeginUpdate();
    Clear();
    for (const QString& line : other)
        Add(line);
    EndUpdate();
    FModified = true;
    SetModified(false);
}

void TLines::SetModified(bool value)
{
    if (FModified == value) return;
    FModified = value;
    for (TLineObj& obj : FObjs)
        obj.Modified = value;
    if (FOwner && !Updating()) FOwner->viewport()->update();
}

void TLines::EndUpdate()
{
    if (FUpdateCount > 0) --FUpdateCount;
    Changed();
}

void TLines::Changed()
{
    if (FOwner && !Updating()) FOwner->LinesChanged();
}

// --- TCodeEdit: state -------------------------------------------------------------

TCodeEdit::TCodeEdit(QWidget* parent) : QAbstractScrollArea(parent), FLines(this)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    resize(80, 200);
    QFont f(QStringLiteral("Noto Sans Mono CJK JP"), 9);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    SetFont(f);
}

TCodeEdit::~TCodeEdit() = default;

void TCodeEdit::SetColor(const QColor& color)
{
    const QColor old = FColor;
    FColor = color;
    for (int i = 0; i < FLines.Count(); ++i) {
        TLineObj& obj = FLines.GetLineObj(i);
        if (obj.Color == old) obj.Color = color;
    }
    viewport()->update();
}

void TCodeEdit::SetModifiedLineColor(const QColor& color)
{
    FModifiedLineColor = color;
    viewport()->update();
}

void TCodeEdit::SetFont(const QFont& f)
{
    setFont(f);
    Measure();
    if (FAutoLineNum) SetAutoLineNum(true);
    UpdateVisibleArea();
    UpdateCaret();
}

void TCodeEdit::SetAutoLineNum(bool value)
{
    FAutoLineNum = value;
    if (value) SetGutterWidth(int(QString::number(FLines.Count()).size() + 1) * FCharWidth);
}

void TCodeEdit::SetGutterWidth(int value)
{
    FGutterWidth = std::max(0, value);
    UpdateVisibleArea();
    UpdateCaret(true);
    viewport()->update();
}

void TCodeEdit::LinesChanged()
{
    UpdateScrollBars();
    if (FAutoLineNum) SetAutoLineNum(true);
    viewport()->update();
}

void TCodeEdit::LineGrew(int length)
{
    if (length > FLongest) FLongest = length;
}

void TCodeEdit::LinesCleared()
{
    FLongest = 60;
    if (FAutoLineNum) FGutterWidth = 20;
    FTopLine = 0;
    FLeftColumn = 0;
    FCaret = QPoint(0, 0);
    FPreferredColumn = 0;
    FAnchor = 0;
    FCaretOffset = 0;
}

// --- positions ----------------------------------------------------------------------

int TCodeEdit::CaretToOffset(int column, int line) const
{
    const int n = FLines.Count();
    if (n == 0 || line < 0) return 0;
    if (line > n) return 0;
    if (line == n) {
        const TLineObj& last = FLines.GetLineObj(n - 1);
        return last.Offset + last.Length;
    }
    return FLines.GetLineObj(line).Offset + column;
}

QPoint TCodeEdit::OffsetToCaret(int offset) const
{
    const int n = FLines.Count();
    if (n == 0) return {0, 0};
    int lo = 0, hi = n - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (FLines.GetLineObj(mid).Offset <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    const TLineObj& obj = FLines.GetLineObj(lo);
    return {std::clamp(offset - obj.Offset, 0, obj.Length), lo};
}

int TCodeEdit::ScreenColumn(int line, int column) const
{
    if (line < 0 || line >= FLines.Count()) return column;
    const QByteArray& text = FLines.Strings(line);
    int screen = 0;
    for (int i = 0; i < column && i < text.size(); ++i)
        screen += text[i] == '\t' ? TabWidth : 1;
    return screen + std::max(0, column - int(text.size()));
}

int TCodeEdit::NextCharColumn(int line, int column) const
{
    const QByteArray& text = FLines.Strings(line);
    return std::min(int(text.size()), column + int(sjisCharLength(text, column)));
}

int TCodeEdit::PrevCharColumn(int line, int column) const
{
    const QByteArray& text = FLines.Strings(line);
    // Walk from the start so that a trail byte is never taken for a lead byte.
    int pos = 0, prev = 0;
    while (pos < column && pos < text.size()) {
        prev = pos;
        pos += int(sjisCharLength(text, pos));
    }
    return prev;
}

int TCodeEdit::SelStart() const
{
    return std::min(FAnchor, FCaretOffset);
}

int TCodeEdit::SelLength() const
{
    return std::abs(FCaretOffset - FAnchor);
}

void TCodeEdit::SetSelLength(int n)
{
    const int start = SelStart();
    FAnchor = start;
    const QPoint c = OffsetToCaret(start + std::max(0, n));
    FCaret = c;
    UpdateCaret();
    viewport()->update();
    ReportChanges();
}

void TCodeEdit::SetCaret(int column, int line)
{
    FCaret = QPoint(column, line);
    UpdateCaret();
    FAnchor = FCaretOffset;
    ScrollCaretIntoView();
    viewport()->update();
    ReportChanges();
}

void TCodeEdit::SelectAll()
{
    FAnchor = 0;
    const int n = FLines.Count();
    FCaret = n ? QPoint(FLines.GetLineObj(n - 1).Length, n - 1) : QPoint(0, 0);
    UpdateCaret();
    viewport()->update();
    ReportChanges();
}

QByteArray TCodeEdit::SelText() const
{
    if (SelLength() == 0) return {};
    const QPoint a = OffsetToCaret(SelStart());
    const QPoint b = OffsetToCaret(SelStart() + SelLength());
    if (a.y() == b.y()) return FLines.Strings(a.y()).mid(a.x(), b.x() - a.x());
    QByteArray out = FLines.Strings(a.y()).mid(a.x());
    for (int l = a.y() + 1; l < b.y(); ++l)
        out += "\r\n" + FLines.Strings(l);
    out += "\r\n" + FLines.Strings(b.y()).left(b.x());
    return out;
}

void TCodeEdit::UpdateCaret(bool keepPreferred)
{
    const int n = FLines.Count();
    if (n == 0) {
        FCaret = QPoint(0, 0);
    } else {
        FCaret.setY(std::clamp(FCaret.y(), 0, n - 1));
        const QByteArray& text = FLines.Strings(FCaret.y());
        int col = std::clamp(FCaret.x(), 0, int(text.size()));
        // Never inside a double-byte character.
        if (col > 0 && col < text.size() && PrevCharColumn(FCaret.y(), col + 1) != col)
            col = PrevCharColumn(FCaret.y(), col);
        FCaret.setX(col);
    }
    if (!keepPreferred) FPreferredColumn = FCaret.x();
    FCaretOffset = CaretToOffset(FCaret.x(), FCaret.y());
    viewport()->update();
}

void TCodeEdit::MoveCaret(int column, int line, bool extend, bool keepPreferred)
{
    const int oldAnchor = FAnchor, oldOffset = FCaretOffset;
    FCaret = QPoint(column, line);
    UpdateCaret(keepPreferred);
    if (!extend) FAnchor = FCaretOffset;
    if (oldAnchor != FAnchor || oldOffset != FCaretOffset) viewport()->update();
}

void TCodeEdit::ReportChanges()
{
    if (FCaret != FReportedCaret) {
        FReportedCaret = FCaret;
        if (OnCaretPtChange) OnCaretPtChange(this);
    }
    if (FAnchor != FReportedAnchor || FCaretOffset != FReportedOffset) {
        FReportedAnchor = FAnchor;
        FReportedOffset = FCaretOffset;
        if (OnSelectionChange) OnSelectionChange(this);
    }
}

// --- editing --------------------------------------------------------------------

void TCodeEdit::DeleteRange(int from, int to)
{
    if (to <= from || FLines.Count() == 0) return;
    const int n = FLines.Count();
    const TLineObj& last = FLines.GetLineObj(n - 1);
    if (from == 0 && to >= last.Offset + last.Length) {
        // Everything goes: no line is left.
        FLines.Clear();
        return;
    }
    const QPoint a = OffsetToCaret(from);
    const QPoint b = OffsetToCaret(to);
    FLines.BeginUpdate();
    const QByteArray joined = FLines.Strings(a.y()).left(a.x()) + FLines.Strings(b.y()).mid(b.x());
    for (int l = b.y(); l > a.y(); --l)
        FLines.Delete(l);
    FLines.Put(a.y(), joined);
    FLines.EndUpdate();
    FCaret = a;
    UpdateCaret();
    FAnchor = FCaretOffset;
}

void TCodeEdit::DeleteSelection()
{
    if (SelLength() == 0) return;
    DeleteRange(SelStart(), SelStart() + SelLength());
    UpdateCaret();
    FAnchor = FCaretOffset;
}

void TCodeEdit::InsertText(const QByteArray& text)
{
    if (ReadOnly) return;
    DeleteSelection();
    if (text.isEmpty()) return;
    QByteArray normal = text;
    normal.replace("\r\n", "\n");
    normal.replace('\r', '\n');
    const QList<QByteArray> parts = normal.split('\n');
    FLines.BeginUpdate();
    if (FLines.Count() == 0) FLines.Add(QByteArray());
    const int line = FCaret.y();
    const QByteArray current = FLines.Strings(line);
    const QByteArray head = current.left(FCaret.x());
    const QByteArray tail = current.mid(FCaret.x());
    if (parts.size() == 1) {
        FLines.Put(line, head + parts[0] + tail);
        FCaret = QPoint(FCaret.x() + int(parts[0].size()), line);
    } else {
        FLines.Put(line, head + parts[0]);
        for (int i = 1; i < parts.size() - 1; ++i)
            FLines.Insert(line + i, parts[i]);
        FLines.Insert(line + int(parts.size()) - 1, parts.last() + tail);
        FCaret = QPoint(int(parts.last().size()), line + int(parts.size()) - 1);
    }
    FLines.EndUpdate();
    UpdateCaret();
    FAnchor = FCaretOffset;
    ScrollCaretIntoView();
    ReportChanges();
}

void TCodeEdit::TypeBytes(const QByteArray& bytes)
{
    DeleteSelection();
    if (FLines.Count() == 0) FLines.Add(QByteArray());
    const int line = FCaret.y();
    QByteArray text = FLines.Strings(line);
    text.insert(FCaret.x(), bytes);
    FLines.Put(line, text);
    FCaret.setX(FCaret.x() + int(bytes.size()));
    UpdateCaret();
    FAnchor = FCaretOffset;
}

void TCodeEdit::Backspace()
{
    if (SelLength() > 0) {
        DeleteSelection();
        return;
    }
    if (FLines.Count() == 0) return;
    const int line = FCaret.y();
    if (FCaret.x() > 0) {
        const int from = PrevCharColumn(line, FCaret.x());
        QByteArray text = FLines.Strings(line);
        text.remove(from, FCaret.x() - from);
        FLines.Put(line, text);
        FCaret.setX(from);
    } else if (line > 0) {
        const int prevLength = int(FLines.Strings(line - 1).size());
        if (prevLength == 0) {
            FLines.Delete(line - 1);
            FCaret = QPoint(0, line - 1);
        } else {
            FLines.BeginUpdate();
            FLines.Put(line - 1, FLines.Strings(line - 1) + FLines.Strings(line));
            FLines.Delete(line);
            FLines.EndUpdate();
            FCaret = QPoint(prevLength, line - 1);
        }
    }
    UpdateCaret();
    FAnchor = FCaretOffset;
}

void TCodeEdit::DeleteForward()
{
    if (SelLength() > 0) {
        DeleteSelection();
        return;
    }
    if (FLines.Count() == 0) return;
    const int line = FCaret.y();
    QByteArray text = FLines.Strings(line);
    if (FCaret.x() < text.size()) {
        text.remove(FCaret.x(), NextCharColumn(line, FCaret.x()) - FCaret.x());
        FLines.Put(line, text);
    } else if (line + 1 < FLines.Count()) {
        FLines.BeginUpdate();
        FLines.Put(line, text + FLines.Strings(line + 1));
        FLines.Delete(line + 1);
        FLines.EndUpdate();
    }
    UpdateCaret();
    FAnchor = FCaretOffset;
}

void TCodeEdit::Enter()
{
    DeleteSelection();
    if (FLines.Count() == 0) {
        FLines.Add(QByteArray());
        UpdateCaret();
        FAnchor = FCaretOffset;
        return;
    }
    const int line = FCaret.y();
    const QByteArray text = FLines.Strings(line);
    if (FCaret.x() == 0) {
        FLines.Insert(line, QByteArray());
    } else if (FCaret.x() >= text.size()) {
        FLines.Insert(line + 1, QByteArray());
    } else {
        FLines.BeginUpdate();
        FLines.Put(line, text.left(FCaret.x()));
        FLines.Insert(line + 1, text.mid(FCaret.x()));
        FLines.EndUpdate();
    }
    FCaret = QPoint(0, line + 1);
    UpdateCaret();
    FAnchor = FCaretOffset;
}

void TCodeEdit::CopyToClipboard()
{
    if (SelLength() == 0) return;
    QApplication::clipboard()->setText(fromSjis(SelText()));
}

void TCodeEdit::CutToClipboard()
{
    CopyToClipboard();
    if (ReadOnly) return;
    DeleteSelection();
    ScrollCaretIntoView();
    ReportChanges();
}

void TCodeEdit::PasteFromClipboard()
{
    if (ReadOnly) return;
    InsertText(toSjis(QApplication::clipboard()->text()));
}

// --- keys -------------------------------------------------------------------------

bool TCodeEdit::focusNextPrevChild(bool next)
{
    if (WantTabs) return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void TCodeEdit::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    if (OnKeyDown) OnKeyDown(this, event, handled);
    if (handled) return;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & Qt::AltModifier) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const int n = FLines.Count();
    const int line = FCaret.y();
    const int col = FCaret.x();
    const QByteArray text = n ? FLines.Strings(line) : QByteArray();
    bool edited = false;
    switch (event->key()) {
    case Qt::Key_PageUp:
        MoveCaret(FPreferredColumn, line - FVisibleLines, shift, true);
        break;
    case Qt::Key_PageDown:
        MoveCaret(FPreferredColumn, line + FVisibleLines, shift, true);
        break;
    case Qt::Key_Up:
        MoveCaret(FPreferredColumn, line - 1, shift, true);
        break;
    case Qt::Key_Down:
        MoveCaret(FPreferredColumn, line + 1, shift, true);
        break;
    case Qt::Key_Home:
        MoveCaret(0, ctrl ? 0 : line, shift);
        break;
    case Qt::Key_End: {
        MoveCaret(65535, ctrl ? n - 1 : line, shift);
        FPreferredColumn = 65535;
        break;
    }
    case Qt::Key_Left:
        if (n == 0) break;
        if (col == 0) {
            if (line > 0) MoveCaret(int(FLines.Strings(line - 1).size()), line - 1, shift);
        } else if (ctrl) {
            int c = col;
            while (c > 0 && uchar(text[c - 1]) <= 32)
                --c;
            while (c > 0 && uchar(text[c - 1]) > 32)
                c = PrevCharColumn(line, c);
            MoveCaret(c, line, shift);
        } else {
            MoveCaret(PrevCharColumn(line, col), line, shift);
        }
        break;
    case Qt::Key_Right:
        if (n == 0) break;
        if (col >= text.size()) {
            if (line + 1 < n) MoveCaret(0, line + 1, shift);
        } else if (ctrl) {
            int c = col;
            while (c < text.size() && uchar(text[c]) > 32)
                c = NextCharColumn(line, c);
            while (c < text.size() && uchar(text[c]) <= 32)
                ++c;
            MoveCaret(c, line, shift);
        } else {
            MoveCaret(NextCharColumn(line, col), line, shift);
        }
        break;
    case Qt::Key_Delete:
        if (!ctrl && !ReadOnly) {
            DeleteForward();
            edited = true;
        }
        break;
    case Qt::Key_Backspace:
        if (!ReadOnly) {
            Backspace();
            edited = true;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!ReadOnly) {
            Enter();
            edited = true;
        }
        break;
    case Qt::Key_Tab:
        if (WantTabs && !ReadOnly) {
            TypeBytes("\t");
            edited = true;
        }
        break;
    default:
        if (ctrl) {
            switch (event->key()) {
            case Qt::Key_A:
                SelectAll();
                break;
            case Qt::Key_C:
                CopyToClipboard();
                break;
            case Qt::Key_X:
                CutToClipboard();
                break;
            case Qt::Key_V:
                PasteFromClipboard();
                break;
            default:
                QAbstractScrollArea::keyPressEvent(event);
                return;
            }
        } else {
            const QString typed = event->text();
            if (typed.isEmpty() || ReadOnly || typed.at(0).unicode() < 32) {
                QAbstractScrollArea::keyPressEvent(event);
                return;
            }
            TypeBytes(toSjis(typed));
            edited = true;
        }
        break;
    }
    (void)edited;
    ScrollCaretIntoView();
    viewport()->update();
    ReportChanges();
}
