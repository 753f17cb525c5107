/*
 * Turns two text files, TELO.GUD and TELO.REF, into program-wide lists that each loader clears and
 * refills. The index loaders go through the INI reader, while topic text and section headers come
 * from a plain pass over the lines, where a header is split at "|" into its fields.
 * FindSqlReferenceTopic searches what LoadSqlReferenceTopics last stored, so the category has to
 * be loaded before a keyword is looked up.
 */
#include "core/GuideFiles.h"

#include "core/ObjectTypes.h"
#include "core/Settings.h"
#include "core/SettingsValues.h"
#include "core/StrUtils.h"
#include "core/TextFiles.h"
#include "platform/MessageBox.h"
#include "platform/TextCodec.h"
#include "platform/TextFiles.h"

#include <QCoreApplication>
#include <QFile>

QStringList SqlGuideSections;
QList<TCategoryInfo> SqlGuideIndex;
QList<TSQLRef> SqlReferenceIndex;
QList<TKeyword> SqlReferenceTopics;

namespace {

const QString Bar = QStringLiteral("|");

// The values of the section's keys in file order (every key, also a repeated one).
QStringList sectionValues(const TCustomIniFile& ini, const QString& section)
{
    QStringList lines;
    ini.ReadSectionValues(section, lines);
    QStringList values;
    // Cuts at the first "=", so a value may contain further ones: "1=A|x=y" gives "A|x=y". Without
    // a "=" indexOf returns -1 and the whole line is kept.
    for (const QString& line : lines)
        values << line.mid(line.indexOf(u'=') + 1);
    return values;
}

} // namespace

void ClearSqlGuideIndex()
{
    SqlGuideIndex.clear();
}

void ClearSqlReferenceIndex()
{
    SqlReferenceIndex.clear();
}

void ClearSqlReferenceTopics()
{
    SqlReferenceTopics.clear();
}

void LoadSqlGuideSections()
{
    SqlGuideSections.clear();
    // The list is already empty here, so without an open file no names of an earlier load remain.
    if (!ConfigIni) return;
    QStringList names;
    ConfigIni->ReadSections(names);
    for (const QString& name : names)
        if (name != QLatin1String("Index")) SqlGuideSections << name;
}

void LoadSqlGuideIndex()
{
    zelvar::core::withIniFile(BaseFolder + QStringLiteral("TELO.GUD"), [](TCustomIniFile& ini) {
        // Reads through ConfigIni, not through the ini argument, so it depends on ConfigIni being
        // the guide file at this point.
        LoadSqlGuideSections();
        ClearSqlGuideIndex();
        for (const QString& value : sectionValues(ini, QStringLiteral("Index")))
            SqlGuideIndex << TCategoryInfo{GetDelimitedItem(value, Bar, 0), GetDelimitedItem(value, Bar, 1)};
    });
}

bool ReadSqlGuideTopic(const QString& Keyword, QStringList& Lines)
{
    Lines.clear();
    const QStringList fileLines = zelvar::core::loadTextLines(BaseFolder + QStringLiteral("TELO.GUD"));
    bool matched = false;
    for (const QString& line : fileLines) {
        if (line.startsWith(u'[')) {
            const QString header = zelvar::core::upperAscii(line);
            // Item 0 still carries the "[", and with only two items item 1 carries the "]".
            const QString keyword = header.contains(u'|') ? GetDelimitedItem(header, Bar, 1) : QString();
            // Decided anew at each header, so a topic ends at the next line that starts with "[".
            // The header "[A|Select|text]" gives SELECT; lines before the first header are
            // dropped.
            matched = keyword == Keyword;
            continue;
        }
        if (matched) Lines << line;
    }
    return !Lines.isEmpty();
}

void LoadSqlReferenceIndex()
{
    ClearSqlReferenceIndex();
    zelvar::core::withIniFile(BaseFolder + QStringLiteral("TELO.REF"), [](TCustomIniFile& ini) {
        for (const QString& value : sectionValues(ini, QStringLiteral("Index")))
            SqlReferenceIndex << TSQLRef{GetDelimitedItem(value, Bar, 0), GetDelimitedItem(value, Bar, 1)};
    });
}

void LoadSqlReferenceTopics(const QString& Category)
{
    ClearSqlReferenceTopics();
    QStringList headers;
    ReadSectionHeaders(BaseFolder + QStringLiteral("TELO.REF"), headers);
    // The header "A|SELECT|12" matches category A and stores keyword SELECT with page 12.
    for (const QString& header : headers)
        if (GetDelimitedItem(header, Bar, 0) == Category)
            SqlReferenceTopics << TKeyword{GetDelimitedItem(header, Bar, 1),
                                           GetDelimitedItem(header, Bar, 2)};
}

QString FindSqlReferenceTopic(const QString& Keyword)
{
    for (const TKeyword& k : SqlReferenceTopics)
        if (k.Keyword == Keyword) return k.Page;
    return {};
}

void ReadSectionHeaders(const QString& FileName, QStringList& Headers)
{
    Headers.clear();
    QFile f(FileName);
    QString why;
    if (!zelvar::platform::openRegularFile(f, &why)) {
        zelvar::platform::messageBox(QStringLiteral("ERROR:") + why, QCoreApplication::applicationName(),
                                     zelvar::platform::MB_OK);
        return;
    }
    while (!f.atEnd()) {
        QByteArray raw = f.readLine();
        // A blank line still carries its line break, so an empty read means end or failure, and
        // the error state tells them apart. Headers found before a failure stay in the list.
        if (raw.isEmpty() && f.error() != QFileDevice::NoError) {
            zelvar::platform::messageBox(QStringLiteral("ERROR:") + f.errorString(),
                                         QCoreApplication::applicationName(), zelvar::platform::MB_OK);
            return;
        }
        // The line break goes before decoding; neither byte can be the second half of a Shift-JIS
        // character, so no character is split.
        while (raw.endsWith('\n') || raw.endsWith('\r'))
            raw.chop(1);
        const QString line = TrimSpaces(zelvar::platform::fromSjis(raw));
        if (line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']'))
            Headers << line.mid(1, line.size() - 2);
    }
}
