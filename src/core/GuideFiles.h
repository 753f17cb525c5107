#pragma once
// The SQL guide (TELO.GUD) and the index of the SQL reference (TELO.REF): their
// categories, topics and keywords read into program-wide lists for the editor's
// guide pane and the reference window.
//
// TELO.GUD: [Index] holds one "category key|caption" value per key; every other
// section "category key|KEYWORD|description" is one topic, its lines the topic text.
// TELO.REF: [Index] holds one "name|text" value per key; every other section header
// is "category|keyword|page".
#include <QList>
#include <QString>
#include <QStringList>

// A guide category: its key and its caption.
struct TCategoryInfo {
    QString CategoryKey;
    QString Caption;
};
// An entry of the reference index.
struct TSQLRef {
    QString Name;
    QString Text;
};
// A reference keyword and the page the reference window opens for it.
struct TKeyword {
    QString Keyword;
    QString Page;
};

// The section names of TELO.GUD other than "Index", in file order.
extern QStringList SqlGuideSections;
extern QList<TCategoryInfo> SqlGuideIndex;
extern QList<TSQLRef> SqlReferenceIndex;
// The keywords of the category last loaded by LoadSqlReferenceTopics.
extern QList<TKeyword> SqlReferenceTopics;

void ClearSqlGuideIndex();
void ClearSqlReferenceIndex();
void ClearSqlReferenceTopics();

// Refills SqlGuideSections and SqlGuideIndex from BaseFolder + "TELO.GUD"; a missing
// file leaves them empty.
void LoadSqlGuideIndex();
// Refills SqlGuideSections from the file open in ConfigIni.
void LoadSqlGuideSections();
// Clears lines and fills them with the lines of every guide topic whose keyword
// equals the given one; true when at least one line was found. The headers are
// compared in upper case, so only a keyword given in upper case can match. Raises
// zelvar::core::EInOutError when TELO.GUD cannot be read.
bool ReadSqlGuideTopic(const QString& Keyword, QStringList& Lines);
// Refills SqlReferenceIndex from BaseFolder + "TELO.REF"; a missing file leaves it empty.
void LoadSqlReferenceIndex();
// Refills SqlReferenceTopics with the keywords of the category (compared with case).
void LoadSqlReferenceTopics(const QString& Category);
// The page of the first keyword of SqlReferenceTopics that equals the given one
// exactly; empty when none does.
QString FindSqlReferenceTopic(const QString& Keyword);
// Clears headers and adds the text between the brackets of every line that, with its
// surrounding blanks removed, begins with "[" and ends with "]". A file that cannot
// be read is reported in a message box ("ERROR:" and the reason).
void ReadSectionHeaders(const QString& FileName, QStringList& Headers);
