/*
 * Lays a text out on pages with a header and footer and sends it to a print preview or straight to
 * the program's printer. Prepare comes first: it fills the one shared print buffer, and the
 * preview and the direct print both paint that buffer through Render. Render works on a copy of
 * the document, so the preview can ask for its pages repeatedly. The rest keeps the preview
 * window's place, size and zoom in one shared record, which is loaded from the settings, applied
 * before the dialog runs, captured after it and written back.
 */
#include "shell/ScriptPrinting.h"

#include "components/SQLParser.h"
#include "components/SqlWordLists.h"
#include "core/EventLog.h"
#include "core/Settings.h"
#include "core/SettingsValues.h"
#include "core/SettingsWindow.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "shell/HostCallbacks.h"
#include "shell/Main.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

namespace zelvar::shell {

namespace {

// Page geometry in tenths of a millimetre.
constexpr double kScriptPrintingMargin = 150;
constexpr double kFrameOffset = 75;

// There are 254 tenths of a millimetre to the inch, so the length becomes inches and then dots: at
// 600 dpi the margin of 150 gives about 354 dots.
double toDevice(const QPrinter& printer, double tenthsOfMm)
{
    return tenthsOfMm / 254.0 * printer.resolution();
}

QFont printFont()
{
    QFont font(QStringLiteral("ＭＳ ゴシック"));
    font.setStyleHint(QFont::TypeWriter);
    // Height 12 screen pixels.
    font.setPointSizeF(9);
    return font;
}

ScriptPreviewHandler& scriptPrintingPreviewHandler()
{
    static ScriptPreviewHandler handler;
    return handler;
}

// The character index of every CP932 byte offset of the text (one more for the end).
std::vector<int> byteToCharIndex(const QString& text)
{
    // For "aあb" the characters take 1, 2 and 1 bytes, so the result is 0, 1, 1, 2 and then 3 for
    // the end: both bytes of a wide character lead to the same index.
    std::vector<int> index;
    index.reserve(size_t(text.size()) * 2 + 1);
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is two QChars but one character, so its halves are encoded together and
        // never apart.
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const qsizetype bytes = std::max<qsizetype>(1, zelvar::platform::toSjis(text.mid(i, len)).size());
        for (qsizetype b = 0; b < bytes; ++b)
            index.push_back(int(i));
        i += len;
    }
    index.push_back(int(text.size()));
    return index;
}

} // namespace

TScriptPrint::TScriptPrint() : FDocument(std::make_unique<QTextDocument>()) {}

TScriptPrint::~TScriptPrint() = default;

QString TScriptPrint::PageNumberText(int page, int count)
{
    return QStringLiteral("%1/%2").arg(page).arg(count);
}

void TScriptPrint::Prepare(const QString& title, const QString& text, bool colour)
{
    BeginWaitCursor(0);
    // Its destructor lifts the wait cursor on each way out: the early return for plain text, the
    // normal end and an exception.
    struct End {
        ~End() { EndWaitCursor(); }
    } end;
    Title = title;
    HeaderText = QStringLiteral("[ ") + title + QStringLiteral(" ]");
    const double now = Now();
    FooterDateText = QStringLiteral("作成日：") + FormatDateTime(QStringLiteral("ddddd"), now) + u' ' +
                     FormatDateTime(QStringLiteral("tt"), now);

    FDocument = std::make_unique<QTextDocument>();
    FDocument->setDefaultFont(printFont());
    FDocument->setDocumentMargin(0);
    FDocument->setPlainText(text);
    if (!colour || text.isEmpty()) return;

    // Reserved words red, everything else black, token by token.
    TSQLParser parser;
    parser.setSpecialCharacters(QStringLiteral(":=(.)"));
    parser.setStatementDelimiters({QStringLiteral(";")});
    parser.setStringDelimiters(QStringLiteral("'"));
    parser.setFunctions(zelvar::components::mainParserFunctions());
    parser.setReserveWords(zelvar::components::mainParserReserveWords());
    // The parser works on CP932 bytes and reports byte offsets, while the cursor counts
    // characters; charAt turns one into the other.
    const QByteArray bytes = zelvar::platform::toSjis(text);
    const std::vector<int> charAt = byteToCharIndex(text);
    QTextCharFormat red;
    red.setForeground(Qt::red);
    QTextCursor cursor(FDocument.get());
    cursor.beginEditBlock();
    // Runs for each token the parser meets. In "あ SELECT" the word starts at byte 3 and is 6 bytes
    // long, so charAt[3] = 2 and charAt[9] = 8 select exactly its characters.
    parser.OnHitToken = [&](QObject*, const QString&, TTokenType type, int start) {
        if (type != ttReserveWord) return;
        const qsizetype length = parser.TokenBytes().size();
        if (start < 0 || size_t(start) >= charAt.size()) return;
        const int from = charAt[size_t(start)];
        const int to = charAt[std::min(size_t(start + length), charAt.size() - 1)];
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(red);
    };
    // The handler has to be set before the walk below: the loop has no body, since the colouring
    // happens in the handler while First and Next advance.
    parser.setTextToParseBytes(bytes);
    for (parser.First(); !parser.Eof(); parser.Next()) {
    }
    cursor.endEditBlock();
}

