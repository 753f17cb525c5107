// The position-reporting list box and the font list filtered over a fixed family list.
#include "components/ListControls.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {
// Hands a drop to the list as the platform's drag and drop would.
struct DropProbe : TListBoxEx {
    using TListBoxEx::dropEvent;
};
} // namespace

TEST(ListBoxEx, ItemAtYAndItemCenterY)
{
    DropProbe list;
    // Without a frame and a horizontal bar the viewport is exactly 160 high and holds ten 16-pixel
    // rows. The figures below rest on that, hence the ASSERT on the height.
    list.setFrameShape(QFrame::NoFrame);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int i = 0; i < 40; ++i)
        list.addItem(QString("item %1").arg(i));
    list.resize(200, 160); // ten rows of 16
    list.show();
    QApplication::processEvents();
    ASSERT_EQ(list.viewport()->height(), 160);
    int scrolls = 0, first = -1, last = -1;
    list.OnScroll = [&](QObject*, int& f, int& l) {
        ++scrolls, first = f, last = l;
        f = 99; // kept in FirstVisible, not applied
    };
    list.SetTopIndex(10);
    ASSERT_EQ(list.TopIndex(), 10);
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(last, 19);
    EXPECT_EQ(list.FirstVisible, 99);
    EXPECT_EQ(list.TopIndex(), 10);

    // The row is the top index plus (y - 1) / 16: y 16 still gives 10, y 17 gives 11, and y 160
    // gives 10 + 9 = 19. For y of 0 or less the top row answers, and past the last visible row the
    // result is -1.
    const struct {
        int y, index;
    } cases[] = {{-5, 10}, {0, 10}, {1, 10}, {16, 10}, {17, 11}, {32, 11}, {33, 12}, {160, 19}, {161, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(list.ItemAtY(c.y), c.index) << "y " << c.y;
    list.ItemAtY(40);
    EXPECT_EQ(list.LastHitIndex(), 12);

    // A visible row n gives (n - 10) * 16 + 9, so row 12 gives 41. The rows just outside the page
    // give negative values, which differ above and below.
    EXPECT_EQ(list.ItemCenterY(9), -1);
    EXPECT_EQ(list.ItemCenterY(10), 9);
    EXPECT_EQ(list.ItemCenterY(12), 41);
    EXPECT_EQ(list.ItemCenterY(19), 153);
    EXPECT_EQ(list.ItemCenterY(20), -9);

    // A drop remembers the item under it.
    int drops = 0;
    list.OnDragDrop = [&](QObject*, QDropEvent*) { ++drops; };
    QMimeData data;
    data.setText("x");
    // The event keeps just a pointer to data, so data must outlive it. y 20 falls in the second
    // visible row, item 11.
    QDropEvent drop(QPointF(5, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    list.dropEvent(&drop);
    EXPECT_EQ(list.DropIndex(), 11);
    EXPECT_EQ(drops, 1);

    // Fewer items than rows: the last item is the last visible one.
    TListBoxEx shortList;
    shortList.setFrameShape(QFrame::NoFrame);
    shortList.addItems({"a", "b", "c"});
    shortList.resize(200, 160);
    EXPECT_EQ(shortList.ItemAtY(40), 2);
    EXPECT_EQ(shortList.ItemAtY(49), -1);
}

namespace {

// The kind flags use low bits, kJapanese and kSymbol are values shifted up by 16, and kPrinter is
// the top bit, so one entry can combine them with | without overlap.
const quint32 kTrueType = 0x4, kRaster = 0x1, kDevice = 0x2, kPrinterOnly = 0x800, kPrinter = 0x80000000u;
const quint32 kJapanese = 128u << 16, kSymbol = 2u << 16;

// The test below uses entries 0 and 5 by index, so inserting a font before them breaks it. An
// entry without any bits, such as Vector Sans, counts as a vector font.
const QList<TFontEntry> kFonts = {
    {"@Noto Sans CJK JP", kTrueType | kJapanese},
    {"DejaVu Sans", kTrueType},
    {"Fixed", kRaster},
    {"Noto Sans CJK JP", kTrueType | kJapanese},
    {"Printer Device", kDevice | kPrinterOnly | kPrinter},
    {"Printer Gothic", kPrinterOnly | kJapanese | kPrinter},
    {"Standard Symbols", kTrueType | kSymbol},
    {"Vector Sans", 0},
};

QStringList names(const QList<TFontEntry>& list)
{
    QStringList r;
    for (const auto& e : list)
        r << e.name;
    return r;
}

} // namespace

TEST(FontNameComboBox, FiltersOverAFixedFamilyList)
{
    // The kind filters add fonts, while fnfOnlyJapanese narrows the result. Symbol fonts and the
    // name beginning with @ stay out until their own filter lets them in. The entry with kDevice
    // counts as a device font even though it has kPrinter too.
    const struct {
        TFontNameFilters filters;
        QStringList listed;
    } cases[] = {
        {fnfRaster | fnfTrueType, {"DejaVu Sans", "Fixed", "Noto Sans CJK JP"}},
        {fnfRaster | fnfTrueType | fnfLyingFont,
         {"@Noto Sans CJK JP", "DejaVu Sans", "Fixed", "Noto Sans CJK JP"}},
        {fnfTrueType | fnfOnlyJapanese, {"Noto Sans CJK JP"}},
        {fnfTrueType | fnfSymbolFont, {"DejaVu Sans", "Noto Sans CJK JP", "Standard Symbols"}},
        {fnfVector, {"Vector Sans"}},
        {fnfPrinter, {"Printer Gothic"}},
        {fnfDevice, {"Printer Device"}},
        {fnfPrinter | fnfDevice, {"Printer Device", "Printer Gothic"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(FillFontList(kFonts, c.filters, {})), c.listed) << c.filters;
    EXPECT_EQ(names(FillFontList(kFonts, fnfTrueType, {"DejaVu Sans"})), QStringList{"Noto Sans CJK JP"});
    // This entry has the same bits as entry 3, so fnfLyingFont can come from nothing but the @ in
    // its name.
    EXPECT_EQ(FontFlags(kFonts[0]), fnfTrueType | fnfOnlyJapanese | fnfLyingFont);
    EXPECT_EQ(FontFlags(kFonts[5]), fnfPrinter | fnfOnlyJapanese);

    TFontNameComboBox box;
    box.SetFontList(kFonts);
    EXPECT_EQ(box.count(), 3);
    box.SetValue("Noto Sans CJK JP");
    EXPECT_EQ(box.Value(), "Noto Sans CJK JP");
    box.SetValue("Not Installed");
    // An unknown name does not keep the previous choice: the first listed font is taken.
    EXPECT_EQ(box.Value(), "DejaVu Sans");

    // Symbol and Japanese exclude each other: the one set before goes.
    box.SetCollectFilters(fnfTrueType | fnfSymbolFont);
    box.SetCollectFilters(fnfTrueType | fnfSymbolFont | fnfOnlyJapanese);
    EXPECT_EQ(box.CollectFilters(), fnfTrueType | fnfOnlyJapanese);

    // Icons: TrueType first, or the printer first.
    box.SetCollectFilters(fnfTrueType | fnfPrinter);
    EXPECT_EQ(box.IconOf(box.findText("Noto Sans CJK JP")), 1);
    EXPECT_EQ(box.IconOf(box.findText("Printer Gothic")), 2);
    box.SetInvisibleFontNames({"Printer Gothic"});
    EXPECT_EQ(box.findText("Printer Gothic"), -1);

    // The selection follows into the change control, kept across a refill.
    QWidget target;
    int changes = 0;
    box.OnChange = [&](QObject*) { ++changes; };
    box.SetChangeControl(&target);
    box.SetValue("Noto Sans CJK JP");
    EXPECT_EQ(target.font().family(), "Noto Sans CJK JP");
    EXPECT_GE(changes, 1);
    // The new filter rebuilds the list, so the selection has to be found again by name, not by
    // row.
    box.SetCollectFilters(fnfTrueType | fnfRaster);
    EXPECT_EQ(box.Value(), "Noto Sans CJK JP");
}

TEST(FontNameComboBox, InstalledFamiliesHaveTheJapaneseFont)
{
    bool found = false;
    // Passes only where this font is installed. If several entries bear the name, the last one
    // decides, and its flags must match exactly.
    for (const TFontEntry& e : AllFontNames())
        if (e.name == "Noto Sans CJK JP") found = FontFlags(e) == (fnfTrueType | fnfOnlyJapanese);
    EXPECT_TRUE(found);
    for (const TFontEntry& e : AllFontNames())
        EXPECT_FALSE(FontFlags(e) & (fnfPrinter | fnfDevice | fnfLyingFont)) << e.name.toStdString();
}
