#pragma once
// TCodeEdit: a light, self-drawn view of plain CP932 text with a colour per line, a
// line-number gutter, a distinct colour for lines the user changed, a caret with a
// linear selection, clipboard commands, file drops and scroll events that let two
// views scroll together. The text compare window puts two of them side by side.
//
// Positions are bytes of CP932: a double-byte character takes two columns on screen
// and the caret never stops inside one. Offsets run through the whole text and count
// every line end as two bytes (CR LF).
#include <QAbstractScrollArea>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <functional>
#include <vector>

class QPainter;
class TCodeEdit;

// What the view keeps for one line.
struct TLineObj {
    int Length = 0;
    int Offset = 0;
    bool Modified = false;
    QColor Color;
    QColor TextColor = Qt::black;
    int Tag = 0;
};

// The lines of a view: their CP932 bytes and a TLineObj for each.
class TLines {
public:
    explicit TLines(TCodeEdit* owner);

    int Count() const { return int(FText.size()); }
    const QByteArray& Strings(int index) const { return FText[size_t(index)]; }
    // The line decoded from CP932.
    QString Text(int index) const;
    void Add(const QByteArray& text) { Insert(Count(), text); }
    void Add(const QString& text);
    void Insert(int index, const QByteArray& text);
    void Put(int index, const QByteArray& text);
    void Delete(int index);
    void Clear();
    // Lines with objects of their own are not taken: both always throw.
    void AddObject(const QByteArray& text, TLineObj* obj);
    void InsertObject(int index, const QByteArray& text, TLineObj* obj);
    // The object of a line; throws std::out_of_range for an index outside the list.
    TLineObj& GetLineObj(int index);
    const TLineObj& GetLineObj(int index) const;
    // The texts with each line's Color, TextColor and Tag; from a plain list the texts
    // only. Both leave the list unmodified.
    void Assign(const TLines& other);
    void Assign(const QStringList& other);
    bool Modified() const { return FModified; }
    void SetModified(bool value);
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }

private:
    void Changed();
    TCodeEdit* FOwner;
    std::vector<QByteArray> FText;
    std::vector<TLineObj> FObjs;
    bool FModified = false;
    int FUpdateCount = 0;
};

class TCodeEdit : public QAbstractScrollArea {
public:
    explicit TCodeEdit(QWidget* parent = nullptr);
    ~TCodeEdit() override;

    TLines* Lines() { return &FLines; }
    const TLines* Lines() const { return &FLines; }

    QColor Color() const { return FColor; }
    void SetColor(const QColor& color);
    QColor ModifiedLineColor() const { return FModifiedLineColor; }
    void SetModifiedLineColor(const QColor& color);
    QFont Font() const { return font(); }
    void SetFont(const QFont& f);
    bool AutoLineNum() const { return FAutoLineNum; }
    void SetAutoLineNum(bool value);
    int GutterWidth() const { return FGutterWidth; }
    void SetGutterWidth(int value);
    bool ReadOnly = false;
    bool WantTabs = false;

    int SelLength() const;
    void SetSelLength(int n);
    int SelStart() const;
    QPoint CaretPos() const { return FCaret; }
    void SetCaret(int column, int line);
    void ScrollToLine(int line);
    void ScrollToColumn(int column);
    int TopLine() const { return FTopLine; }
    int LeftColumn() const { return FLeftColumn; }
    int VisibleLines() const { return FVisibleLines; }
    int VisibleColumns() const { return FVisibleColumns; }
    int CharWidth() const { return FCharWidth; }
    int LineHeight() const { return FLineHeight; }
    void ScrollCaretIntoView();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    // The selected text with CR LF between lines.
    QByteArray SelText() const;
    // Replaces the selection by the text (line ends CR LF, LF or CR).
    void InsertText(const QByteArray& text);
    void SelectAll();
    // Offsets of a caret position and back.
    int CaretToOffset(int column, int line) const;
    QPoint OffsetToCaret(int offset) const;

    // Events.
    std::function<void(TCodeEdit*, const QString& fileName, bool& accepted)> OnDropFiles;
    std::function<void(TCodeEdit*, QPainter&, const QRect& margin, int lineNo, int tag)> OnPaintLeftMargin;
    std::function<void(TCodeEdit*)> OnScroll;
    std::function<void(TCodeEdit*)> OnSelectionChange;
    std::function<void(TCodeEdit*)> OnCaretPtChange;
    std::function<void(TCodeEdit*)> OnEnter;
    std::function<void(TCodeEdit*)> OnExit;
    std::function<void(TCodeEdit*)> OnClick;
    std::function<void(TCodeEdit*)> OnDblClick;
    std::function<void(TCodeEdit*, QMouseEvent*)> OnMouseDown;
    // Called before a key is handled; setting handled stops the view's own handling.
    std::function<void(TCodeEdit*, QKeyEvent*, bool& handled)> OnKeyDown;

    // Called by TLines.
    void LinesChanged();
    void LineGrew(int length);
    void LinesCleared();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void Measure();
    void UpdateVisibleArea();
    void UpdateScrollBars();
    void UpdateCaret(bool keepPreferred = false);
    void MoveCaret(int column, int line, bool extend, bool keepPreferred = false);
    void SetTopLine(int line);
    void SetLeftColumn(int column);
    QPoint PixelToCaret(const QPoint& p) const;
    int ScreenColumn(int line, int column) const;
    void DeleteRange(int from, int to);
    void TypeBytes(const QByteArray& bytes);
    void DeleteSelection();
    void Backspace();
    void DeleteForward();
    void Enter();
    void ReportChanges();
    int NextCharColumn(int line, int column) const;
    int PrevCharColumn(int line, int column) const;
    void PaintLine(QPainter& p, int line, int y, int selFrom, int selTo);

    TLines FLines;
    QColor FColor = Qt::white;
    QColor FModifiedLineColor = QColor(0xE0, 0xE0, 0xE0);
    bool FAutoLineNum = true;
    int FGutterWidth = 0;
    int FCharWidth = 8;
    int FLineHeight = 16;
    int FAscent = 12;
    static constexpr int LeftMargin = 4;
    static constexpr int TopMargin = 4;
    static constexpr int TabWidth = 4;
    int FTopLine = 0;
    int FLeftColumn = 0;
    int FVisibleLines = 0;
    int FVisibleColumns = 0;
    int FLongest = 60;
    QPoint FCaret{0, 0};
    int FPreferredColumn = 0;
    int FAnchor = 0;
    int FCaretOffset = 0;
    // Reported state.
    QPoint FReportedCaret{-1, -1};
    int FReportedAnchor = -1;
    int FReportedOffset = -1;
    enum MouseState { msIdle, msSelecting, msDragging } FMouse = msIdle;
    QPoint FDropCaret{-1, -1};
    bool FInScrollBarUpdate = false;
};
