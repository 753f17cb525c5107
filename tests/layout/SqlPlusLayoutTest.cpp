// The SQL editor after "DESC EMP" and Enter on the demo schema, and the dialogs of the
// text conversions, the character kinds and the key macros, shown for real; each is
// saved as a screenshot and read for clipped texts.
#include "sqleditor/SQLEditorFixture.h"

#include "LayoutCheck.h"

#include "components/EditorExProp.h"
#include "core/Settings.h"
#include "components/CharKind.h"
#include "sqleditor/ConvertDialog.h"
#include "components/FindReplace.h"
#include "components/KeyMacros.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>

using namespace zelvar::test;
using namespace zelvar::sqleditor;
using namespace zelvar::components;

namespace {

// A key press as the keyboard sends it, with the text it types.
void pressKey(QWidget* w, int key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}
void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text)
        pressKey(w, c.isLetter() ? int(c.toUpper().unicode()) : int(c.unicode()), QString(c));
}

class SqlPlusLayout : public SQLEditorFixture {
protected:
    void TearDown() override
    {
        setModalRunner({});
        SQLEditorFixture::TearDown();
    }
    void check(QWidget* w, const QString& name)
    {
        saveScreenshot(w, name);
        const QList<ClippedText> clipped = findClippedTexts(w);
        EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << "\n" << describe(clipped).toStdString();
    }
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
};

} // namespace

TEST_F(SqlPlusLayout, DescribeEmpInTheEditor)
{
    // The editor settings a new user starts with (the main window's default font).
    TEditorExProp prop;
    QFont font(QStringLiteral("Noto Sans Mono CJK JP"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(10);
    zelvar::components::applyDefaultEditorProperties(prop, font, {});
    prop.AssignTo(editor->SQLText);
    editor->activateWindow();
    editor->SQLText->setFocus();
    settle();
    typeText(editor->SQLText, QStringLiteral("DESC EMP"));
    pressKey(editor->SQLText, Qt::Key_Return, QStringLiteral("\r"));
    settle();
    EXPECT_TRUE(editor->SQLText->text().startsWith(QStringLiteral(" 名前")));
    check(editor, QStringLiteral("sqlplus-desc-emp"));
}

TEST_F(SqlPlusLayout, ConversionCharKindAndMacroDialogs)
{
    OptMacroFolder = folder.file(QStringLiteral("MACRO"));
    QDir().mkpath(OptMacroFolder);
    for (const char* name : {"SELECT_EMP.MAC", "COMMENT.MAC"}) {
        QFile f(OptMacroFolder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    editor->SQLText->setText(QStringLiteral("SELECT *\nFROM EMP"));
    editor->SQLText->selectAll();
    QStringList shown;
    setModalRunner([&](QDialog& d) {
        d.show();
        settle();
        shown << d.objectName();
        check(&d, QStringLiteral("sqlplus-%1-%2").arg(shown.size()).arg(d.objectName()));
        return int(mrCancel);
    });
    SQLConvert1Click(editor);
    ConvCharKind1Click(editor);
    LoadFromFile1Click(editor);
    SaveToFile1Click(editor);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("frmConvert"), QStringLiteral("frmConvCharKind"),
                                  QStringLiteral("frmMacro"), QStringLiteral("frmMacro")}));
}
