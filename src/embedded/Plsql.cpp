// Anonymous PL/SQL blocks and EXPLAIN PLAN.

#include "Translator.h"

namespace zelvar::embedded {

// Refuses anonymous PL/SQL blocks and EXPLAIN PLAN: both functions throw ORA-03001 without reading
// their arguments, so neither ever returns a result to its caller.
void executeBlock(SessionCore&, const std::string&, const std::vector<Token>&,
                  const std::vector<std::string>&, std::vector<Value>&)
{
    throw OraError(3001, "ORA-03001: unimplemented feature: PL/SQL block");
}

uint64_t explainPlan(SessionCore&, const std::string&, const std::vector<Token>&)
{
    throw OraError(3001, "ORA-03001: unimplemented feature: EXPLAIN PLAN");
}

} // namespace zelvar::embedded
