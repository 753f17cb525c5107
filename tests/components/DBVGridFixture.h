#pragma once
// Shared pieces of the data grid tests: a data set over rows held in memory (fetched
// rowset by rowset like a query), a grid shown on the offscreen screen, and a paint
// recorder that tells which texts were written in which colours and which rectangles
// were filled.

#include "components/DBVGrid.h"
#include "components/DBVGridModel.h"

#include <QApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <gtest/gtest.h>
#include <optional>

namespace zelvar::test {

using Row = std::vector<std::optional<QByteArray>>;

inline oci::ColumnDescription column(const QString& name, uint16_t type, int size = 20, int precision = 0)
{
    oci::ColumnDescription c;
    c.name = name;
    c.oracleType = type;
    c.dataSize = size;
    c.precision = precision;
    return c;
}

// Rows in memory handed out in rowsets of RowsetSize records.
class MemDataSet : public TDataSet {
public:
    std::vector<oci::ColumnDescription> Columns;
    std::vector<Row> Rows;
    int RowsetSize = 10;

protected:
    void InternalOpen() override
    {
        next_ = 0;
        for (const auto& c : Columns)
            AddField(c, false);
    }
    void InternalClose() override {}
    int FetchRecords() override
    {
        int n = 0;
        std::vector<oci::CellRef> cells(Columns.size());
        while (n < RowsetSize && next_ < Rows.size()) {
            const Row& row = Rows[next_++];
            for (size_t i = 0; i < cells.size(); ++i) {
                const auto& v = row[i];
                cells[i] =
                    v ? oci::CellRef{v->constData(), static_cast<int>(v->size()), false} : oci::CellRef{};
            }
            AppendRecord(cells.data());
            ++n;
        }
        AddRowsFetched(n);
        return n;
    }
    void ApplyRecord(TUpdateKind, oci::RowValues&, const oci::RowValues&) override {}

private:
    size_t next_ = 0;
};

// A data set of n records with a number column N (1..n) and a text column S ("s1"...).
inline std::unique_ptr<MemDataSet> numberedRows(int n)
{
    auto ds = std::make_unique<MemDataSet>();
    ds->Columns = {column(QStringLiteral("N"), oci::otNumber, 22, 9),
                   column(QStringLiteral("S"), oci::otVarchar2)};
    for (int i = 1; i <= n; ++i)
        ds->Rows.push_back({QByteArray::number(i), QByteArray("s") + QByteArray::number(i)});
    return ds;
}

// A grid of a fixed size on the offscreen screen, fed by a data set.
struct GridFixture {
    TDataSource source;
    std::unique_ptr<TVDBGrid> grid = std::make_unique<TVDBGrid>();

    explicit GridFixture(TDataSet* ds, QSize size = QSize(400, 300))
    {
        grid->resize(size);
        source.SetDataSet(ds);
        grid->SetDataSource(&source);
        grid->show();
        settle();
    }
    ~GridFixture() { grid.reset(); }
    void settle() const
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
};

// What a paint wrote: texts with their colour and boldness, filled rectangles with
// their colour, and drawn pixmaps, in the painted widget's coordinates.
struct PaintRecord {
    struct Text {
        QString text;
        QPointF at;
        QColor color;
        bool bold;
    };
    struct Fill {
        QRect rect;
        QColor color;
    };
    struct Pixmap {
        QPoint at;
        QImage image;
    };
    std::vector<Text> texts;
    std::vector<Fill> fills;
    std::vector<QRect> outlines; // rectangles drawn without a brush
    std::vector<Pixmap> pixmaps;

    // The texts written inside a rectangle.
    std::vector<Text> textsIn(const QRect& r) const
    {
        std::vector<Text> found;
        for (const auto& t : texts)
            if (r.contains(t.at.toPoint())) found.push_back(t);
        return found;
    }
    // The colour of the last fill that covers a rectangle's centre.
    QColor fillAt(const QRect& r) const
    {
        QColor c;
        for (const auto& f : fills)
            if (f.rect.contains(r.center())) c = f.color;
        return c;
    }
};

class RecordingEngine : public QPaintEngine {
public:
    explicit RecordingEngine(PaintRecord* record) : QPaintEngine(AllFeatures), record_(record) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyPen) pen_ = state.pen();
        if (state.state() & DirtyBrush) brush_ = state.brush();
        if (state.state() & DirtyFont) font_ = state.font();
        if (state.state() & DirtyTransform) transform_ = state.transform();
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            add(transform_.mapRect(rects[i]).toRect());
    }
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            add(transform_.mapRect(rects[i]));
    }
    void add(const QRect& r)
    {
        if (brush_.style() == Qt::NoBrush)
            record_->outlines.push_back(r);
        else
            record_->fills.push_back({r, brush_.color()});
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        record_->texts.push_back({item.text(), transform_.map(p), pen_.color(), item.font().bold()});
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF&) override
    {
        record_->pixmaps.push_back({transform_.map(r.topLeft()).toPoint(), pm.toImage()});
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF&, Qt::ImageConversionFlags) override
    {
        record_->pixmaps.push_back({transform_.map(r.topLeft()).toPoint(), image});
    }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}

private:
    PaintRecord* record_;
    QPen pen_;
    QBrush brush_;
    QFont font_;
    QTransform transform_;
};

class RecordingDevice : public QPaintDevice {
public:
    RecordingDevice(QSize size, PaintRecord* record) : size_(size), engine_(record) {}
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 1;
        }
    }

private:
    QSize size_;
    mutable RecordingEngine engine_;
};

// Paints a widget into a recorder.
inline PaintRecord recordPaint(QWidget* widget)
{
    PaintRecord record;
    RecordingDevice device(widget->size(), &record);
    widget->render(&device);
    return record;
}

// The texts of a record joined in paint order, for messages.
inline QStringList textsOf(const std::vector<PaintRecord::Text>& texts)
{
    QStringList list;
    for (const auto& t : texts)
        list << t.text;
    return list;
}

} // namespace zelvar::test
