// The cursor of a query: its rows fetched from SQLite, read ahead when the session's snapshot is
// given up.

#include "embedded/EngineInternal.h"
#include "embedded/sql/Decimal.h"
#include "embedded/sql/SqlTrace.h"
#include "embedded/sql/Translator.h"

#include <algorithm>
#include <cmath>

namespace zelvar::embedded {

namespace {

class CursorImpl : public Cursor, public SessionCore::SnapshotHolder {
public:
    CursorImpl(std::shared_ptr<SessionCore> core, std::shared_ptr<Prepared> p,
               std::shared_ptr<uint64_t> counter, uint64_t run, std::shared_ptr<uint64_t> runNow,
               std::shared_ptr<TracedCursor> trace)
        : core_(std::move(core)), p_(std::move(p)), counter_(std::move(counter)), run_(run),
          runNow_(std::move(runNow)), trace_(std::move(trace))
    {
    }
    ~CursorImpl() override
    {
        endFetchCall();
        if (!holding_) return;
        // a cursor closed before its end gives its snapshot up with it
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        if (*runNow_ == run_ && sqlite3_stmt_busy(p_->stmt->stmt)) sqlite3_reset(p_->stmt->stmt);
        hold(false);
    }

    void endFetchCall() override
    {
        if (trace_) fetchEnds(*trace_);
    }

    // Steps to the first row (so that errors show at execute and types can be refined).
    void start()
    {
        RunningGuard g(*core_);
        core_->checkInterrupt();
        stepOnce();
        hold(pending_);
    }

    bool next(std::vector<Value>& row) override
    {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        if (trace_) fetchStarts(*trace_);
        if (*runNow_ != run_) return false;
        // a row read ahead (or kept) is a fetch all the same: a break cancels it
        if (ahead_ || rest_) core_->checkInterrupt();
        if (rest_) return nextKept(row);
        if (failed_) {
            // the error of the step that looked ahead belongs to this fetch
            OraError e = std::move(*failed_);
            failed_.reset();
            throw e;
        }
        if (done_) return false;
        RunningGuard g(*core_);
        if (!pending_) {
            core_->checkInterrupt();
            stepOnce();
        }
        if (done_) {
            hold(false);
            return false;
        }
        pending_ = false;
        convert(row);
        ++*counter_;
        if (trace_) fetchRow(*trace_);
        // One row ahead: once the last row is read the statement is at its end, and with it
        // ends the read transaction it held (a one-row query's cursor that the client leaves
        // open keeps no snapshot of the file). An error of that step is the next fetch's.
        try {
            stepOnce();
        } catch (const OraError& e) {
            failed_ = e;
        }
        ahead_ = true;
        hold(pending_);
        return true;
    }

private:
    void hold(bool holding)
    {
        if (holding == holding_) return;
        holding_ = holding;
        auto& holders = core_->snapshotHolders;
        if (holding)
            holders.push_back(this);
        else
            holders.erase(std::remove(holders.begin(), holders.end(), this), holders.end());
    }

    // Reads the rest of the cursor into memory and ends its statement (see snapshotHolders). A
    // cursor in the middle of its own step (a function of its query that writes) has no row
    // pending and keeps its statement: it lists itself again when the step is done.
    void giveUpSnapshot() override
    {
        hold(false);
        if (*runNow_ != run_ || rest_ || !pending_) return;
        rest_.emplace();
        try {
            while (pending_) {
                rest_->emplace_back();
                convert(rest_->back());
                pending_ = false;
                stepOnce();
            }
        } catch (const OraError& e) {
            failed_ = e; // read when the client reaches it
        }
        sqlite3_reset(p_->stmt->stmt);
        pending_ = false;
        done_ = true;
    }

    bool nextKept(std::vector<Value>& row)
    {
        if (kept_ < rest_->size()) {
            row = std::move((*rest_)[kept_++]);
            ++*counter_;
            if (trace_) fetchRow(*trace_);
            return true;
        }
        rest_.reset();
        kept_ = 0;
        if (failed_) {
            OraError e = std::move(*failed_);
            failed_.reset();
            throw e;
        }
        return false;
    }

    void stepOnce()
    {
        int rc = stepStatement(p_->stmt->stmt, !stepped_);
        stepped_ = true;
        if (rc == SQLITE_ROW) {
            pending_ = true;
            return;
        }
        done_ = true;
        pending_ = false;
        if (rc != SQLITE_DONE) {
            std::string msg = sqlite3_errmsg(core_->db);
            sqlite3_reset(p_->stmt->stmt);
            throw mapSqliteError(*core_, rc, msg, nullptr, nullptr, 1, nullptr);
        }
    }

