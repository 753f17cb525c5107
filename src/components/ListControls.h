#pragma once
// Two list controls: a list box that knows which item lies under a vertical position,
// where an item's middle is, which item a drop landed on, and that reports scrolling;
// and the drop-down list of the installed font families, filtered by kind, with an
// icon before each name.
#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <functional>
#include <optional>

class TListBoxEx : public QListWidget {
    Q_OBJECT
public:
    explicit TListBoxEx(QWidget* parent = nullptr);

    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int value);
    int TopIndex() const;
    void SetTopIndex(int value);

    // The item under the vertical position (viewport coordinates), -1 below the last
    // visible item; a position at or above the top gives the top item.
    int ItemAtY(int y);
    // The middle of the item: -1 above the top item, -9 below the last visible one.
    int ItemCenterY(int index) const;
    int LastVisibleIndex() const;
    int LastHitIndex() const { return TopIndex() + lastOffset_; }
    int DropIndex() const { return dropIndex_; }
    int FirstVisible = 0, LastVisible = 0;

    std::function<void(QObject*, int& firstIndex, int& lastIndex)> OnScroll;
    std::function<void(QObject*, QDropEvent*)> OnDragDrop;

protected:
    void dropEvent(QDropEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    void reportScroll();
    int itemHeight_ = 16;
    int dropIndex_ = -1;
    int lastOffset_ = 0;
};

enum TFontNameFilter {
    fnfDevice = 0x1,
    fnfVector = 0x2,
    fnfRaster = 0x4,
    fnfTrueType = 0x8,
    fnfSymbolFont = 0x10,
    fnfPrinter = 0x20,
    fnfOnlyJapanese = 0x40,
    fnfLyingFont = 0x80,
};
using TFontNameFilters = int;
enum TFontIconPriority { fipTrueType, fipPrinter };

// A font family with its word: bits 0-15 the font type (raster 0x1, device 0x2,
// TrueType 0x4, 0x800 known only from the printer), bits 16-30 the character set,
// bit 31 offered by the printer.
struct TFontEntry {
    QString name;
    quint32 word = 0;
    bool operator==(const TFontEntry&) const = default;
};

// The kinds of a font as filter members.
TFontNameFilters FontFlags(const TFontEntry& entry);
// The families of the list that the filters take, in the list's order.
QList<TFontEntry> FillFontList(const QList<TFontEntry>& all, TFontNameFilters filters,
                               const QStringList& invisible);
// The installed families: scalable outline fonts count as TrueType, bitmap-only ones
// as raster; the Japanese writing system gives the Shift-JIS character set and the
// Symbol one the symbol set. Built once, sorted.
const QList<TFontEntry>& AllFontNames();

class TFontNameComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TFontNameComboBox(QWidget* parent = nullptr);

    TFontNameFilters CollectFilters() const { return filters_; }
    void SetCollectFilters(TFontNameFilters value);
    QString Value() const;
    void SetValue(const QString& name);
    bool IconVisible() const { return iconVisible_; }
    void SetIconVisible(bool v);
    bool TextFontFace() const { return textFontFace_; }
    void SetTextFontFace(bool v);
    QStringList InvisibleFontNames() const { return invisible_; }
    void SetInvisibleFontNames(const QStringList& names);
    TFontIconPriority IconPriority() const { return iconPriority_; }
    void SetIconPriority(TFontIconPriority v);
    QWidget* ChangeControl() const { return changeControl_; }
    void SetChangeControl(QWidget* control);
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int value);
    // Lists these families instead of the installed ones.
    void SetFontList(const QList<TFontEntry>& fonts);

    std::function<void(QObject*)> OnChange, OnClick;

    // Which icon the item shows: 0 none, 1 TrueType, 2 printer.
    int IconOf(int index) const;
    static QPixmap TrueTypeIcon();
    static QPixmap PrinterIcon();

    void Rebuild();

protected:
    virtual void DoChange();

private:
    TFontNameFilters filters_ = fnfRaster | fnfTrueType;
    bool iconVisible_ = true;
    bool textFontFace_ = false;
    QStringList invisible_;
    TFontIconPriority iconPriority_ = fipTrueType;
    QPointer<QWidget> changeControl_;
    int itemHeight_ = 16;
    std::optional<QList<TFontEntry>> fontList_;
    bool rebuilding_ = false;
    friend class FontItemDelegate;
};
