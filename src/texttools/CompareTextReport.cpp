// The difference report of the text compare window: built from the rows shown,
// printed through the main window's print preview or saved as CP932 text.
#include "CompareText.h"

#include "CodeEditor.h"

#include "components/ShellComponents.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/SettingsDesktop.h"
#include "core/SettingsOutput.h"
#include "core/SettingsValues.h"
#include "platform/DateTime.h"
#include "platform/TextCodec.h"
#include "shell/Main.h"
#include "shell/ScriptPrinting.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSaveFile>

namespace zelvar::texttools {
namespace {
// The static sits inside the function so it is built on first use, and the reference lets
// setReportSaveDialog replace it in place.
ReportSaveDialog& saveDialog()
{
    static ReportSaveDialog handler;
    return handler;
}
} // namespace

// Swaps in the new handler and hands back the old one, so a caller can put it back later; an empty
// result means the file dialog was in use.
ReportSaveDialog setReportSaveDialog(ReportSaveDialog handler)
{
    ReportSaveDialog previous = std::move(saveDialog());
    saveDialog() = std::move(handler);
    return previous;
}

} // namespace zelvar::texttools

// Walks the rows of both views in step and tells the kind of each row from its colour in the left
// view alone. Rows of one colour in a run share a heading: normal, changed, changed, normal gives
// one heading followed by two (-)/(+) pairs.
QStringList TfrmCompareText::BuildReport() const
{
    const QString rule(80, QLatin1Char('='));
    QStringList out;
    // Taken once so that the date and the time in the title belong to the same moment.
    const TDateTime now = Now();
    out << QStringLiteral("Difference Report - ") + FormatDateTime(QStringLiteral("ddddd"), now) +
               QStringLiteral(", ") + FormatDateTime(QStringLiteral("t"), now);
    out << rule << QString();
    out << QStringLiteral("File1 (-): \"") + Caption1 + QLatin1Char('"');
    out << QStringLiteral("File2 (+): \"") + Caption2 + QLatin1Char('"');
    out << QString();
    const QColor add = zelvar::core::toQColor(OptAddClr);
    const QColor cha = zelvar::core::toQColor(OptChaClr);
    const QColor del = zelvar::core::toQColor(OptDelClr);
    const TLines& left = *View1->Lines();
    const TLines& right = *View2->Lines();
    int n = 0;
    QColor previous = NormalColor;
    for (int row = 0; row < left.Count(); ++row) {
        const TLineObj& obj = left.GetLineObj(row);
        // Keeps the highest Tag met so far on the left, so a row with a lower Tag does not move
        // the number back.
        n = std::max(n, obj.Tag);
        const QColor color = obj.Color;
        const QString l = left.Text(row);
        const QString r = row < right.Count() ? right.Text(row) : QString();
        // Same colour as the row above: the block's heading is already out, so only the text is
        // added. Normal rows match no branch and print nothing.
        if (color == previous) {
            if (color == add) {
                out << QStringLiteral("(+): ") + r;
            } else if (color == cha) {
                out << QStringLiteral("(-): ") + l << QStringLiteral("(+): ") + r;
            } else if (color == del) {
                out << QStringLiteral("(-): ") + l;
            }
            continue;
        }
        // With Tags 1, 2 and then an added row tagged 0, n stays 2 and the heading shows 3.
        if (color == add) {
            out << rule << QStringLiteral("File2 にのみ存在 : %1").arg(n + 1) << rule
                << QStringLiteral("(+): ") + r;
        } else if (color == cha) {
            out << rule << QStringLiteral("内容不一致 : %1").arg(n) << rule << QStringLiteral("(-): ") + l
                << QStringLiteral("(+): ") + r;
        } else if (color == del) {
            out << rule << QStringLiteral("File1 にのみ存在 : %1").arg(n) << rule
                << QStringLiteral("(-): ") + l;
        }
        // Normal rows are stored here too, so two blocks of one colour with an equal row between
        // them get separate headings.
        previous = color;
    }
    return out;
}

// Report is refilled before the file is touched, so it holds the new lines even when this returns
// false.
bool TfrmCompareText::WriteReport(const QString& fileName)
{
    Report = BuildReport();
    if (OptMakeBackup && QFile::exists(fileName)) RenameToBackup(fileName);
    // QSaveFile writes to a temporary file; the target is replaced only by a successful commit,
    // whose result is returned.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray bytes;
    for (const QString& line : Report)
        bytes += zelvar::platform::toSjis(line) + "\r\n";
    file.write(bytes);
    return file.commit();
}

void TfrmCompareText::btnSaveReportClick()
{
    if (!Compared) return;
    QString fileName;
    // Reading the handler means taking it out, so it is put back after the call.
    if (const auto& handler = zelvar::texttools::setReportSaveDialog({})) {
        fileName = handler(this, OptOutFolder);
        zelvar::texttools::setReportSaveDialog(handler);
    } else {
        QFileDialog dialog(this, QStringLiteral("名前を付けて保存 (スクリプト･ファイル)"), OptOutFolder);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setDefaultSuffix(QStringLiteral("TXT"));
        dialog.setNameFilters(
            {QStringLiteral("テキストファイル (*.TXT)"), QStringLiteral("すべてのファイル (*.*)")});
        zelvar::components::fitFileDialog(dialog);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            fileName = dialog.selectedFiles().first();
    }
    // Empty means cancelled: leave without a message.
    if (fileName.isEmpty()) return;
    if (!WriteReport(fileName)) {
        ShowMsg(QStringLiteral("ファイル ｢%1｣ に書き込めません。").arg(fileName), 1);
        return;
    }
    ShowMsg(QStringLiteral("テキスト比較レポートをファイルに出力しました。"), 0);
}

void TfrmCompareText::btnPrintReportClick()
{
    if (!Compared) return;
    Report = BuildReport();
    zelvar::shell::PrepareScriptPrint(QStringLiteral("テキスト比較レポート"), Report.join(QLatin1Char('\n')),
                                      true);
    zelvar::shell::PreviewScript(this);
}
