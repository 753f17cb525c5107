// The keyword file that ships in the program folder, read as the program reads it at
// start: its words colour SQL and PL/SQL in the editor and reach the parser and the
// formatter.
#include "components/EditorEx.h"
#include "components/EditorExProp.h"
#include "components/EditorSettingsBinding.h"
#include "components/Formater.h"
#include "components/SQLParser.h"
#include "core/Settings.h"
#include "core/SettingsEditor.h"

#include "TestSupport.h"

#include <QApplication>
#include <QFile>
#include <Qsci/qscilexersql.h>
#include <gtest/gtest.h>

using namespace zelvar::test;

// Checks the form of the shipped keyword file first, then loads a copy through the program's own
// settings code and follows the words to their users. The load goes through the binding, which
// passes the list on to the editor properties, the parser and the formatter. An editor given those
// properties must then style keywords apart from ordinary names. The global folder and file names
// are redirected only for the load and restored before the checks.
TEST(ShippedKeywordFile, ColoursSqlAndPlsqlKeywordsInTheEditor)
{
    const QByteArray shipped = readFile(binDir() + QStringLiteral("/TELO.KWF"));
    ASSERT_FALSE(shipped.isEmpty()) << "the build puts TELO.KWF into the program folder";
    // A file that ends with CR LF leaves one empty string at the end: "A", "B" and "" for two
    // words. That last entry is checked and then cut off.
    const QStringList lines = QString::fromLatin1(shipped).split(QStringLiteral("\r\n"));
    ASSERT_TRUE(lines.last().isEmpty()) << "every line ends with CR LF";
    QStringList words = lines.mid(0, lines.size() - 1);
    for (const QString& w : words)
        EXPECT_TRUE(!w.isEmpty() && w == w.trimmed().toUpper() && !w.contains(QLatin1Char(' ')))
            << "one upper-case word a line: '" << w.toStdString() << "'";
    EXPECT_EQ(QSet<QString>(words.begin(), words.end()).size(), words.size()) << "no word twice";

    TempFolder base;
    const QString savedBase = BaseFolder, savedConfig = ConfigFileName;
    BaseFolder = base.path() + QStringLiteral("/");
    ConfigFileName = BaseFolder + QStringLiteral("TELO.CFG");
    ASSERT_TRUE(writeFile(BaseFolder + QStringLiteral("TELO.KWF"), shipped));
    TEditorExProp prop;
    TSQLParser parser;
    TFormater formater;
    zelvar::components::EditorSettingsBinding binding(prop, &parser, &formater);
    // The binding is a local object, so the target has to be cleared again before it goes out of
    // scope.
    zelvar::core::setEditorSettingsTarget(&binding);
    LoadEditorSettings();
    zelvar::core::setEditorSettingsTarget(nullptr);
    BaseFolder = savedBase;
    ConfigFileName = savedConfig;
    EXPECT_EQ(ReservedWords, words);
    EXPECT_EQ(parser.ReserveWords(), words);
    EXPECT_EQ(formater.ReserveWords(), words);

    TEditorEx editor;
    editor.resize(600, 200);
    editor.setSettings(prop.Settings());
    editor.show();
    QApplication::processEvents();
    const QString text = QStringLiteral("select ename from emp where sal > 0;\n"
                                        "begin null; exception when others then raise; end;\n"
                                        "create or replace package body p is procedure x is begin "
                                        "if 1 = 1 then null; elsif 2 = 2 then null; end if; end; end;");
    editor.setText(text);
    // Scintilla styles text lazily, as it is needed; this call styles all of it, -1 meaning up to
    // the end. The style bytes read below depend on it.
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    auto styleOf = [&](const QString& word) {
        // Scintilla positions are byte offsets, so the search runs on the UTF-8 bytes and finds
        // the first occurrence: "from" is at 13.
        const int at = int(text.toUtf8().indexOf(word.toUtf8()));
        return editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, at);
    };
    for (const char* word : {"select", "from", "where", "begin", "null", "exception", "when", "others",
                             "raise", "create", "replace", "package", "body", "procedure", "elsif"})
        EXPECT_EQ(styleOf(QLatin1String(word)), QsciLexerSQL::Keyword) << word;
    for (const char* word : {"ename", "emp", "sal"})
        EXPECT_NE(styleOf(QLatin1String(word)), QsciLexerSQL::Keyword) << word;
}
