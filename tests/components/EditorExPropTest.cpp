/*
 * Checks that editor settings come through each route unchanged: from a settings component into an
 * editor and back, from component to component, and out to an ini file and in again. One helper
 * fills a component with values unlike the defaults and another compares two components group by
 * group, so a group that a copy drops shows as a mismatch. The remaining tests cover the program's
 * defaults, the reserved words handed on by the binding, and how often a set of marks reports a
 * change.
 */
#include "components/EditorEx.h"
#include "components/EditorSettingsBinding.h"
#include "components/Formater.h"
#include "components/SQLParser.h"
#include "platform/IniFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// A settings component with every kind of value changed from its default.
void fillNonDefault(TEditorExProp& p)
{
    // The program defaults must go in first, since the lines below overwrite part of them: the tab
    // width goes from 8 to 4 and the wrap column from 200 to 120.
    zelvar::components::applyDefaultEditorProperties(p, QFont("Noto Sans Mono CJK JP", 11),
                                                     {"SELECT", "FROM"});
    p.Caret().TabSpaceCount = 4;
    p.Caret().SoftTab = true;
    p.Leftbar().ZeroBase = true;
    p.Leftbar().Column = 6;
    p.Ruler().Visible = false;
    // The background is an invalid QColor on purpose: a colour that is not set has to come back as
    // not set, not as black.
    p.View().Reserve = TFountainColor{Qt::blue, QColor(), 3};
    p.WrapOption().WrapByte = 120;
    p.ExMarks().setMark(TEditorExMarks::EvenLine, QColor(0xEE, 0xEE, 0xFF), true);
    p.ExMarks().setHit(TFountainColor{Qt::red, QColor(), 1}); // no background colour
    p.setFindString(QString::fromUtf8("検索"));
    // These two flags can stand together. soRegexp would push out soWholeWord, and soFuzzy without
    // soRegexp would be dropped, so either choice would change the value being compared.
    p.setExSearchOptions(soMatchCase | soWholeWord);
    TVerticalLines lines;
    lines.Add().setPosition(80);
    // The first line keeps its default colour and visibility while this one changes both, so a
    // copy that repeats one line for the whole list is noticed.
    TVerticalLine& l = lines.Add();
    l.setPosition(100);
    l.Color = Qt::gray;
    l.Visible = false;
    p.setVerticalLines(lines);
}

// EXPECT rather than ASSERT lets one run report each group that differs. A new group of settings
// needs a line here, or the tests that copy will not notice its loss.
void expectSame(const TEditorExProp& a, const TEditorExProp& b)
{
    EXPECT_TRUE(a.Settings() == b.Settings());
    EXPECT_TRUE(a.ExMarks() == b.ExMarks());
    EXPECT_EQ(a.FindString(), b.FindString());
    EXPECT_EQ(a.ExSearchOptions(), b.ExSearchOptions());
    EXPECT_TRUE(a.VerticalLines() == b.VerticalLines());
}

} // namespace

TEST(EditorExPropTest, CopiesBetweenSettingsAndEditors)
{
    TEditorExProp shared;
    fillNonDefault(shared);

    TEditorEx first, second;
    shared.AssignTo(&first);
    EXPECT_TRUE(first.Settings() == shared.Settings());
    EXPECT_TRUE(first.ExMarks() == shared.ExMarks());
    EXPECT_EQ(first.FindString(), shared.FindString());
    EXPECT_EQ(first.ExSearchOptions(), soMatchCase | soWholeWord);
    EXPECT_TRUE(first.VerticalLines() == shared.VerticalLines());
    // These look at the widget's own state: a value could be stored in the editor's settings and
    // still not be applied. SoftTab = true has to turn indentation by tabs off.
    EXPECT_EQ(first.tabWidth(), 4);
    EXPECT_FALSE(first.indentationsUseTabs());
    EXPECT_FALSE(first.RulerWidget()->isVisible());

    // Editor -> settings -> another editor.
    TEditorExProp copy;
    // The copy starts from defaults, so it can equal the shared component only by what it reads
    // back from the editor.
    copy.Assign(&first);
    expectSame(copy, shared);
    copy.AssignTo(&second);
    EXPECT_TRUE(second.ExMarks() == first.ExMarks());

    TEditorExProp other;
    // Assign takes another component as well as an editor.
    other.Assign(&shared);
    expectSame(other, shared);

    // A plain QScintilla editor takes only the base settings.
    QsciScintilla plain;
    shared.AssignTo(&plain);
    EXPECT_EQ(plain.tabWidth(), 4);
    EXPECT_EQ(plain.wrapMode(), QsciScintilla::WrapCharacter);
}

