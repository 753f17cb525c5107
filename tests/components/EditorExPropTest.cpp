#include "components/EditorEx.h"
#include "platform/IniFile.h"
#include "support/TestSupport.h"

#include <QDataStream>
#include <QMetaProperty>

#include <gtest/gtest.h>

namespace {

// A settings component with every kind of value changed from its default.
void fillNonDefault(TEditorExProp& p)
{
    zelvar::components::applyDefaultEditorProperties(p, QFont("Noto Sans Mono CJK JP", 11),
                                                     {"SELECT", "FROM"});
    p.Caret().TabSpaceCount = 4;
    p.Caret().SoftTab = true;
    p.Leftbar().ZeroBase = true;
    p.Leftbar().Column = 6;
    p.Ruler().Visible = false;
    p.View().Reserve = TFountainColor{Qt::blue, QColor(), 3};
    p.WrapOption().WrapByte = 120;
    p.ExMarks().setMark(TEditorExMarks::EvenLine, QColor(0xEE, 0xEE, 0xFF), true);
    p.ExMarks().setHit(TFountainColor{Qt::red, QColor(), 1}); // no background colour
    p.setFindString(QString::fromUtf8("検索"));
    p.setExSearchOptions(soMatchCase | soWholeWord);
    TVerticalLines lines;
    lines.Add().setPosition(80);
    TVerticalLine& l = lines.Add();
    l.setPosition(100);
    l.Color = Qt::gray;
    l.Visible = false;
    p.setVerticalLines(lines);
}

void expectSame(const TEditorExProp& a, const TEditorExProp& b)
{
    EXPECT_TRUE(a.Settings() == b.Settings());
    EXPECT_TRUE(a.ExMarks() == b.ExMarks());
    EXPECT_EQ(a.FindString(), b.FindString());
    EXPECT_EQ(a.ExSearchOptions(), b.ExSearchOptions());
    EXPECT_TRUE(a.VerticalLines() == b.VerticalLines());
}

// The component stream under an ident of an INI section: the stored properties in
// a data stream, written as lines of 64 hexadecimal digits (ident_c, ident_dN).
void writeToIni(const QObject& o, TCustomIniFile& ini, const QString& section, const QString& ident)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    const QMetaObject* meta = o.metaObject();
    QVariantMap values;
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
        values.insert(meta->property(i).name(), meta->property(i).read(&o));
    out << values;
    const QString hex = QString::fromLatin1(bytes.toHex()).toUpper();
    const int count = int((hex.size() + 63) / 64);
    ini.WriteInteger(section, ident + "_c", count);
    for (int n = 0; n < count; ++n)
        ini.WriteString(section, ident + "_d" + QString::number(n), hex.mid(n * 64, 64));
}

void readFromIni(QObject& o, const TCustomIniFile& ini, const QString& section, const QString& ident)
{
    QByteArray hex;
    const int count = ini.ReadInteger(section, ident + "_c", 0);
    for (int n = 0; n < count; ++n)
        hex += ini.ReadString(section, ident + "_d" + QString::number(n), "").toLatin1();
    QDataStream in(QByteArray::fromHex(hex));
    QVariantMap values;
    in >> values;
    for (auto it = values.begin(); it != values.end(); ++it)
        o.setProperty(it.key().toLatin1().constData(), it.value());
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
    EXPECT_EQ(first.tabWidth(), 4);
    EXPECT_FALSE(first.indentationsUseTabs());
    EXPECT_FALSE(first.RulerWidget()->isVisible());

    // Editor -> settings -> another editor.
    TEditorExProp copy;
    copy.Assign(&first);
    expectSame(copy, shared);
    copy.AssignTo(&second);
    EXPECT_TRUE(second.ExMarks() == first.ExMarks());

    TEditorExProp other;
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
    {
        TIniFile ini(dir.file("TELO.CFG"));
        writeToIni(saved, ini, "Editor", "Property");
    }
    TIniFile ini(dir.file("TELO.CFG"));
    EXPECT_GT(ini.ReadInteger("Editor", "Property_c", 0), 1);
    EXPECT_EQ(ini.ReadString("Editor", "Property_d0", "").size(), 64);
    TEditorExProp loaded;
    readFromIni(loaded, ini, "Editor", "Property");
    expectSame(loaded, saved);
}

TEST(EditorExPropTest, MarksNotifyOnce)
{
    int notes = 0;
    TEditorExMarks m;
    m.OnChange = [&] { ++notes; };
    TEditorExMarks other;
    other.setMark(TEditorExMarks::SpaceMark, Qt::gray, true);
    other.setMark(TEditorExMarks::TabMark, Qt::gray, true);
    m.Assign(other);
    EXPECT_EQ(notes, 1);
    EXPECT_TRUE(m.Indicated());
    m.setMark(TEditorExMarks::TabMark, Qt::gray, true); // unchanged: no note
    EXPECT_EQ(notes, 1);
    TEditorExMarks hitOnly;
    hitOnly.setHit(TFountainColor{Qt::black, Qt::yellow, 0});
    EXPECT_FALSE(hitOnly.Indicated());
}
