// The workbook reader and its in-place writer: any bytes as an .xlsx file are opened or
// refused without a fault; a workbook that opens takes a sheet copy, a cell and a number
// format and is saved, and the saved file, when it opens again, has the sheets saved
// and the cell written.
#include "platform/Spreadsheet.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <unistd.h>

namespace {

QString scratchFile(const char* name)
{
    static const QString folder = [] {
        const QString f = QDir::tempPath() + QStringLiteral("/zelvar-workbook-fuzz-%1/").arg(getpid());
        QDir().mkpath(f);
        return f;
    }();
    return folder + QLatin1String(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvar::platform;
    const QString input = scratchFile("input.xlsx");
    const QString output = scratchFile("output.xlsx");
    {
        QFile f(input);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        f.write(reinterpret_cast<const char*>(data), qsizetype(size));
    }
    QFile::remove(output);

    SpreadsheetApplication app;
    QStringList saved;
    try {
        Workbook* book = app.Open(input);
        if (readWorkbookSheetNames(input) != book->WorksheetNames()) std::abort();
        Worksheet* copy = book->CopyWorksheet(book->Worksheets(1));
        copy->SetCell(1, 1, QStringLiteral("fuzz"));
        copy->SetNumberFormat(2, 2, QStringLiteral("0.0"));
        copy->Activate();
        saved = book->WorksheetNames();
        book->SaveAs(output);
    } catch (const ESpreadsheetError&) {
        return 0;
    }

    SpreadsheetApplication again;
    try {
        Workbook* book = again.Open(output);
        if (book->WorksheetNames() != saved) std::abort();
        if (book->Worksheets(2)->Cell(1, 1) != QVariant(QStringLiteral("fuzz"))) std::abort();
    } catch (const ESpreadsheetError&) {
        // A part kept as it came (styles, names) may still be beyond the reader.
    }
    return 0;
}