TEST(EditorExPropTest, DefaultsFromTheProgram)
{
    TEditorExProp p;
    // Set before the defaults are applied, so that the check below can tell whether they leave
    // this mark alone. After the call it would show nothing.
    p.ExMarks().setMark(TEditorExMarks::FindMark, Qt::blue, true);
    zelvar::components::applyDefaultEditorProperties(p, QFont(), {"A"});
    EXPECT_EQ(p.Caret().TabSpaceCount, 8);
    EXPECT_TRUE(p.Caret().AutoIndent);
    EXPECT_TRUE(p.ExMarks().Mark(TEditorExMarks::DBSpaceMark).Visible);
    EXPECT_FALSE(p.ExMarks().Mark(TEditorExMarks::SpaceMark).Visible);
    EXPECT_TRUE(p.ExMarks().Mark(TEditorExMarks::TabMark).Visible);
    EXPECT_EQ(p.ExMarks().Mark(TEditorExMarks::ParenMark).Color, QColor(Qt::red));
    EXPECT_EQ(p.ExMarks().Hit().BkColor, QColor(Qt::yellow));
    EXPECT_TRUE(p.ExMarks().Mark(TEditorExMarks::FindMark).Visible); // kept as it was
    EXPECT_EQ(p.WrapOption().WrapByte, 200);
    EXPECT_EQ(p.View().Commenter, "--");
    EXPECT_EQ(p.ReserveWords(), QStringList{"A"});
}

TEST(EditorExPropTest, RoundTripThroughIni)
{
    zelvar::test::TempFolder dir;
    TEditorExProp saved;
    fillNonDefault(saved);
    // The binding works on the component alone here; parser and formater may be null for reading
    // and writing.
    zelvar::components::EditorSettingsBinding out(saved, nullptr, nullptr);
    {
        // The block ends this ini object before the file is opened again, so the values checked
        // below are read by a new one.
        TIniFile ini(dir.file("TELO.CFG"));
        // Stands for the tail of a longer earlier save: a count of 1000 covers pieces d0 to d999.
        // Writing a shorter stream has to remove d999 as well as lower the count.
        ini.WriteString("Editor", "Property_d999", "stale");
        ini.WriteInteger("Editor", "Property_c", 1000);
        out.writeEditorProperties(ini, "Editor", "Property");
    }
    TIniFile ini(dir.file("TELO.CFG"));
    const int count = ini.ReadInteger("Editor", "Property_c", 0);
    // More than one piece means that reading has to join them; the first piece is full at 64
    // characters.
    EXPECT_GT(count, 1);
    EXPECT_EQ(ini.ReadString("Editor", "Property_d0", "").size(), 64);
    EXPECT_FALSE(ini.ValueExists("Editor", "Property_d999"));
    TEditorExProp loaded;
    zelvar::components::EditorSettingsBinding in(loaded, nullptr, nullptr);
    ASSERT_TRUE(in.readEditorProperties(ini, "Editor", "Property"));
    expectSame(loaded, saved);

    // A damaged stream leaves the settings as they were.
    ini.WriteString("Editor", "Property_d0", QString(64, 'Z'));
    TEditorExProp untouched;
    // A copy by value, taken before the read, so it cannot change along with the component.
    const TEditorSettings before = untouched.Settings();
    zelvar::components::EditorSettingsBinding bad(untouched, nullptr, nullptr);
    EXPECT_FALSE(bad.readEditorProperties(ini, "Editor", "Property"));
    EXPECT_TRUE(untouched.Settings() == before);
    // A section that does not exist is reported as a failure too, not as a successful read of
    // nothing.
    EXPECT_FALSE(bad.readEditorProperties(ini, "Nothing", "Property"));
}

TEST(EditorExPropTest, ReservedWordsReachAllThree)
{
    TEditorExProp prop;
    TSQLParser parser;
    TFormater formater;
    // The binding is given the addresses of objects declared before it, so it is destroyed first
    // and they outlive it.
    zelvar::components::EditorSettingsBinding binding(prop, &parser, &formater);
    // The empty word and the lower-case one must arrive as given: the list is neither filtered,
    // sorted nor changed in case on the way.
    const QStringList words = {"SELECT", "", "from"};
    binding.setReservedWords(words);
    EXPECT_EQ(prop.ReserveWords(), words);
    EXPECT_EQ(parser.ReserveWords(), words);
    EXPECT_EQ(formater.ReserveWords(), words);
}

TEST(EditorExPropTest, MarksNotifyOnce)
{
    int notes = 0;
    TEditorExMarks m;
    m.OnChange = [&] { ++notes; };
    TEditorExMarks other;
    other.setMark(TEditorExMarks::SpaceMark, Qt::gray, true);
    other.setMark(TEditorExMarks::TabMark, Qt::gray, true);
    // Two marks differ between the sets, yet the whole assignment counts as one change.
    m.Assign(other);
    EXPECT_EQ(notes, 1);
    EXPECT_TRUE(m.Indicated());
    m.setMark(TEditorExMarks::TabMark, Qt::gray, true); // unchanged: no note
    EXPECT_EQ(notes, 1);
    TEditorExMarks hitOnly;
    hitOnly.setHit(TFountainColor{Qt::black, Qt::yellow, 0});
    // Hit colours alone do not count; Indicated asks for a visible mark.
    EXPECT_FALSE(hitOnly.Indicated());
}
