/*
 * Converts the query designer's diagram and grid to the text lines of a design file and back. A
 * plain QueryDesign structure stands between widgets and text: captureQueryDesign fills it from
 * the editor and writeQueryDesign turns it into lines, while readQueryDesign parses lines and
 * applyQueryDesign rebuilds the widgets. Parsing touches no widget, so a file can be rejected
 * before the editor's design is changed. splitDesignLine and joinDesignLine share the line format
 * and must change together.
 */
#include "sqleditor/QueryDesignFiles.h"

#include "core/EventLog.h"
#include "sqleditor/DesignGrid.h"
#include "sqleditor/JoinLine.h"
#include "sqleditor/QueryDesigner.h"
#include "sqleditor/SQLEditor.h"

#include <QLayout>

#include <stdexcept>

namespace zelvar::sqleditor {

// readQueryDesign compares this text whole with the first line, so changing one character turns
// files written before into NotADesign.
const QString QueryFileSignature = QStringLiteral("# SQL Builder -- Zelvar query design file, version 1");

namespace {

// Written as the second line; the reader steps over that line without comparing it.
const QString kNotice = QStringLiteral("# このファイルは、変更できません！");
const QString kUserName = QStringLiteral("[UserName]");
const QString kTables = QStringLiteral("[Tables]");
const QString kLinks = QStringLiteral("[Links]");
const QString kColumns = QStringLiteral("[Columns]");
const QString kColumnWidth = QStringLiteral("[ColumnWidth]");
const QString kEnd = QStringLiteral("[End]");
const QString kEscapedEnd = QStringLiteral("]%");

// "%" is not among these characters: a plain line is read without decoding, so a value such as 50%
// can stand in it unchanged.
bool needsEscape(const QString& value)
{
    for (QChar c : value)
        if (c == u';' || c == u']' || c == u'\r' || c == u'\n') return true;
    return false;
}

// "%" is encoded too, so that text which already looks like a code survives: "%3B" becomes "%253B"
// and decodes to "%3B" again, not to ";".
QString escapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
        case u'%':
            out += QLatin1String("%25");
            break;
        case u';':
            out += QLatin1String("%3B");
            break;
        case u']':
            out += QLatin1String("%5D");
            break;
        case u'\r':
            out += QLatin1String("%0D");
            break;
        case u'\n':
            out += QLatin1String("%0A");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Decodes in one pass and does not look again at what it has produced. A "%" without two
// characters after it, or with two that are no hex number, stays as it is: "5%" remains "5%".
QString unescapeValue(const QString& value)
{
    if (!value.contains(u'%')) return value;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'%' && i + 2 < value.size()) {
            bool ok = false;
            const int code = value.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 2;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

// A number of a line; false when the text is not one.
bool number(const QString& text, int& value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

} // namespace

// Cuts values off the front until nothing is left. A separator before the closing "]" yields one
// more, empty value: "10;20;]" gives "10", "20" and "". The result is padded to count but not cut
// to it, so callers may index up to count - 1 and must expect more.
QStringList splitDesignLine(const QString& line, int count)
{
    const bool escaped = line.endsWith(kEscapedEnd);
    // Drops just the "%", as the "]" before it still has to end the last value.
    QString rest = escaped ? line.chopped(1) : line;
    QStringList values;
    // The next value runs to the first ";", or, when the rest has none, to the first "]".
    while (!rest.isEmpty()) {
        qsizetype end = rest.indexOf(u';');
        if (end < 0) end = rest.indexOf(u']');
        if (end < 0) break;
        values << (escaped ? unescapeValue(rest.left(end)) : rest.left(end));
        rest.remove(0, end + 1);
    }
    while (values.size() < count)
        values << QString();
    return values;
}

// One value that needs escaping switches the whole line: "A;B" and "50%" become "A%3BB;50%25]%",
// while "A" and "50%" stay plain as "A;50%]".
QString joinDesignLine(const QStringList& values, bool separatorAfterLast)
{
    bool escaped = false;
    for (const QString& v : values)
        escaped = escaped || needsEscape(v);
    QString line;
    for (qsizetype i = 0; i < values.size(); ++i) {
        line += escaped ? escapeValue(values[i]) : values[i];
        if (i + 1 < values.size() || separatorAfterLast) line += u';';
    }
    line += u']';
    if (escaped) line += u'%';
    return line;
}

// The first five lines have fixed places, which the reader checks by index; the later sections are
// found by their marker lines.
QStringList writeQueryDesign(const QueryDesign& design)
{
    QStringList lines{QueryFileSignature, kNotice, kUserName, joinDesignLine({design.UserName}), kTables};
    for (const QueryDesignTable& t : design.Tables)
        lines << joinDesignLine({t.FullTableName, t.OwnerName, t.TableName, t.AliasName,
                                 QString::number(t.ObjectType), QString::number(t.Top),
                                 QString::number(t.Left), QString::number(t.Height), QString::number(t.Width),
                                 QString::number(t.TopIndex)});
    lines << kLinks;
    for (const QueryDesignLink& l : design.Links)
        lines << joinDesignLine({l.Table1, QString::number(l.FieldIndex1), l.Table2,
                                 QString::number(l.FieldIndex2), QString::number(l.LinkOption),
                                 QString::number(l.LinkType)});
    lines << kColumns;
    lines << joinDesignLine(
        {QString::number(design.RowCount), design.Aggregate ? QStringLiteral("1") : QStringLiteral("0")});
    // Rows are numbered from 1 because grid row 0 is the header. The reader accepts the file only
    // when there are RowCount - 1 of these lines.
    for (qsizetype r = 0; r < design.Rows.size(); ++r)
        lines << joinDesignLine(QStringList{QString::number(r + 1)} + design.Rows[r]);
    lines << kColumnWidth;
    QStringList widths;
    for (int w : design.ColumnWidths)
        widths << QString::number(w);
    lines << joinDesignLine(widths, true);
    lines << kEnd;
    return lines;
}

// Works down the lines with the cursor `at`, section by section. On Malformed the design keeps
// what was read up to the fault, so it is fit for applyQueryDesign only after Ok. problem is
// written only for Malformed.
QueryDesignReadStatus readQueryDesign(const QStringList& lines, QueryDesign& design, QString& problem)
{
    design = QueryDesign();
    if (lines.isEmpty() || lines.first() != QueryFileSignature) return QueryDesignReadStatus::NotADesign;
    qsizetype at = 2;
    auto missing = [&](const QString& section) {
        problem = QStringLiteral("%1 の行がありません。").arg(section);
        return QueryDesignReadStatus::Malformed;
    };
    auto bad = [&](qsizetype index) {
        problem = QStringLiteral("%1 行目の値が正しくありません。").arg(index + 1);
        return QueryDesignReadStatus::Malformed;
    };
    // Finds the section line from `at` on; the lines between are the section's items.
    auto section = [&](const QString& name, qsizetype& index) {
        index = lines.indexOf(name, at);
        return index >= 0;
    };

    // The size test comes first so that lines[2] and lines[3] exist; a file that stops before the
    // user name's value is reported as lacking the section.
    if (lines.size() < 4 || lines[2] != kUserName) return missing(kUserName);
    design.UserName = splitDesignLine(lines[3], 1).first();
    if (lines.size() < 5 || lines[4] != kTables) return missing(kTables);
    at = 5;

    qsizetype links = -1;
    if (!section(kLinks, links)) return missing(kLinks);
    for (; at < links; ++at) {
        const QStringList v = splitDesignLine(lines[at], 10);
        QueryDesignTable t;
        t.FullTableName = v[0];
        t.OwnerName = v[1];
        t.TableName = v[2];
        t.AliasName = v[3];
        // Places and sizes only have to be numbers; of the names, just the table name must be
        // filled, since Setup derives the full name and alias again.
        if (t.TableName.isEmpty() || !number(v[4], t.ObjectType) || !number(v[5], t.Top) ||
            !number(v[6], t.Left) || !number(v[7], t.Height) || !number(v[8], t.Width) ||
            !number(v[9], t.TopIndex))
            return bad(at);
        design.Tables << t;
    }
    at = links + 1;

    qsizetype columns = -1;
    if (!section(kColumns, columns)) return missing(kColumns);
    for (; at < columns; ++at) {
        // Whether the tables and field rows exist cannot be told from the text; applyQueryDesign
        // checks that.
        const QStringList v = splitDesignLine(lines[at], 6);
        QueryDesignLink l;
        l.Table1 = v[0];
        l.Table2 = v[2];
        if (!number(v[1], l.FieldIndex1) || !number(v[3], l.FieldIndex2) || !number(v[4], l.LinkOption) ||
            !number(v[5], l.LinkType))
            return bad(at);
        design.Links << l;
    }
    at = columns + 1;

    qsizetype widths = -1;
    if (!section(kColumnWidth, widths)) return missing(kColumnWidth);
    if (at >= widths) return bad(at);
    {
        const QStringList v = splitDesignLine(lines[at], 2);
        int aggregate = 0;
        // Two rows are the least: the header and one row.
        if (!number(v[0], design.RowCount) || !number(v[1], aggregate) || design.RowCount < 2) return bad(at);
        design.Aggregate = aggregate == 1;
        ++at;
    }
    // Every row from 1 to the last has its line, in order.
    if (widths - at != design.RowCount - 1) return bad(at - 1);
    // Aggregate mode has one more cell in each row.
    const int cells = design.Aggregate ? 10 : 9;
    // With a RowCount of 4 there must be three lines here, numbered 1, 2 and 3.
    for (int row = 1; at < widths; ++at, ++row) {
        QStringList v = splitDesignLine(lines[at], cells + 1);
        int number_ = 0;
        if (!number(v.takeFirst(), number_) || number_ != row) return bad(at);
        // A short line was padded with empty cells by splitDesignLine; values beyond the expected
        // cells are dropped.
        design.Rows << v.mid(0, cells);
    }
    at = widths + 1;

    if (at >= lines.size()) return missing(kEnd);
    if (lines[at] == kEnd) return bad(at);
    QStringList w = splitDesignLine(lines[at], 0);
    // The writer ends this line with a separator, so "64;100;]" splits into "64", "100" and "".
    // The empty end must go, or the number check below would reject it.
    while (!w.isEmpty() && w.last().isEmpty())
        w.removeLast();
    for (const QString& text : w) {
        int width = 0;
        if (!number(text, width) || width < 0) return bad(at);
        design.ColumnWidths << width;
    }
    ++at;
    // Lines after the end marker are not looked at.
    if (at >= lines.size() || lines[at] != kEnd) return missing(kEnd);
    return QueryDesignReadStatus::Ok;
}

// UserName is left empty here, for the caller to fill in.
QueryDesign captureQueryDesign(TfrmSQLEditor* editor)
{
    QueryDesign design;
    TQBArea* area = editor->QBArea;
    for (TQBTable* t : area->Tables()) {
        QueryDesignTable d;
        d.FullTableName = t->FullTableName;
        d.OwnerName = t->OwnerName;
        d.TableName = t->TableName;
        d.AliasName = t->AliasName;
        d.ObjectType = t->ObjectType;
        // Table windows sit on the scrolled canvas: their places are already in
        // diagram coordinates, whatever the area shows.
        d.Top = t->y();
        d.Left = t->x();
        d.Height = t->height();
        d.Width = t->width();
        d.TopIndex = t->FieldList->TopIndex();
        design.Tables << d;
    }
    for (TQBLink* link : area->Links()) {
        if (!link->Table1 || !link->Table2) continue;
        design.Links << QueryDesignLink{
            link->Table1->FullTableName, link->FieldIndex1, link->Table2->FullTableName,
            link->FieldIndex2,           link->LinkOption,  link->LinkType};
    }
    TColumnsGrid* grid = designGrid(editor);
    design.RowCount = grid->RowCount();
    design.Aggregate = grid->AggregateMode();
    // These cells must match the 9 or 10 that readQueryDesign expects; a further grid column would
    // be written but dropped on reading.
    for (int r = 1; r < grid->RowCount(); ++r) {
        QStringList cells;
        for (int c = TColumnsGrid::FieldCol; c < grid->ColCount(); ++c)
            cells << grid->Cells(c, r);
        design.Rows << cells;
    }
    for (int c = 0; c < grid->ColCount(); ++c)
        design.ColumnWidths << grid->ColWidths(c);
    return design;
}

// The order matters: links need tables whose field lists are loaded, and the grid is filled after
// the old tables and their rows are gone. Setup marks the design as modified, so a caller that
// wants it to count as saved must set DesignSaved afterwards.
void applyQueryDesign(TfrmSQLEditor* editor, const QueryDesign& design)
{
    TQBArea* area = editor->QBArea;
    TColumnsGrid* grid = designGrid(editor);
    area->DeselectLinks();
    area->RemoveAllTables();
    grid->ClearGrid();

    for (const QueryDesignTable& d : design.Tables) {
        auto* table = new TQBTable(area);
        try {
            table->Setup(d.OwnerName, d.TableName, QRect(d.Left, d.Top, d.Width, d.Height), d.TopIndex,
                         d.ObjectType);
            // The list scrolls only as far as its size allows, and it takes the window's
            // size only when the window's layout has run.
            if (QLayout* layout = table->layout()) layout->activate();
            table->FieldList->doItemsLayout();
            // Setup has already asked for this top row, but before it gave the window its size.
            table->FieldList->SetTopIndex(d.TopIndex);
        } catch (const std::exception&) {
            // A table that cannot be set up is left out and loading goes on; its links are then
            // logged and skipped below.
            delete table;
        }
    }

    const QString tag = QStringLiteral("クエリ・ファイル");
    for (const QueryDesignLink& d : design.Links) {
        TQBTable* t1 = area->FindTable(d.Table1);
        TQBTable* t2 = area->FindTable(d.Table2);
        const QString which = QStringLiteral("%1(%2) - %3(%4)")
                                  .arg(d.Table1)
                                  .arg(d.FieldIndex1)
                                  .arg(d.Table2)
                                  .arg(d.FieldIndex2);
        // A table whose columns could not be read has an empty list, so its links fail here as
        // well.
        if (!t1 || !t2 || d.FieldIndex1 < 0 || d.FieldIndex1 >= t1->FieldList->count() || d.FieldIndex2 < 0 ||
            d.FieldIndex2 >= t2->FieldList->count()) {
            WriteEventLog(1, tag,
                          QStringLiteral("結合線を復元できません (テーブルまたはフィールドがありません): %1")
                              .arg(which));
            continue;
        }
        // A join counts as repeated in either direction: DEPT(1) - EMP(8) repeats EMP(8) -
        // DEPT(1).
        bool repeated = false;
        for (TQBLink* other : area->Links()) {
            const bool same = other->Table1 == t1 && other->FieldIndex1 == d.FieldIndex1 &&
                              other->Table2 == t2 && other->FieldIndex2 == d.FieldIndex2;
            const bool crossed = other->Table1 == t2 && other->FieldIndex1 == d.FieldIndex2 &&
                                 other->Table2 == t1 && other->FieldIndex2 == d.FieldIndex1;
            repeated = repeated || same || crossed;
        }
        if (repeated) {
            WriteEventLog(1, tag,
                          QStringLiteral("結合線を復元できません (同じ結合がすでにあります): %1").arg(which));
            continue;
        }
        // The target's field index comes before the source's, as in TQBTable::FieldDragDrop;
        // swapped, the link would join the wrong columns.
        TQBLink* link = area->CreateLink(t1, t2, d.FieldIndex2, d.FieldIndex1);
        if (!link) continue;
        link->LinkOption = d.LinkOption;
        link->LinkType = d.LinkType;
        link->UpdateHint();
        link->Layout();
        link->update();
    }

    grid->SetRowCount(design.RowCount);
    // Must come before the cells are filled, as the loop below takes its column count from the
    // grid.
    if (design.Aggregate) grid->ToggleAggregateMode();
    bool empty = true;
    for (qsizetype r = 0; r < design.Rows.size(); ++r) {
        const QStringList& cells = design.Rows[r];
        for (int c = TColumnsGrid::FieldCol; c < grid->ColCount(); ++c)
            grid->SetCells(c, int(r + 1), cells.value(c - TColumnsGrid::FieldCol));
        // Only the field column decides: a row with other cells filled but no field still counts
        // as empty.
        empty = empty && cells.value(0).isEmpty();
    }
    grid->GridEmpty = empty;
    for (int c = 0; c < grid->ColCount() && c < design.ColumnWidths.size(); ++c)
        grid->SetColWidths(c, design.ColumnWidths[c]);
    area->RefreshTablePickList();
}

} // namespace zelvar::sqleditor