// Expects an untranslated painter with its origin at the paper's corner, as Render provides. Its
// save and restore keep the font and pen from leaking into the body text.
void TScriptPrint::drawPageFrame(QPainter& painter, QPrinter& printer, int page, int count)
{
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const double w = paper.width();
    const double h = paper.height();
    const double offset = toDevice(printer, kFrameOffset);
    const double margin = toDevice(printer, kScriptPrintingMargin);
    painter.save();
    painter.setFont(printFont());
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFontMetricsF fm(painter.font(), &printer);
    painter.drawText(QPointF(margin, offset + fm.ascent()), HeaderText);
    const QString number = PageNumberText(page, count);
    const double baseline = h - offset - fm.descent();
    painter.drawText(QPointF(w / 2 - fm.horizontalAdvance(number) / 2, baseline), number);
    painter.drawText(QPointF(w - margin - fm.horizontalAdvance(FooterDateText), baseline), FooterDateText);
    painter.restore();
}

int TScriptPrint::Render(QPrinter& printer)
{
    // Moves the origin to the paper's corner; otherwise it would be the printable area's corner
    // and the printer's own margins would add to ours.
    printer.setFullPage(true);
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const double margin = toDevice(printer, kScriptPrintingMargin);
    const QSizeF body(paper.width() - 2 * margin, paper.height() - 2 * margin);
    // Layout for the printer changes the paint device and page size; doing it on a clone leaves
    // the prepared document as it was for the next call. The clone keeps the red words.
    std::unique_ptr<QTextDocument> doc(FDocument->clone());
    doc->documentLayout()->setPaintDevice(&printer);
    doc->setDefaultFont(printFont());
    doc->setDocumentMargin(0);
    doc->setPageSize(body);
    // An empty text still gives one page, with header and footer.
    const int count = std::max(1, doc->pageCount());
    QPainter painter;
    if (!painter.begin(&printer)) throw std::runtime_error("the printer cannot be opened");
    for (int page = 1; page <= count; ++page) {
        if (page > 1) printer.newPage();
        drawPageFrame(painter, printer, page, count);
        painter.save();
        // The document is one tall column cut into body heights, so each page shifts it up. With a
        // body of 1000 and a margin of 100, page 3 is moved by -1900 and its strip from 2000 to
        // 3000 lands at 100 to 1100.
        painter.translate(margin, margin - (page - 1) * body.height());
        const QRectF clip(0, (page - 1) * body.height(), body.width(), body.height());
        doc->drawContents(&painter, clip);
        painter.restore();
    }
    painter.end();
    return count;
}

TScriptPrint& scriptPrint()
{
    static TScriptPrint print;
    return print;
}

void PrepareScriptPrint(const QString& title, const QString& text, bool colour)
{
    scriptPrint().Prepare(title, text, colour);
}

ScriptPreviewHandler setScriptPreviewHandler(ScriptPreviewHandler handler)
{
    ScriptPreviewHandler previous = std::move(scriptPrintingPreviewHandler());
    scriptPrintingPreviewHandler() = std::move(handler);
    return previous;
}

void PreviewScript(QWidget* owner)
{
    QPrintPreviewDialog dialog(&zelvar::core::programPrinter(), owner);
    dialog.setObjectName(QStringLiteral("plPrev"));
    dialog.setWindowTitle(QStringLiteral("印刷プレビュー - ") + scriptPrint().Title);
    // Emitted whenever the preview needs its pages, so the lambda may run many times. An exception
    // must not travel through Qt's signal delivery, hence the catch here.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [](QPrinter* printer) {
        try {
            scriptPrint().Render(*printer);
        } catch (const std::exception& e) {
            ShowMsg(QString::fromUtf8(e.what()), 1);
        }
    });
    applyPreviewPlacement(dialog);
    if (scriptPrintingPreviewHandler())
        scriptPrintingPreviewHandler()(dialog);
    else
        dialog.exec();
    capturePreviewPlacement(dialog);
}

