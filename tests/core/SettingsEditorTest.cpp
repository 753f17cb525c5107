/*
 * Checks how the editor settings and the reserved words travel between the files and the main
 * window. Two fakes stand in for the window's editor components and its default properties, and
 * both append to one list of calls, so a test can compare which steps ran and in what order. The
 * fakes are registered for the length of a test, and TELO.KWF is written only where a test needs
 * it.
 */
#include "SettingsFixture.h"

#include "core/SettingsEditor.h"
#include "core/ShellHooks.h"
#include "platform/IniFile.h"

namespace {

// Records what the editor settings do with the main window's editor components.
class FakeEditorTarget : public zelvar::core::EditorSettingsTarget {
public:
    bool readEditorProperties(TCustomIniFile& ini, const QString& section, const QString& ident) override
    {
        calls.append(QStringLiteral("read ") + section + QLatin1Char('/') + ident);
        // Reports whether properties were stored, judged by the one key that writeEditorProperties
        // leaves behind.
        return ini.ValueExists(section, ident + QStringLiteral("_c"));
    }
    void writeEditorProperties(TCustomIniFile& ini, const QString& section, const QString& ident) override
    {
        calls.append(QStringLiteral("write ") + section + QLatin1Char('/') + ident);
        // Something has to reach the file, so that the [Editor] section exists when the settings
        // are loaded next.
        ini.WriteString(section, ident + QStringLiteral("_c"), QStringLiteral("0"));
    }
    void setReservedWords(const QStringList& words) override
    {
        calls.append(QStringLiteral("words"));
        this->words = words;
    }
    QStringList calls;
    QStringList words;
};

// The main window's part: the default editor properties.
class FakeMainForm : public zelvar::core::MainFormHooks {
public:
    explicit FakeMainForm(QStringList& calls) : calls_(calls) {}
    void SetDefaultEditorProperties() override { calls_.append(QStringLiteral("defaults")); }

private:
    // Refers to the list owned by FakeEditorTarget, which must outlive this object.
    QStringList& calls_;
};

class SettingsEditorTest : public zelvar::test::SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        zelvar::core::setEditorSettingsTarget(&target);
        zelvar::core::setMainForm(&mainForm);
        ReservedWords.clear();
    }
    void TearDown() override
    {
        // The registered pointers lead into this fixture, which is destroyed after the test, so
        // they are withdrawn before the base class restores its own state.
        zelvar::core::setMainForm(nullptr);
        zelvar::core::setEditorSettingsTarget(nullptr);
        SettingsFixture::TearDown();
    }
    void writeKeywords(const QByteArray& bytes)
    {
        QFile f(BaseFolder + QStringLiteral("TELO.KWF"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Declared before mainForm because members are built in this order and destroyed in reverse,
    // which keeps the list of calls alive as long as mainForm refers to it.
    FakeEditorTarget target;
    FakeMainForm mainForm{target.calls};
};

} // namespace

TEST_F(SettingsEditorTest, KeywordFileGoesToTheThreeLists)
{
    // The file is Shift-JIS. Blanks around a word and the empty line must be kept, and the last
    // word counts although no line end follows it.
    writeKeywords(zelvar::platform::toSjis(QStringLiteral("SELECT\r\n  from \r\n\r\n表名\r\nEND")));
    LoadEditorSettings();
    const QStringList expected{"SELECT", "  from ", "", "表名", "END"};
    EXPECT_EQ(ReservedWords, expected);
    EXPECT_EQ(target.words, expected);
    EXPECT_EQ(target.calls,
              QStringList({"defaults", "words"})); // no [Editor]: the defaults, also with TELO.KWF
}

TEST_F(SettingsEditorTest, StoredEditorPropertiesAreReadAndWritten)
{
    SaveEditorSettings();
    EXPECT_EQ(target.calls, QStringList({"write Editor/Property"}));
    EXPECT_TRUE(configText().contains(QStringLiteral("[Editor]\r\nProperty_c=0\r\n")));
    target.calls.clear();
    ReservedWords = QStringList{"KEEP"};
    LoadEditorSettings(); // no TELO.KWF: the lists keep what they had
    // With the section present the stored properties are read and the defaults are not applied;
    // without TELO.KWF no words are sent either.
    EXPECT_EQ(target.calls, QStringList({"read Editor/Property"}));
    EXPECT_EQ(ReservedWords, QStringList({"KEEP"}));
}
