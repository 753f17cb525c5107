#pragma once
// Substitution variables of a statement: symbols that begin and end with "$" (also
// when written inside quotes, as in JOB = '$J$'). They never reach the database:
// their values replace them in the text before it is prepared.
#include "shell/InpBind.h"

#include <QString>
#include <QStringList>

namespace zelvar::sqleditor {

// Appends the statement's substitution variables to names, in text order, repeats kept.
void findSubstitutionVariables(const QStringList& lines, QStringList& names);

// The text with every remembered substitution variable replaced by its value, in list
// order (each replacement works on the text left by the one before). hasNames tells
// whether the list holds any substitution variable at all.
QString replaceSubstitutionVariables(const QString& text, const TBeforeBindList& values,
                                     bool* hasNames = nullptr);

// Whether the list holds a substitution variable: without one, replaceSubstitutionVariables
// gives the text unchanged.
bool hasSubstitutionValues(const TBeforeBindList& values);

} // namespace zelvar::sqleditor
