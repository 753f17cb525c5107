// The key-macro file loader: any text is refused by the check of recorded commands or
// loads as a macro that plays back in an editor holding some text, as the editor's
// macro loading and playing do, and the macro written back passes the check again.
#include "components/MacroText.h"

#include <QApplication>
#include <Qsci/qscimacro.h>
#include <Qsci/qsciscintilla.h>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_macrotext";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
    static QsciScintilla* editor = new QsciScintilla;
    static QsciMacro* macro = new QsciMacro(editor);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // As the editor loads and plays a macro: the check, the macro's own reader, then
    // the checked commands of what it holds.
    if (!zelvar::components::isRecordedMacroText(text)) return 0;
    if (!macro->load(text)) return 0;
    const auto commands = zelvar::components::parseRecordedMacro(macro->save());
    if (!commands) std::abort();
    editor->setText(QStringLiteral("SELECT *\n  FROM EMP\n WHERE 社員名 = 'あ'\n"));
    zelvar::components::playRecordedMacro(*editor, *commands);
    if (!zelvar::components::isRecordedMacroText(macro->save())) std::abort();
    return 0;
}