// Prepare must have been called; a failure is shown and counts as 0 pages, where a success gives
// at least 1.
int PrintScript()
{
    try {
        return scriptPrint().Render(zelvar::core::programPrinter());
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
        return 0;
    }
}

// --- [PrevForm] ----------------------------------------------------------------------------------

TPreviewPlacement& previewPlacement()
{
    static TPreviewPlacement placement;
    return placement;
}

int zoomModeFromSetting(int zoomType)
{
    switch (zoomType) {
    case 1:
        return 1;
    case 3:
        return 2;
    default:
        return 0;
    }
}

int settingFromZoomMode(int mode)
{
    // The third mode is written as 3, the value it is read from.
    return mode == 1 ? 1 : mode == 2 ? 3 : 0;
}

namespace {
// [PrevForm] as stored; ZoomType holds the stored value of the zoom mode.
int storedZoomType = 0;

// The keys refer to the placement's fields and storedZoomType, so the same list serves reading and
// writing. The zoom is not translated here: loading converts it afterwards, saving beforehand.
zelvar::core::SectionKeys previewKeys()
{
    TPreviewPlacement& p = previewPlacement();
    zelvar::core::SectionKeys k(QStringLiteral("PrevForm"));
    k.integer("ZoomType", storedZoomType, 0)
        .boolean("Maximized", p.Maximized, false)
        .integer("Top", p.Top, 30)
        .integer("Left", p.Left, 30)
        .integer("Height", p.Height, 0)
        .integer("Width", p.Width, 0);
    return k;
}
} // namespace

void loadPreviewPlacement()
{
    zelvar::core::loadSection(previewKeys);
    previewPlacement().ZoomMode = zoomModeFromSetting(storedZoomType);
}

void savePreviewPlacement()
{
    storedZoomType = settingFromZoomMode(previewPlacement().ZoomMode);
    // Written afresh after the sections saved before it at exit, so that the file
    // keeps one order from run to run.
    zelvar::core::writeConfigIni([](TCustomIniFile& ini) {
        ini.EraseSection(QStringLiteral("PrevForm"));
        previewKeys().save(ini);
    });
}

void applyPreviewPlacement(QPrintPreviewDialog& dialog)
{
    const TPreviewPlacement& p = previewPlacement();
    QSize screen(1024, 768);
    if (const QScreen* s = QGuiApplication::primaryScreen()) screen = s->geometry().size();
    // A width or height of 0 means none is kept yet: the window then takes the screen less 60,
    // 1860 by 1020 on a 1920 by 1080 screen.
    dialog.setGeometry(p.Left, p.Top, p.Width != 0 ? p.Width : screen.width() - 60,
                       p.Height != 0 ? p.Height : screen.height() - 60);
    // Set after the geometry, so that leaving the maximised state returns to that size.
    if (p.Maximized) dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>()) {
        switch (p.ZoomMode) {
        case 1:
            view->fitInView();
            break;
        case 2:
            view->setZoomMode(QPrintPreviewWidget::CustomZoom);
            view->setZoomFactor(1.0);
            break;
        default:
            view->fitToWidth();
            break;
        }
    }
}

void capturePreviewPlacement(const QPrintPreviewDialog& dialog)
{
    TPreviewPlacement& p = previewPlacement();
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>()) {
        switch (view->zoomMode()) {
        case QPrintPreviewWidget::FitInView:
            p.ZoomMode = 1;
            break;
        case QPrintPreviewWidget::CustomZoom:
            p.ZoomMode = 2;
            break;
        default:
            p.ZoomMode = 0;
            break;
        }
    }
    p.Maximized = dialog.isMaximized();
    // A maximised window's geometry is that of the filled screen; the normal geometry keeps the
    // size it returns to.
    const QRect g = dialog.isMaximized() ? dialog.normalGeometry() : dialog.geometry();
    p.Top = g.top();
    p.Left = g.left();
    p.Height = g.height();
    p.Width = g.width();
}

void installScriptPrinting()
{
    moduleServices().printPreview = [](const QString& title, const QString& text, bool coloured) {
        PrepareScriptPrint(title, text, coloured);
        PreviewScript(frmMain);
    };
}

} // namespace zelvar::shell

void TfrmMain::PrepareScriptPrint(const QString& title, const QString& text, bool colour)
{
    // The qualification matters: the bare name would find this member again and call itself
    // without end.
    zelvar::shell::PrepareScriptPrint(title, text, colour);
}

void TfrmMain::LoadPreviewPlacement()
{
    zelvar::shell::loadPreviewPlacement();
}

void TfrmMain::SavePreviewPlacement()
{
    zelvar::shell::savePreviewPlacement();
}