    void convert(std::vector<Value>& row)
    {
        sqlite3_stmt* st = p_->stmt->stmt;
        const int n = p_->visible;
        row.resize(size_t(n));
        int64_t rowid = p_->lobRowidColumn >= 0 ? sqlite3_column_int64(st, p_->lobRowidColumn) : 0;
        for (int i = 0; i < n; ++i) {
            Value& v = row[size_t(i)];
            const ColumnInfo& c = p_->columns[size_t(i)];
            v.lob.reset();
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_NULL:
                v.kind = Value::Null;
                v.s.clear();
                break;
            case SQLITE_INTEGER:
                if (c.dataType == dtRowid) {
                    v.kind = Value::Text;
                    v.s = rowidText(sqlite3_column_int64(st, i));
                } else if ((c.dataType != dtNumber && c.dataType != dtBinaryDouble &&
                            c.dataType != dtBinaryFloat && c.dataType != dtDate)) {
                    v.kind = Value::Text;
                    v.s = std::to_string(sqlite3_column_int64(st, i));
                } else {
                    v.kind = Value::Integer;
                    v.i = sqlite3_column_int64(st, i);
                }
                break;
            case SQLITE_FLOAT: {
                double d = sqlite3_column_double(st, i);
                if (c.dataType != dtNumber && c.dataType != dtBinaryDouble && c.dataType != dtBinaryFloat) {
                    v.kind = Value::Text;
                    v.s = numberText(d);
                } else if (d == std::floor(d) && std::fabs(d) < 9.2e18 && c.dataType == dtNumber) {
                    v.kind = Value::Integer;
                    v.i = int64_t(d);
                } else {
                    v.kind = Value::Real;
                    v.d = d;
                }
                break;
            }
            case SQLITE_TEXT:
                v.kind = Value::Text;
                v.s.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                           size_t(sqlite3_column_bytes(st, i)));
                if (c.dataType == dtDate && !looksLikeDate(v.s)) {
                    DateParts dp;
                    if (parseDateText(v.s, dp)) v.s = dateText(dp);
                } else if (c.dataType == dtChar && c.charSize > 0) {
                    // CHAR(n) values are blank-padded to n characters
                    size_t have = utf8Length(v.s);
                    if (have < c.charSize) v.s.append(c.charSize - have, ' ');
                }
                break;
            case SQLITE_BLOB:
                v.kind = Value::Bytes;
                if (storedNumberText(sqlite3_column_blob(st, i), sqlite3_column_bytes(st, i), &v.s)) {
                    v.kind = Value::Text; // a long number: its digits
                    break;
                }
                v.s.assign(static_cast<const char*>(sqlite3_column_blob(st, i)),
                           size_t(sqlite3_column_bytes(st, i)));
                if (c.dataType == dtClob) v.kind = Value::Text;
                break;
            }
            if ((c.dataType == dtClob || c.dataType == dtBlob) && p_->lobRowidColumn >= 0) {
                if (v.kind == Value::Null) {
                } else {
                    LobRef ref;
                    ref.owner = p_->lobTable.owner;
                    ref.table = p_->lobTable.name;
                    ref.column =
                        sqlite3_column_origin_name(st, i) ? sqlite3_column_origin_name(st, i) : c.name;
                    ref.rowid = rowid;
                    v.lob = ref;
                }
            }
        }
    }

    std::shared_ptr<SessionCore> core_;
    std::shared_ptr<Prepared> p_;
    std::shared_ptr<uint64_t> counter_;
    uint64_t run_;
    std::shared_ptr<uint64_t> runNow_;
    bool pending_ = false;
    bool done_ = false;
    bool stepped_ = false; // the statement has been stepped (a schema change after that is an error)
    bool holding_ = false; // listed in the session's snapshotHolders
    bool ahead_ = false;   // the rows after the first were read ahead of their fetch
    std::optional<OraError> failed_; // the error of a step made ahead of the client's fetch
    std::optional<std::vector<std::vector<Value>>> rest_; // the rows read when the snapshot was given up
    size_t kept_ = 0;                                     // the next of them
    std::shared_ptr<TracedCursor> trace_; // its fetch calls while the session is traced
};

} // namespace

std::unique_ptr<Cursor> startCursor(std::shared_ptr<SessionCore> core, std::shared_ptr<Prepared> p,
                                    std::shared_ptr<uint64_t> counter, uint64_t run,
                                    std::shared_ptr<uint64_t> runNow, std::shared_ptr<TracedCursor> trace)
{
    auto cursor = std::make_unique<CursorImpl>(std::move(core), std::move(p), std::move(counter), run,
                                               std::move(runNow), std::move(trace));
    cursor->start();
    return cursor;
}

} // namespace zelvar::embedded
