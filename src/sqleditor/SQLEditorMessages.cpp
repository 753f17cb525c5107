// What a run reports: the message list, the timings, where an error lies in the
// editor, and the completion dialog after a statement that is not a query.
#include "sqleditor/SQLEditor.h"

#include "components/EditorEx.h"
#include "core/DataModule.h"
#include "core/DbPackages.h"
#include "core/EventLog.h"
#include "platform/DateTime.h"
#include "platform/Format.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zelvar::sqleditor {

namespace {
DoneDialogHandler& doneHandler()
{
    // The handler lives inside the function, so it is constructed on first use and does not depend
    // on the initialisation order of other files.
    static DoneDialogHandler handler;
    return handler;
}
} // namespace

DoneDialogHandler setDoneDialogHandler(DoneDialogHandler handler)
{
    // The previous handler is returned so that a caller can put it back afterwards. The moved-from
    // value is overwritten on the next line and is never used.
    DoneDialogHandler previous = std::move(doneHandler());
    doneHandler() = std::move(handler);
    return previous;
}

bool showDoneDialog(QWidget* owner, int rows, bool offerCheckBox)
{
    // An installed handler takes the place of the dialog entirely, and its result is returned as
    // it is. An empty handler means the real dialog is shown.
    if (doneHandler()) return doneHandler()(owner, rows, offerCheckBox);
    TfrmMessageDialog dialog(owner, rows, offerCheckBox);
    dialog.exec();
    // True means the user asked not to see the dialog again. The result of exec() is not looked
    // at, so a ticked box counts even if the dialog is closed without OK.
    return offerCheckBox && dialog.cbShowDialog->isChecked();
}

} // namespace zelvar::sqleditor

void TfrmSQLEditor::AddOutputMessage(int kind, int line, const QString& text, const QString& source,
                                     int column)
{
    // The event log gets the message at once, even when the list entry is held back. The source
    // goes only to the log and is not kept for the list.
    WriteEventLog(kind, source, text);
    if (FCoalesceStatus) {
        FPendingMessages.append({kind, line, text, column});
        return;
    }
    addOutputItem(kind, line, text, column);
}

void TfrmSQLEditor::addOutputItem(int kind, int line, const QString& text, int column)
{
    // Filled before it joins the list: the list then lays out once, not for every field.
    auto* item = new QTreeWidgetItem();
    // The kind is stored as data on the first column and not as text, so code reading an item must
    // ask for Qt::UserRole.
    item->setData(0, Qt::UserRole, kind);
    // Zero stands for "no position" in both line and column, and leaves the cell blank.
    item->setText(1, line == 0 ? QString() : QString::number(line));
    item->setText(2, column == 0 ? QString() : QString::number(column));
    item->setText(3, text);
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    lvOutput->addTopLevelItem(item);
}

namespace {

// A count of thousandths (not negative) as "#,##0.###" shows it: thousands grouped, at most three
// decimals, no trailing zeros. Done in integers into one buffer: a run formats two times
// per statement.
QString thousandths(qint64 value)
{
    const zelvar::platform::FormatSettingsRec& fs = zelvar::platform::FormatSettings();
    char16_t digits[24];
    int n = 0;
    // Digits are collected from the lowest up, and the test comes after the store so that zero
    // still gives one digit. A 64-bit value divided by 1000 has at most 16 digits, so both buffers
    // have room, separators and decimals included.
    for (quint64 whole = static_cast<quint64>(value / 1000);; whole /= 10) {
        digits[n++] = static_cast<char16_t>(u'0' + whole % 10);
        if (whole < 10) break;
    }
    char16_t out[48];
    int length = 0;
    for (int i = n - 1; i >= 0; --i) {
        out[length++] = digits[i];
        // Here i is the number of digits still to come, so a separator follows when that is a
        // multiple of three but not zero: 1234567 becomes 1,234,567.
        if (i > 0 && i % 3 == 0) out[length++] = fs.ThousandSeparator.unicode();
    }
    qint64 fraction = value % 1000;
    if (fraction != 0) {
        int width = 3;
        // The loop ends because the fraction is not zero. A fraction of 50 thousandths is cut to 5
        // with width 2, and the fill from the right below then writes "05", keeping the leading
        // zero.
        while (fraction % 10 == 0) {
            fraction /= 10;
            --width;
        }
        out[length++] = fs.DecimalSeparator.unicode();
        for (int k = width - 1; k >= 0; --k) {
            out[length + k] = static_cast<char16_t>(u'0' + fraction % 10);
            fraction /= 10;
        }
        length += width;
    }
    return QString(reinterpret_cast<const QChar*>(out), length);
}

} // namespace

