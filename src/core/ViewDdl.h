#pragma once
// The scripts of a view (CREATE OR REPLACE [FORCE] VIEW with an optional column list,
// comments and grants), a sequence (every option written out, starting at its last
// number) and a library.
#include <QString>
#include <QStringList>

// Appends the view's script; nothing when its columns cannot be read.
void GetViewDdl(const QString& Owner, const QString& ViewName, bool WithColumns, QStringList& Script,
                bool WithGrants, bool WithForce);
// Replaces Script with the sequence's script; leaves it as it was when the sequence
// cannot be read.
void GetSequenceDdl(const QString& Owner, const QString& SequenceName, QStringList& Script);
// Replaces Script with the library's script (and its grants); leaves it as it was when
// the library cannot be read.
void GetLibraryDdl(const QString& Owner, const QString& LibraryName, bool WithGrants, QStringList& Script);
