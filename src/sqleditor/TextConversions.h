#pragma once
// Conversions of SQL text between the "?NAME?" placeholders of XML statement files and
// the ":NAME" bind parameters of SQL, and the way back of substitution values. The
// conversions every editor offers are in components/TextConversions.
#include "components/TextConversions.h"
#include "shell/InpBind.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// One placeholder met by ConvertPlaceholders: as written and as a bind parameter.
struct TBindVarInfo {
    QString Placeholder;
    QString BindName;
};

namespace zelvar::sqleditor {

// Every symbol token "?NAME?" of the text becomes ":NAME"; a placeholder inside a
// string, a comment or a longer word stays as it is. The placeholders met are
// appended to Found (each once, in text order) when given.
QString ConvertPlaceholders(const QString& Text, QList<TBindVarInfo>* Found = nullptr);

// The way back: every whole token equal to a recorded ":NAME" becomes its placeholder.
QString RestorePlaceholders(const QString& Text, const QList<TBindVarInfo>& Found);

// The way back of the substitution values: each remembered value of a "$NAME$"
// variable becomes the name again where it stands as a whole (EMP, not in EMPNO).
QString RestoreSubstitutionValues(const QString& Text, const TBeforeBindList& Values);

} // namespace zelvar::sqleditor