QString TfrmSQLEditor::FormatElapsedTime(qint64 duration) const
{
    // Without the high-resolution timer the duration is in milliseconds; in all the cases below it
    // is in microseconds.
    if (!HighResolutionTimer) return FloatToStr(duration / 1000.0) + QStringLiteral(" sec.");
    const QString format = QStringLiteral("#,##0.###");
    const double d = static_cast<double>(duration);
    // With this timer 750 shows as 750 μsec. and 12345 as 12.345 ㎜sec.; 1234567 is rounded to 1235
    // thousandths and shows as 1.235 sec.
    if (duration >= 0 && duration < 1000) return thousandths(duration * 1000) + QStringLiteral(" μsec.");
    if (duration >= 0 && duration < 1000000) return thousandths(duration) + QStringLiteral(" ㎜sec.");
    // Seconds to three decimals, a half rounded up.
    if (duration >= 0 && duration < 1000000000)
        return thousandths((duration + 500) / 1000) + QStringLiteral(" sec.");
    // Negative durations take the general formatter, because thousandths() handles only values
    // from zero up.
    if (duration < 0) return FormatFloat(format, d) + QStringLiteral(" μsec.");
    // From 1,000 seconds on the time is given in minutes.
    return FormatFloat(format, d / 6e7) + QStringLiteral(" min.");
}

double TfrmSQLEditor::GetParseErrorPosition(const QStringList& lines)
{
    // -1 means that no position is known, here for a missing connection and below for a database
    // error. LocateErrorPosition treats such a value as the start of the statement.
    if (!dmMain || !dmMain->DB->Connected()) return -1;
    TOCISysDbmsSql dbmsSql;
    dbmsSql.SetDatabaseName(dmMain->DB->DatabaseName());
    try {
        // The lines are joined with "\r\n", as LocateErrorPosition joins them. Both must use the
        // same break, or the offset would point to another character.
        return dbmsSql.GetParseErrorPos(lines.join(QStringLiteral("\r\n")), 2);
    } catch (const EDatabaseError&) {
        return -1;
    }
}

void TfrmSQLEditor::LocateErrorPosition(const QStringList& lines)
{
    TEditorEx* view = ActiveEditor();
    QString whole = view->text();
    whole.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    ErrorLine = 1 + static_cast<int>(whole.left(std::max(StatementStart, 0)).count(QLatin1Char('\n')));
    const int offset = static_cast<int>(std::lround(ErrorPosition));
    if (offset <= 0) {
        ErrorColumn = 1;
        return;
    }
    // For the lines "select" and "  x" with offset 10, this keeps "select", the break and two
    // blanks. One break moves the error to the statement's second line, and the two blanks make it
    // column 3.
    const QString text = lines.join(QStringLiteral("\r\n")).left(offset);
    ErrorLine += static_cast<int>(text.count(QLatin1Char('\r')));
    const qsizetype lineStart = text.lastIndexOf(QLatin1Char('\n')) + 1;
    const QString before = text.mid(lineStart);
    // The width is kept at 1 or more, since the loop below divides by it. With width 4 a tab after
    // one character moves the column from 1 to 4, so the next character is in column 5.
    const int tabWidth = std::max(1, view->tabWidth());
    int column = 0;
    for (QChar c : before)
        column = c == QLatin1Char('\t') ? (column / tabWidth + 1) * tabWidth : column + 1;
    ErrorColumn = column + 1;
}

// --- completion dialog ------------------------------------------------------------------

TfrmMessageDialog::TfrmMessageDialog(QWidget* owner, int rows, bool offerCheckBox)
    : QDialog(owner), FRows(rows), FOfferCheckBox(offerCheckBox)
{
    setObjectName(QStringLiteral("frmMessageDialog"));
    setWindowTitle(QStringLiteral("確認"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("ＳＱＬを実行しました｡"), this));
    lblNote = new QLabel(this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    layout->addWidget(lblNote);
    lblRowsAffected = new QLabel(this);
    lblRowsAffected->setObjectName(QStringLiteral("lblRowsAffected"));
    layout->addWidget(lblRowsAffected);
    cbShowDialog = new QCheckBox(QStringLiteral("ダイアログを表示しない"), this);
    cbShowDialog->setObjectName(QStringLiteral("cbShowDialog"));
    layout->addWidget(cbShowDialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
    // This must come last, because it fills and hides widgets created above.
    FormCreate();
}

void TfrmMessageDialog::FormCreate()
{
    QApplication::beep();
    // The box always exists, so showDoneDialog can read it safely, but it is hidden when the
    // choice is not offered.
    cbShowDialog->setVisible(FOfferCheckBox);
    lblNote->setText(FOfferCheckBox
                         ? QStringLiteral("ダイアログの表示有無を指定し、ＯＫボタンを押して下さい。")
                         : QStringLiteral("ＯＫボタンを押して下さい。"));
    lblRowsAffected->setText(QStringLiteral("（対象： %1レコード）").arg(FRows));
}

void TfrmMessageDialog::btnOKClick()
{
    accept();
}
