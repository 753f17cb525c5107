#pragma once
// The printing of a text (a script, a statement, a source) for every window: the text
// is laid out on pages inside margins of 15 mm, SQL reserved words optionally in red,
// each page headed "[ title ]" and footed with "n/N" and the date; the pages go to the
// print preview or straight to the program's printer. The preview's placement and zoom
// are kept in [PrevForm].
#include <QString>
#include <functional>
#include <memory>

class QPainter;
class QPrinter;
class QPrintPreviewDialog;
class QTextDocument;
class QWidget;

namespace zelvar::shell {

// The text prepared for printing.
class TScriptPrint {
public:
    TScriptPrint();
    ~TScriptPrint();

    // Takes the text, colours its reserved words when asked and stamps the date.
    void Prepare(const QString& title, const QString& text, bool colour);
    // Paints every page on the printer; returns the number of pages.
    int Render(QPrinter& printer);

    QString Title;
    // "[ title ]".
    QString HeaderText;
    // "作成日：" with the date and time of Prepare.
    QString FooterDateText;
    QTextDocument* Document() const { return FDocument.get(); }
    // "n/N" of a page.
    static QString PageNumberText(int page, int count);

private:
    void drawPageFrame(QPainter& painter, QPrinter& printer, int page, int count);
    std::unique_ptr<QTextDocument> FDocument;
};

// The main window's one print buffer.
TScriptPrint& scriptPrint();
void PrepareScriptPrint(const QString& title, const QString& text, bool colour);
// Shows the prepared text in the print preview (modal) and prints from it.
void PreviewScript(QWidget* owner);
// Prints the prepared text on the program's printer; returns the number of pages.
int PrintScript();

// [PrevForm]: the preview window's placement and zoom.
struct TPreviewPlacement {
    bool Maximized = false;
    int Top = 30;
    int Left = 30;
    int Height = 0;
    int Width = 0;
    // 0 first, 1 second, 2 third zoom mode (fit width, whole page, 100 %).
    int ZoomMode = 0;
};
TPreviewPlacement& previewPlacement();
// ZoomType as stored: read 0, 1 and 3 as the three modes (any other value the first);
// written 0, 1 and 3, so that each mode reads back as itself.
int zoomModeFromSetting(int zoomType);
int settingFromZoomMode(int mode);
void loadPreviewPlacement();
void savePreviewPlacement();
// The preview window's show and close: restore and store the placement.
void applyPreviewPlacement(QPrintPreviewDialog& dialog);
void capturePreviewPlacement(const QPrintPreviewDialog& dialog);

// Runs the preview dialog modally; a handler set here runs in its place after the
// placement is applied (an empty one restores the modal run).
using ScriptPreviewHandler = std::function<void(QPrintPreviewDialog& dialog)>;
ScriptPreviewHandler setScriptPreviewHandler(ScriptPreviewHandler handler);

// Binds the host callback of the print preview to this printing; called once.
void installScriptPrinting();

} // namespace zelvar::shell
