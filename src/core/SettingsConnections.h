#pragma once
// Saved connections of the logon dialog ([LogonItems]) and the account for the
// database maker's web site ([Otn]). Passwords are stored only in the protected
// form; the older shifted form is still read.
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

// One saved connection.
struct TSortRec {
    QString user;
    QString password;
    QString server;
    QString comment;
    QString mode;
    bool readOnly = false;
    std::int32_t useCount = 0;
    QString lastLogon; // "yyyy.mm.dd hh:mm:ss"
    // The stored entry when it could not be opened (sealed under another user's
    // key): such a record loads blank and, while it stays blank, is saved back
    // as it was stored.
    QString sealedEntry;
};

extern QList<std::shared_ptr<TSortRec>> LogonList;
extern QString CurrentLogonComment;
extern bool LogonListViewStyle;
extern int LogonListSortType;

// [Otn]
extern bool OptOtnAutoLogon;
extern QString OptOtnUserName;
extern QString OptOtnPassword;

void LoadLogonItems(const QString& fileName);
void SaveLogonItems(const QString& fileName);
void ClearLogonItems();
// The text between the first "<" and the next ">", trimmed; the local server's
// marker "<LOCAL>" is passed over.
QString ParseLogonStats(const QString& entry);
// The text after the first ";", trimmed; empty without a ";".
QString ParseLogonComment(const QString& entry);

void LoadOtnSettings();
void SaveOtnSettings();

namespace zelvar::core {

// The entry text of one saved connection, before protection.
QString logonEntryText(const TSortRec& rec);
// Builds a record from an entry text.
TSortRec parseLogonEntry(const QString& entry);

// Reads a stored secret: the protected form, or the older shifted form. An empty
// value reads as empty. When a protected value cannot be opened, gives the empty
// text and sets *failed.
QString readProtectedValue(const QString& stored, bool* failed = nullptr);
// Tells the user, once a run, that the key file is damaged (nothing when it is not).
void tellDamagedKeyFileOnce();
// Shows what the protection has to tell the user (a new key file made in place of
// a damaged one); nothing when it has nothing.
void tellKeyFileNotice();
// The stored form of a secret: protected, or empty when it is empty. Gives the
// empty text (never the clear text) when it cannot be protected, and sets *failed.
QString protectedValue(const QString& plain, bool* failed = nullptr);

} // namespace zelvar::core
