#pragma once
// Finding a text in the records of a data set: the wildcard matcher and TDBSearch,
// which asks for the text in a small modal dialog and moves the data set to the
// first (or next) record whose chosen field matches.

#include "oci/OCIDataLink.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <stdexcept>

class QCheckBox;
class QLineEdit;
class QPushButton;

// Whether Search occurs in Text (substring) or, with Wildcards, matches the whole
// Text. Without CaseSensitive the letters a to z of both are upper-cased first.
bool MatchSearchText(QString& text, QString& search, bool caseSensitive, bool wildcards);
// Whether the whole Text matches the whole Pattern with the program-wide wildcards.
bool MatchWildcardPattern(const QString& text, const QString& pattern);

namespace zelvar::components {
// The program-wide wildcard pair the matcher uses (initially ".." and "@").
QString searchMultiCharPattern();
void setSearchMultiCharPattern(const QString& value);
QChar searchSingleCharPattern();
void setSearchSingleCharPattern(QChar value);
} // namespace zelvar::components

// One search request.
struct TLocateInfo {
    QString FieldName;
    QString FindText;
    bool CaseSensitive = false;
    bool ExactMatch = false;
    bool GoFirst = false;
    bool GoLast = false;
    bool Next = false;
};

class EDBSearchPatternNotFound : public std::runtime_error {
public:
    explicit EDBSearchPatternNotFound(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    QString Message() const { return message_; }

private:
    QString message_;
};

// The search dialog: one instance for the whole program, made on first use.
class TDbsearchFrm : public QDialog {
public:
    static TDbsearchFrm* Instance();
    QLineEdit* InpLocateText = nullptr;
    QCheckBox* cbxCaseSensitive = nullptr;
    QCheckBox* cbxExactMatch = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    TDbsearchFrm();
};

class TDBSearch : public QObject {
public:
    explicit TDBSearch(QObject* owner = nullptr) : QObject(owner) {}

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* value);
    QString DefSearchField;
    QString FindText() const { return info_.FindText; }
    void SetFindText(const QString& value) { info_.FindText = value; }
    QString MultiCharPattern() const;
    void SetMultiCharPattern(const QString& value);
    QStringList SearchFields() const { return searchFields_; }
    void SetSearchFields(const QStringList& value) { searchFields_ = value; }
    QChar SingleCharPattern() const;
    void SetSingleCharPattern(QChar value);
    const TLocateInfo& LocateInfo() const { return info_; }

    // Asks for the text and searches from the first record. Each returns whether a
    // matching record was reached.
    bool Execute();
    // Searches on after the current record with the last request (asks first when
    // there is no text yet).
    bool FindNext();
    // Runs the request held in the component; true when a record matched.
    bool Locate();

private:
    void clearFlags();
    TDataSource* dataSource_ = nullptr;
    TLocateInfo info_;
    QStringList searchFields_;
};
