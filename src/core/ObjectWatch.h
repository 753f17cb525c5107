#pragma once
// The statements of the object watch queries AnaQuery1 to AnaQuery6 of the data
// module: space use per table segment, analysis state, tables without an index, index
// columns, invalid stored objects and resource limits.
#include <QString>

class TdmMain;

namespace zelvar::core {

// The statement of AnaQuery<number> (1 to 6); empty for another number.
QString objectWatchSql(int number);
// Gives the module's six watch queries their statements and input parameters.
void setUpObjectWatchQueries(TdmMain& module);

} // namespace zelvar::core
