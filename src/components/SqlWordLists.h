#pragma once
// The word lists the main window's shared tokenizer and formatter start with: the
// database's SQL functions and reserved words. TELO.KWF, when present, replaces the
// reserved words at start-up.
#include <QStringList>

namespace zelvar::components {

// 118 reserved words and 175 function names for the main window's tokenizer.
QStringList mainParserReserveWords();
QStringList mainParserFunctions();
// 210 function names and 567 reserved words for the shared formatter.
QStringList formaterFunctions();
QStringList formaterReserveWords();

} // namespace zelvar::components
