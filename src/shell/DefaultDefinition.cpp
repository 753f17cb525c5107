#include "shell/DefaultDefinition.h"

#include "platform/TextFiles.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>
#include <xlsxwriter.h>

namespace zelvar::shell {

namespace {

// One object a row on the list sheets; the definition sheet has the table header on
// row 2, the primary key on row 3, up to three indexes from row 4, thirty columns
// from row 9 and, side by side from row 41, three foreign keys and three triggers.
const char* const definitionLines[] = {
    "; The layout of the table definition workbook: the template workbook and, for",
    "; each value, the 1-based row and column it goes to (-1 or no key: not written).",
    "[Initialization]",
    "FileName=DEF_TABLE.XLSX",
    "[ObjectList1]",
    "StartRow=5",
    "RowCount=40",
    "RowNo=1",
    "ObjectName=2",
    "Comments=3",
    "OwnerName=4",
    "ObjectType=5",
    "CreatedTime=6",
    "LastDllTime=7",
    "Remarks=8",
    "[ObjectList2]",
    "StartRow=5",
    "RowCount=40",
    "ObjectName=2",
    "Comments=3",
    "OwnerName=4",
    "ObjectType=5",
    "Tablespace=6",
    "PctFree=7",
    "PctUsed=8",
    "Initial=9",
    "Next=10",
    "Remarks=11",
    "[TableHeader]",
    "StartRow=2",
    "TableName=2",
    "TableComments=4",
    "Pctfree=7",
    "Pctused=8",
    "Initial=9",
    "Next=10",
    "Tablespace=11",
    "[PrimaryKey]",
    "StartRow=3",
    "KeyTitle=1",
    "KeyName=2",
    "ColName=4",
    "Pctfree=7",
    "Pctused=8",
    "Initial=9",
    "Next=10",
    "Tablespace=11",
    "[Index]",
    "StartRow=4",
    "RowCount=3",
    "IndexKeyNo=1",
    "KeyName=2",
    "ColName=4",
    "Pctfree=7",
    "Pctused=8",
    "Initial=9",
    "Next=10",
    "Tablespace=11",
    "[Column]",
    "StartRow=9",
    "RowCount=30",
    "RowNo=1",
    "ColumnName=2",
    "ColumnComments=3",
    "DataType=4",
    "Length=5",
    "Scale=6",
    "Nullable=7",
    "PrimaryKey=8",
    "Unique=9",
    "ForeignKey=10",
    "Default=11",
    "Check=12",
    "Remarks=13",
    "[ForeignKey]",
    "StartRow=41",
    "RowCount=3",
    "ForeignKeyNo=1",
    "KeyName=2",
    "ColName=4",
    "ReferencesTable=6",
    "ReferencesColName=8",
    "[Trigger]",
    "StartRow=41",
    "RowCount=3",
    "TriggerName=11",
};

} // namespace

QByteArray defaultDefinitionFileBytes()
{
    QByteArray bytes;
    for (const char* line : definitionLines)
        bytes += QByteArray(line) + "\r\n";
    return bytes;
}

namespace {

// The sheets of the template follow the layout above: titles and captions on the rows
// the layout leaves free, a bordered cell wherever a value goes.
struct TemplateSheet {
    lxw_workbook* book;
    lxw_worksheet* sheet;
    lxw_format* title;
    lxw_format* caption;
    lxw_format* cell;
    lxw_format* number;

