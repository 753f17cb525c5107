#pragma once
// Cutting a SQL condition into its operands and comparison operators, as the
// editors' condition commands rewrite it.
#include <QString>
#include <QStringList>

// Fills tokens with the operands (names, literals, bracketed groups, function calls)
// and comparison operators of text, in text order, and sets joined to the tokens
// each followed by gap blanks, trailing blanks removed. A token followed by "("
// that names one of words (case ignored) becomes a token of its own, its argument
// list another. Quoted literals and bracketed groups stay whole with their blanks;
// the half-width and the full-width blank separate tokens outside them.
void SplitSqlCondition(const QString& text, const QStringList& words, int gap, QStringList& tokens,
                       QString& joined);
