#pragma once
// Rollback segments made by CREATE [PUBLIC] ROLLBACK SEGMENT beside the SYSTEM segment and
// the undo tablespace's own: their definition is kept, they start offline, ALTER ROLLBACK
// SEGMENT changes their storage and state, SHRINK [TO size] brings a segment's size down
// (counted in V$ROLLSTAT), and DROP ROLLBACK SEGMENT removes an offline one.
#include "embedded/storage/Storage.h"

#include <string>

namespace zelvar::embedded {

// The tables of the made segments and of the segments' current sizes.
void createRollbackSegmentCatalog(SessionCore& s);
// SELECT of every rollback segment as X (its number) and SEGMENT_NAME.
std::string rollbackSegmentNames();
// SELECT of every rollback segment's SEGMENT_NAME with its size (BYTES) and EXTENTS, as
// V$ROLLSTAT counts them (a shrink brings them down).
std::string rollbackSegmentSizes();
// DBA_ROLLBACK_SEGS and V_$ROLLSTAT over them.
ViewList rollbackSegmentViews();

namespace ddl {
struct Cmd;
// After CREATE [PUBLIC] ROLLBACK (the position at SEGMENT).
void createRollbackSegment(Cmd& c, bool isPublic);
// DROP ROLLBACK SEGMENT of a made segment; false for the server's own segments.
bool dropMadeRollbackSegment(Cmd& c, const std::string& name, size_t at);
// After ALTER ROLLBACK SEGMENT name SHRINK (the position after SHRINK).
void shrinkRollbackSegment(Cmd& c, const std::string& name, size_t at);
} // namespace ddl

} // namespace zelvar::embedded