    void text(int row, int column, const char* value, lxw_format* format)
    {
        worksheet_write_string(sheet, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(column - 1), value,
                               format);
    }
    // A value cell spanning the columns (1-based, inclusive).
    void span(int row, int first, int last, const char* value, lxw_format* format)
    {
        if (first == last)
            text(row, first, value, format);
        else
            worksheet_merge_range(sheet, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(first - 1),
                                  static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(last - 1), value, format);
    }
    void widths(std::initializer_list<double> list)
    {
        lxw_col_t c = 0;
        for (double w : list) {
            worksheet_set_column(sheet, c, c, w, nullptr);
            ++c;
        }
    }
    void page()
    {
        worksheet_set_landscape(sheet);
        worksheet_set_paper(sheet, 9); // A4
        worksheet_fit_to_pages(sheet, 1, 0);
        worksheet_set_margins(sheet, 0.4, 0.4, 0.6, 0.6);
        worksheet_set_footer(sheet, "&C&P / &N");
    }
};

void listSheet(TemplateSheet t, const char* heading, const std::vector<const char*>& captions,
               const std::vector<bool>& numbers)
{
    t.span(1, 1, static_cast<int>(captions.size()), heading, t.title);
    for (size_t c = 0; c < captions.size(); ++c)
        t.text(4, static_cast<int>(c) + 1, captions[c], t.caption);
    for (int r = 5; r < 45; ++r)
        for (size_t c = 0; c < captions.size(); ++c)
            t.text(r, static_cast<int>(c) + 1, "", numbers[c] ? t.number : t.cell);
    worksheet_repeat_rows(t.sheet, 3, 3);
    t.page();
}

void tableSheet(TemplateSheet t)
{
    t.span(1, 1, 6, "テーブル定義書", t.title);
    const char* storage[] = {"PCTFREE", "PCTUSED", "初期(KB)", "次(KB)", "表領域"};
    for (int i = 0; i < 5; ++i)
        t.text(1, 7 + i, storage[i], t.caption);
    // Table header, primary key and three indexes: title, name, columns or comment, storage.
    t.text(2, 1, "テーブル", t.caption);
    t.span(2, 2, 3, "", t.cell);
    t.span(2, 4, 6, "", t.cell);
    for (int r = 3; r <= 6; ++r) {
        t.text(r, 1, "", t.caption);
        t.span(r, 2, 3, "", t.cell);
        t.span(r, 4, 6, "", t.cell);
    }
    for (int r = 2; r <= 6; ++r)
        for (int c = 7; c <= 11; ++c)
            t.text(r, c, "", c == 11 ? t.cell : t.number);
    const char* columns[] = {"No", "カラム名", "コメント", "データ型", "桁数", "小数桁", "NOT NULL",
                             "主ｷｰ", "一意", "外部ｷｰ", "デフォルト", "チェック", "備考"};
    for (int c = 0; c < 13; ++c)
        t.text(8, c + 1, columns[c], t.caption);
    for (int r = 9; r < 39; ++r)
        for (int c = 1; c <= 13; ++c)
            t.text(r, c, "", c == 1 || c == 5 || c == 6 || c == 8 ? t.number : t.cell);
    // Foreign keys (columns A to J) and triggers (K to M) side by side.
    t.text(40, 1, "外部ｷｰ", t.caption);
    t.span(40, 2, 3, "制約名", t.caption);
    t.span(40, 4, 5, "カラム", t.caption);
    t.span(40, 6, 7, "参照テーブル", t.caption);
    t.span(40, 8, 10, "参照カラム", t.caption);
    t.span(40, 11, 13, "トリガー", t.caption);
    for (int r = 41; r <= 43; ++r) {
        t.text(r, 1, "", t.cell);
        t.span(r, 2, 3, "", t.cell);
        t.span(r, 4, 5, "", t.cell);
        t.span(r, 6, 7, "", t.cell);
        t.span(r, 8, 10, "", t.cell);
        t.span(r, 11, 13, "", t.cell);
    }
    t.widths({6, 22, 24, 14, 8, 8, 10, 8, 8, 12, 16, 20, 12});
    t.page();
}

} // namespace

bool writeDefaultTemplateWorkbook(const QString& path)
{
    const QString temp = path + QStringLiteral(".~%1.tmp").arg(getpid());
    lxw_workbook* book = workbook_new(QFile::encodeName(temp).constData());
    if (!book) return false;
    auto format = [book](bool bold, bool border, bool fill, int size = 10, bool right = false) {
        lxw_format* f = workbook_add_format(book);
        format_set_font_size(f, size);
        if (bold) format_set_bold(f);
        if (border) format_set_border(f, LXW_BORDER_THIN);
        if (fill) format_set_bg_color(f, 0xDDEBF7);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (right) format_set_align(f, LXW_ALIGN_RIGHT);
        return f;
    };
    lxw_format* title = format(true, false, false, 14);
    lxw_format* caption = format(true, true, true);
    lxw_format* cell = format(false, true, false);
    lxw_format* number = format(false, true, false, 10, true);
    auto sheet = [&](const char* name) {
        return TemplateSheet{book, workbook_add_worksheet(book, name), title, caption, cell, number};
    };
    TemplateSheet list1 = sheet("OBJECTLIST1");
    listSheet(list1, "テーブル一覧",
              {"No", "オブジェクト名", "コメント", "所有者", "タイプ", "作成日時", "更新日時", "備考"},
              {true, false, false, false, false, false, false, false});
    list1.widths({6, 28, 36, 14, 10, 20, 20, 20});
    TemplateSheet list2 = sheet("OBJECTLIST2");
    listSheet(list2, "テーブル一覧",
              {"No", "オブジェクト名", "コメント", "所有者", "タイプ", "表領域", "PCTFREE", "PCTUSED",
               "初期サイズ", "次のサイズ", "備考"},
              {true, false, false, false, false, false, true, true, true, true, false});
    list2.widths({6, 28, 32, 14, 10, 16, 9, 9, 11, 11, 16});
    tableSheet(sheet("TABLEDEF"));
    if (workbook_close(book) != LXW_NO_ERROR) {
        QFile::remove(temp);
        return false;
    }
    QFile::remove(path);
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

bool placeDefaultDefinitionFile(const QString& folder)
{
    bool placed = true;
    const QString path = folder + QStringLiteral("Default.def");
    if (!QFileInfo::exists(path)) {
        try {
            zelvar::platform::saveFileBytes(path, defaultDefinitionFileBytes());
        } catch (const zelvar::platform::EInOutError&) {
            placed = false;
        }
    }
    const QString workbook = folder + QStringLiteral("DEF_TABLE.XLSX");
    if (!QFileInfo::exists(workbook) && !writeDefaultTemplateWorkbook(workbook)) placed = false;
    return placed;
}

} // namespace zelvar::shell
