#pragma once
// The shape of an INSERT ... VALUES statement: its text with the plain literals of its
// VALUES list taken out. A script's rows differ only in those literals, so statements of
// one shape share one translation, which takes the literals as parameters.

#include "embedded/Engine.h"
#include "embedded/sql/SqlTokenizer.h"

#include <string>
#include <vector>

namespace zelvar::embedded {

struct StatementShape {
    std::string key;              // the text, each literal taken out replaced by a marker
    std::vector<size_t> literals; // token indexes of the literals taken out
    std::vector<Value> values;    // their values as parameters, in the same order
};

// Fills shape for an INSERT INTO ... VALUES (...) whose list holds at least one item that is a
// single non-empty text literal or a number literal of at most 15 digits; false for any other
// statement (nothing to share). Items of several tokens stay in the text.
bool insertShape(const std::string& sql, const std::vector<Token>& tokens, StatementShape& shape);

// The tokens and placeholder names the shared translation is made from: each literal taken out
// becomes a placeholder after the statement's own ones. A number with a fraction becomes one
// whose name ends in 'R': the translation reads its text as SQLite reads such a literal
// (CAST(? AS REAL)), so that the value is the one the literal gives.
void liftLiterals(const StatementShape& shape, std::vector<Token>& tokens,
                  std::vector<std::string>& bindNames);

// Whether a placeholder name is that of a number with a fraction taken out of the text.
inline bool liftedRealName(const std::string& name)
{
    return name.size() > 1 && name[0] == '\x01' && name.back() == 'R';
}

} // namespace zelvar::embedded
