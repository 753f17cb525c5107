// Database triggers on tables. A DML statement on a table with an enabled trigger that fires
// for it runs row by row: the rows it changes are chosen first (as of the statement's start),
// then for each row the BEFORE row triggers run (and may change :NEW), the row is written,
// and the AFTER row triggers run; statement triggers run before and after. The bodies run in
// the PL/SQL interpreter with :NEW.col and :OLD.col as binds. A savepoint taken at the start
// makes the statement atomic: a failing trigger undoes what the statement did so far, and
// earlier work of the transaction stays.

#include "embedded/plsql/Triggers.h"

#include "embedded/dictionary/DdlSupport.h"
#include "embedded/plsql/LibraryCache.h"
#include "embedded/plsql/PlsqlCheck.h"
#include "embedded/plsql/PlsqlTree.h"
#include "embedded/sql/Translator.h"

#include <algorithm>

namespace zelvar::embedded {

namespace triggers {

using Toks = std::vector<Token>;

// Cascading triggers (a trigger's DML firing further triggers) end at this depth with ORA-00036.
constexpr int maxTriggerDepth = 32;

// and at this much stack taken by them (about 5 KB a level; several times that where the
// address sanitizer widens every frame)
#if defined(__SANITIZE_ADDRESS__)
constexpr uintptr_t triggerFrameGrowth = 4;
#else
constexpr uintptr_t triggerFrameGrowth = 1;
#endif
// 160 KB with a growth of 1 and 640 KB with 4. At about 5 KB a level the 32 permitted levels also
// come to 160 KB, so bodies with larger frames meet this limit before the depth limit.
constexpr uintptr_t maxTriggerStack = 160 * 1024 * triggerFrameGrowth;

// Counted per thread because a trigger's own DML runs nested on the thread that fired it. It also
// tells refuseTransactionControlInTrigger() that a body is running.
thread_local int triggerDepth = 0;                    // trigger bodies running on this thread
// Set again whenever a trigger starts at depth 0; it is used only as a difference from a later
// stack address.
thread_local uintptr_t stackBase = 0;                 // where the outermost trigger of this thread began
// While it is above 0, triggers are suppressed and the mutating table and transaction control
// checks are off. No Internal may therefore be alive while a trigger body runs, or the DML in the
// body would fire nothing.
thread_local int internalWrites = 0;                  // the server's own statements of a triggered DML
// Used as a stack: each running row trigger pushes its table and pops it at the end. A table can
// stand here twice when its trigger changes it again, so entries must not be merged.
thread_local std::vector<std::string> mutatingTables; // OWNER.NAME of tables a row trigger sees change

// Marks a scope as the server's own work. It is a counter and not a flag so that guards can nest,
// and it cannot be copied, as a copy would count down without having counted up.
struct Internal {
    Internal() { ++internalWrites; }
    ~Internal() { --internalWrites; }
    Internal(const Internal&) = delete;
    Internal& operator=(const Internal&) = delete;
};

} // namespace triggers

// One trigger as the dictionary describes it, loaded by loadTriggers(). The when and body texts
// stay as written; rewrite() turns them into runnable text for each statement.
struct TriggerDef {
    std::string owner, name;
    bool before = false, row = false;
    bool insteadOf = false; // on a view: runs in place of the row's change
    bool onInsert = false, onUpdate = false, onDelete = false;
    std::vector<std::string> updateColumns; // UPDATE OF
    std::string newName = "NEW", oldName = "OLD";
    std::string when, body;
    // False if the dictionary says INVALID or the header could not be read. Before such a trigger
    // fires, runTriggeredDml() compiles it again and updates this.
    bool valid = true;

    // The SET columns matter only for UPDATE: with UPDATE OF SAL, setting SAL and COMM fires and
    // setting COMM alone does not. They come from the statement, so a column changed by another
    // trigger does not count.
    bool firesOn(DmlEvent e, const std::set<std::string>& setColumns) const
    {
        if (e == DmlEvent::Insert) return onInsert;
        if (e == DmlEvent::Delete) return onDelete;
        if (!onUpdate) return false;
        if (updateColumns.empty()) return true;
        for (const std::string& c : updateColumns)
            if (setColumns.count(c)) return true;
        return false;
    }
};

// What a triggered statement needs to know of its table. A column's position in columns is its
// index in defaults, in the row vectors and in the binds made by rewrite(), so these orders must
// stay the same.
struct TableTriggers {
    std::vector<std::string> columns;  // in column order
    std::vector<std::string> defaults; // DEFAULT expression of each column (empty: none)
    std::vector<TriggerDef> triggers;  // enabled ones, in creation order

    // Returns columns.size() for an unknown name; callers must test for that before they index
    // with it.
    size_t column(const std::string& name) const
    {
        auto it = std::find(columns.begin(), columns.end(), name);
        return it == columns.end() ? columns.size() : size_t(it - columns.begin());
    }
};

namespace triggers {

// Reads the columns and the enabled triggers from the dictionary. The rowid order of SYS.TRIGGER$
// decides the order in which triggers of one timing fire.
std::shared_ptr<TableTriggers> loadTriggers(SessionCore& s, const ObjectRef& table)
{
    auto out = std::make_shared<TableTriggers>();
    for (const Row& r : queryRows(s,
                                  "SELECT COLUMN_NAME, DATA_DEFAULT FROM \"SYS.COL$\" WHERE OWNER=?1 AND "
                                  "TABLE_NAME=?2 ORDER BY COLUMN_ID",
                                  {Value::text(table.owner), Value::text(table.name)})) {
        out->columns.push_back(r.str(0));
        std::string d = r.str(1);
        // A default of blanks alone becomes empty and so counts as none; it would otherwise be put
        // into the row query as an empty item.
        while (!d.empty() && (d.back() == ' ' || d.back() == '\n' || d.back() == '\r' || d.back() == '\t'))
            d.pop_back();
        out->defaults.push_back(d);
    }
    for (const Row& r :
         queryRows(s,
                   "SELECT T.OWNER, T.TRIGGER_NAME, T.TRIGGER_TYPE, T.TRIGGERING_EVENT, T.REFERENCING_NAMES, "
                   "T.WHEN_CLAUSE, T.DESCRIPTION, T.TRIGGER_BODY, O.STATUS FROM \"SYS.TRIGGER$\" T LEFT JOIN "
                   "\"SYS.OBJ$\" O ON O.OWNER = T.OWNER AND O.NAME = T.TRIGGER_NAME AND O.TYPE = 'TRIGGER' "
                   "WHERE T.TABLE_OWNER=?1 AND T.TABLE_NAME=?2 AND T.STATUS='ENABLED' ORDER BY T.ROWID",
                   {Value::text(table.owner), Value::text(table.name)})) {
        TriggerDef d;
        d.owner = r.str(0);
        d.name = r.str(1);
        const std::string type = r.str(2);
        // A type starting with neither BEFORE nor INSTEAD leaves both flags false and is taken as
        // an AFTER trigger.
        d.before = type.rfind("BEFORE", 0) == 0;
        d.insteadOf = type.rfind("INSTEAD", 0) == 0;
        d.row = d.insteadOf || type.find("EACH ROW") != std::string::npos;
        const std::string events = r.str(3);
        d.onInsert = events.find("INSERT") != std::string::npos;
        d.onUpdate = events.find("UPDATE") != std::string::npos;
        d.onDelete = events.find("DELETE") != std::string::npos;
        d.when = r.str(5);
        d.body = r.str(7);
        d.valid = r.str(8) != "INVALID";
        try {
            // REFERENCING NEW AS n OLD AS o
            Toks rt = tokenize(r.str(4));
            // NEW AS N OLD AS O gives the names N and O; AS may be missing. Going on from the
            // alias keeps an alias spelled NEW or OLD from being read as the next keyword.
            for (size_t k = 0; k + 1 < endIndex(rt); ++k) {
                if (!rt[k].is("NEW") && !rt[k].is("OLD")) continue;
                size_t n = k + 1;
                if (rt[n].is("AS")) ++n;
                if (!rt[n].isName()) continue;
                (rt[k].is("NEW") ? d.newName : d.oldName) = rt[n].text;
                k = n;
            }
            // UPDATE OF a, b in the header the description keeps
            Toks dt = tokenize(r.str(6));
            for (size_t k = 0; k + 2 < endIndex(dt); ++k) {
                if (!dt[k].is("UPDATE") || !dt[k + 1].is("OF")) continue;
                // Steps over name and comma together, and stops at the first name without a comma
                // after it, which is the end of the list.
                for (size_t n = k + 2; n < endIndex(dt) && dt[n].isName(); n += 2) {
                    d.updateColumns.push_back(dt[n].text);
                    if (!dt[n + 1].is(",")) break;
                }
            }
        } catch (const OraError&) {
            // A text that cannot be read marks only this trigger invalid, so statements that do
            // not fire it still run.
            d.valid = false;
        }
        out->triggers.push_back(std::move(d));
    }
    return out;
}

// Text of tokens [b, e) as written.
std::string slice(const std::string& sql, const Toks& t, size_t b, size_t e)
{
    if (b >= e) return {};
    // Takes the length of raw, the token as written, since text can differ from it. Blanks and
    // comments between the tokens are kept.
    size_t from = t[b].pos, to = t[e - 1].pos + t[e - 1].raw.size();
    return sql.substr(from, to - from);
}

// A trigger body or WHEN condition with :NEW.col/:OLD.col (NEW.col in WHEN) turned into binds
// and INSERTING, UPDATING [('col')], DELETING into conditions that hold or not.
struct Rewritten {
    std::string text;
    Toks toks;
    // Runs parallel to slots: names[k] is the bind that carries the row value described by
    // slots[k].
    std::vector<std::string> names;
    std::vector<std::pair<bool, size_t>> slots; // (:NEW?, column) of each bind
    std::shared_ptr<const plsql::Unit> tree;    // the body's, read at its first run
};

// Copies the text and replaces only the references. With SAL as column 2, ":NEW.SAL := :OLD.SAL +
// 1" becomes ":ZVN_2 := :ZVO_2 + 1". With colon false, as for WHEN, plain identifiers are taken as
// references instead of binds.
Rewritten rewrite(const std::string& text, const TriggerDef& d, const TableTriggers& tt, DmlEvent event,
                  const std::set<std::string>& setColumns, bool colon)
{
    Toks t = tokenize(text);
    Rewritten out;
    size_t last = 0;
    auto bindFor = [&](bool isNew, size_t col) {
        std::string name = std::string(isNew ? "ZVN_" : "ZVO_") + std::to_string(col);
        // A column used several times gets one bind, so an assignment to :NEW.SAL is seen by later
        // uses and there is a single value to copy back.
        if (std::find(out.names.begin(), out.names.end(), name) == out.names.end()) {
            out.names.push_back(name);
            out.slots.emplace_back(isNew, col);
        }
        return ":" + name;
    };
    for (size_t k = 0; k < endIndex(t); ++k) {
        const Token& tk = t[k];
        const bool reference = colon ? tk.kind == Token::Bind : tk.kind == Token::Ident;
        // The test of the token before keeps a longer name such as X.NEW.SAL from being read as a
        // row reference.
        if (reference && (tk.text == d.newName || tk.text == d.oldName) && t[k + 1].is(".") &&
            t[k + 2].isName() && !(k > 0 && t[k - 1].is("."))) {
            size_t col = tt.column(t[k + 2].text);
            if (col >= tt.columns.size())
                throw OraError(4098, "ORA-04098: trigger '" + d.owner + "." + d.name +
                                         "' is invalid and failed re-validation");
            out.text += text.substr(last, tk.pos - last) + bindFor(tk.text == d.newName, col);
            last = t[k + 2].pos + t[k + 2].raw.size();
            // Passes over the dot and the column; the loop's own step passes over the row name.
            k += 2;
            continue;
        }
        if (tk.kind == Token::Ident &&
            (tk.text == "INSERTING" || tk.text == "UPDATING" || tk.text == "DELETING") &&
            !(k > 0 && t[k - 1].is(".")) && !t[k + 1].is(".")) {
            // The answer is written into the text as a constant, so a rewritten body is good only
            // for this event and these SET columns. That is why bodies are kept per TriggeredDml
            // and not with the cached triggers.
            bool holds = tk.text == "INSERTING"  ? event == DmlEvent::Insert
                         : tk.text == "DELETING" ? event == DmlEvent::Delete
                                                 : event == DmlEvent::Update;
            size_t endAt = k + 1;
            if (tk.text == "UPDATING" && t[k + 1].is("(") && t[k + 2].kind == Token::String &&
                t[k + 3].is(")")) {
                // UPDATING('sal') holds only if the event is UPDATE and the SET list has SAL; the
                // string is put in upper case before the comparison.
                holds = holds && setColumns.count(upperAscii(t[k + 2].text)) > 0;
                endAt = k + 4;
            }
            out.text += text.substr(last, tk.pos - last) + (holds ? "(1 = 1)" : "(1 = 0)");
            last = t[endAt - 1].pos + t[endAt - 1].raw.size();
            k = endAt - 1;
        }
    }
    out.text += text.substr(last);
    // Tokenized again because the replacements have moved the positions of all that follows them.
    out.toks = tokenize(out.text);
    return out;
}

// Prepares SQL of the server's own with the statement's binds that it uses.
std::unique_ptr<Statement> prepareWith(SessionCore& s, const std::string& text,
                                       const std::vector<std::string>& names,
                                       const std::vector<Value>& values)
{
    auto st = prepareOn(s, text);
    const auto& wanted = st->bindNames();
    // The texts prepared here are often only a part of the user's statement, so binds that the
    // part does not mention are passed over.
    for (size_t k = 0; k < names.size() && k < values.size(); ++k)
        if (std::find(wanted.begin(), wanted.end(), names[k]) != wanted.end()) st->bind(names[k], values[k]);
    return st;
}

// Reads the result to its end before returning, so no cursor is open on the table when its rows
// are changed.
std::vector<std::vector<Value>> allRows(Statement& st)
{
    std::vector<std::vector<Value>> rows;
    auto c = st.execute();
    std::vector<Value> row;
    while (c && c->next(row))
        rows.push_back(row);
    return rows;
}

// One run of a statement on a table with triggers.
class TriggeredDml {
public:
    // tt and target are kept as references and the trigger pointers lead into tt, so the caller
    // must keep both unchanged in place for the whole run.
    TriggeredDml(SessionCore& s, DmlEvent event, const TableTriggers& tt, const ObjectRef& target)
        : s_(s), event_(event), tt_(tt), target_(target),
          full_(quoteIdent(target.owner) + "." + quoteIdent(target.name))
    {
    }

    // Must be complete before the first trigger fires: it decides which triggers fire, and its
    // effect on UPDATING is fixed in the body text kept from the first run.
    std::set<std::string> setColumns;
    bool mutating = true; // false for a single-row INSERT ... VALUES

    // Picks the triggers of one timing and level in creation order. The pointers lead into
    // tt_.triggers, so that vector must not grow during the run. INSTEAD OF triggers are left to
    // fireInstead().
    std::vector<const TriggerDef*> firing(bool before, bool row) const
    {
        std::vector<const TriggerDef*> out;
        for (const TriggerDef& d : tt_.triggers)
            if (!d.insteadOf && d.before == before && d.row == row && d.firesOn(event_, setColumns))
                out.push_back(&d);
        return out;
    }

    void fireStatement(bool before)
    {
        for (const TriggerDef* d : firing(before, false))
            fire(*d, nullptr, nullptr);
    }

    // The INSTEAD OF triggers of a view's row.
    void fireInstead(const std::vector<Value>* oldRow, std::vector<Value>* newRow)
    {
        // oldRow is null for an INSERT and newRow for a DELETE; binds of the missing row are then
        // null. Assignments to :NEW are not copied back here, as the trigger itself does the
        // writing.
        for (const TriggerDef& d : tt_.triggers)
            if (d.insteadOf && d.firesOn(event_, setColumns)) fire(d, oldRow, newRow);
    }

    // The row triggers of one timing; newRow may change in BEFORE triggers.
    void fireRow(bool before, const std::vector<Value>* oldRow, std::vector<Value>* newRow)
    {
        // The triggers share one newRow, so each BEFORE trigger sees what the ones before it
        // assigned to :NEW.
        for (const TriggerDef* d : firing(before, true))
            fire(*d, oldRow, newRow);
    }

    // The row as stored (after the column checks) by its ROWID.
    std::vector<Value> readRow(const std::string& rowid)
    {
        Internal internal;
        // Prepared at the first row and used again for the others; only the ROWID changes.
        if (!reader_) {
            std::string cols;
            for (const std::string& c : tt_.columns)
                cols += (cols.empty() ? "" : ", ") + quoteIdent(c);
            reader_ = prepareOn(s_, "SELECT " + cols + " FROM " + full_ + " WHERE ROWID = :ZVR");
        }
        reader_->bind("ZVR", Value::text(rowid));
        auto rows = allRows(*reader_);
        // A row that is gone, perhaps deleted by a trigger, is given as a row of nulls of the full
        // width, so callers can index any column.
        if (rows.empty()) return std::vector<Value>(tt_.columns.size());
        rows[0].resize(tt_.columns.size());
        return rows[0];
    }

    // Writes a row; returns the ROWID of an inserted row.
    std::string insertRow(const std::vector<Value>& row)
    {
        Internal internal;
        if (!inserter_) {
            std::string cols, vals;
            // Names every column, so the table's own defaults never come into play;
            // runTriggeredDml() has already put them into the row. The row must have one value per
            // column.
            for (size_t k = 0; k < tt_.columns.size(); ++k) {
                cols += (k ? ", " : "") + quoteIdent(tt_.columns[k]);
                vals += (k ? ", :ZV" : ":ZV") + std::to_string(k);
            }
            inserter_ = prepareOn(s_, "INSERT INTO " + full_ + " (" + cols + ") VALUES (" + vals + ")");
        }
        for (size_t k = 0; k < row.size(); ++k)
            inserter_->bind("ZV" + std::to_string(k), row[k]);
        inserter_->execute();
        return inserter_->lastRowid();
    }

    void updateRow(const std::string& rowid, const std::vector<size_t>& columns,
                   const std::vector<Value>& row)
    {
        // With no columns the SET list would be empty and the statement would not parse.
        if (columns.empty()) return;
        Internal internal;
        std::string sets;
        for (size_t c : columns)
            sets += (sets.empty() ? "" : ", ") + quoteIdent(tt_.columns[c]) + " = :ZV" + std::to_string(c);
        // Rows can need different column lists, because a trigger may change a column for some
        // rows only, so one prepared statement is kept per SET list. Columns 1 and 3 use the binds
        // :ZV1 and :ZV3.
        auto& st = updaters_[sets];
        if (!st) st = prepareOn(s_, "UPDATE " + full_ + " SET " + sets + " WHERE ROWID = :ZVR");
        for (size_t c : columns)
            st->bind("ZV" + std::to_string(c), row[c]);
        st->bind("ZVR", Value::text(rowid));
        st->execute();
    }

    void deleteRow(const std::string& rowid)
    {
        Internal internal;
        if (!deleter_) deleter_ = prepareOn(s_, "DELETE FROM " + full_ + " WHERE ROWID = :ZVR");
        deleter_->bind("ZVR", Value::text(rowid));
        deleter_->execute();
    }

private:
    // Runs one trigger for one row, or for the statement with both rows null. The WHEN condition
    // comes first and can end the call; then the limits are checked, the body runs, and the :NEW
    // binds of a BEFORE row trigger are copied into newRow. An error leaves newRow as it was.
    void fire(const TriggerDef& d, const std::vector<Value>* oldRow, std::vector<Value>* newRow)
    {
        const std::string who = d.owner + "." + d.name;
        if (!d.valid)
            throw OraError(4098, "ORA-04098: trigger '" + who + "' is invalid and failed re-validation");
        auto values = [&](const Rewritten& r) {
            std::vector<Value> v;
            for (auto [isNew, col] : r.slots) {
                const std::vector<Value>* src = isNew ? newRow : oldRow;
                // A missing row gives null for its columns, such as :OLD in an INSERT.
                v.push_back(src && col < src->size() ? (*src)[col] : Value());
            }
            return v;
        };
        if (d.row && !d.when.empty()) {
            Rewritten w = rewrite(d.when, d, tt_, event_, setColumns, false);
            // the condition is the trigger's: its names are the owner's, whoever writes the row
            StoredCodeRights rights(s_, d.owner, false);
            auto st = prepareWith(s_, "SELECT 1 FROM DUAL WHERE " + w.text, w.names, values(w));
            // The query gives a row only if the condition is true, so one that is false or null
            // skips the trigger alike.
            if (allRows(*st).empty()) return;
        }
        // a level costs a few KB of stack: the stack the cascade has taken is bounded too, so that
        // a client's worker thread with a small stack (256 KB) ends it with the error, not a crash
        char here = 0;
        // The address of a local variable serves as a measure of how deep the stack is at this
        // call.
        const auto at = reinterpret_cast<uintptr_t>(&here);
        if (triggerDepth == 0) stackBase = at;
        // Deeper frames are expected at lower addresses. The first comparison keeps the unsigned
        // subtraction from wrapping round to a huge number.
        if (triggerDepth >= maxTriggerDepth || (stackBase > at && stackBase - at > maxTriggerStack))
            throw OraError(36, "ORA-00036: maximum number of recursive SQL levels (50) exceeded");
        auto& body = bodies_[&d];
        // Rewritten for the first row and used again for the following ones; only the values
        // change.
        if (!body) body = std::make_unique<Rewritten>(rewrite(d.body, d, tt_, event_, setColumns, true));
        // A fresh copy of the row's values in the order of slots. The block leaves its assignments
        // in this vector, from where they are copied back after the run.
        std::vector<Value> binds = values(*body);
        // Statement triggers, single-row INSERT ... VALUES and views do not mark the table, so
        // their bodies may query it.
        const bool seesMutation = d.row && mutating;
        ++triggerDepth;
        if (seesMutation) mutatingTables.push_back(target_.owner + "." + target_.name);
        // Takes back the depth and the mutating mark also when the body throws; otherwise later
        // statements on this thread would be refused.
        struct Leave {
            bool pop;
            ~Leave()
            {
                --triggerDepth;
                if (pop) mutatingTables.pop_back();
            }
        } leave{seesMutation};
        try {
            StoredCodeRights rights(s_, d.owner, false);
            // The body is checked and parsed at the first run only, under the owner's rights. If
            // the check throws, the tree stays empty.
            if (!body->tree) {
                checkBlock(body->text);
                body->tree = unitTree("BLOCK", body->text);
            }
            executeBlock(s_, body->tree, body->names, binds);
        } catch (const OraError& e) {
            std::string msg = e.message;
            const std::string anonymous = "ORA-06512: at line ";
            for (size_t at = msg.find(anonymous); at != std::string::npos; at = msg.find(anonymous, at))
                msg.replace(at, anonymous.size(), "ORA-06512: at \"" + who + "\", line ");
            throw OraError(e.code, msg + "\nORA-04088: error during execution of trigger '" + who + "'");
        }
        // a BEFORE row trigger's assignments to :NEW are what gets written
        if (d.before && d.row && newRow && event_ != DmlEvent::Delete)
            for (size_t k = 0; k < body->slots.size(); ++k)
                if (body->slots[k].first && body->slots[k].second < newRow->size())
                    (*newRow)[body->slots[k].second] = binds[k];
    }

    SessionCore& s_;
    DmlEvent event_;
    const TableTriggers& tt_;
    const ObjectRef& target_;
    std::string full_;
    // Keyed by the trigger's address, which holds because the trigger list does not change size
    // during the run.
    std::map<const TriggerDef*, std::unique_ptr<Rewritten>> bodies_;
    std::unique_ptr<Statement> reader_, inserter_, deleter_;
    std::map<std::string, std::unique_ptr<Statement>> updaters_;
};

} // namespace triggers

// Translates the WHEN condition as a query, without running it, to find what it may not contain.
// Only error 25007 reaches the caller; other errors are dropped here.
void checkWhenCondition(SessionCore& s, const std::string& owner, const std::string& tableOwner,
                        const std::string& table, const std::string& referencing, const std::string& when)
{
    using namespace triggers;
    TriggerDef d;
    // The owner and a name are filled in only because rewrite() uses them in its message for an
    // unknown column; that error, 4098, is dropped below.
    d.owner = owner;
    d.name = "WHEN";
    Toks rt = tokenize(referencing);
    for (size_t k = 0; k + 1 < endIndex(rt); ++k) {
        if (!rt[k].is("NEW") && !rt[k].is("OLD")) continue;
        size_t n = k + 1;
        if (rt[n].is("AS")) ++n;
        if (rt[n].isName()) (rt[k].is("NEW") ? d.newName : d.oldName) = rt[n].text;
    }
    TableTriggers tt;
    for (const Row& r : queryRows(s, "SELECT COLUMN_NAME FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
                                  {Value::text(tableOwner), Value::text(table)}))
        tt.columns.push_back(r.str(0));
    // The names in the condition are resolved as the trigger's owner, the same way fire() does it
    // when a row is written.
    StoredCodeRights rights(s, owner, false);
    try {
        const std::string text =
            "SELECT 1 FROM DUAL WHERE " + rewrite(when, d, tt, DmlEvent::Insert, {}, false).text;
        const Toks toks = tokenize(text);
        Translator tr(s, text, toks, {});
        // The translator is given this code to raise for a stored call, and the handler below lets
        // just this code through.
        tr.storedCallError = 25007;
        tr.query(0, endIndex(toks), false);
    } catch (const OraError& e) {
        if (e.code == 25007) throw;
    }
}

bool tableHasTriggers(SessionCore& s, const ObjectRef& table)
{
    if (table.type != "TABLE" && table.type != "VIEW") return false;
    // the answers hold until the next DDL of the database (CREATE, ALTER, DROP TRIGGER and
    // ALTER TABLE ... TRIGGERS are DDL): statements prepared again and again, as a PL/SQL loop
    // does, ask the catalog once
    struct Known {
        // One database's answers per thread. The file is compared as well as the pointer, since a
        // new object can get the address of one that was freed.
        const DatabaseImpl* database = nullptr;
        std::string file;
        uint64_t generation = 0;
        std::map<std::string, bool> tables;
    };
    thread_local Known known;
    // Read before the catalog is asked, so if a DDL statement comes in between, the answer is
    // filed under the older number and dropped at the next call.
    const uint64_t generation = s.database->ddlGeneration;
    if (known.database != s.database.get() || known.generation != generation ||
        known.file != s.database->file) {
        // Drops all the answers at once, as the generation does not tell which table the DDL
        // touched.
        known = Known{s.database.get(), s.database->file, generation, {}};
    }
    const std::string key = table.owner + "." + table.name;
    auto it = known.tables.find(key);
    if (it != known.tables.end()) return it->second;
    bool has = !queryRows(s,
                          "SELECT 1 FROM \"SYS.TRIGGER$\" WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2 AND "
                          "STATUS='ENABLED' LIMIT 1",
                          {Value::text(table.owner), Value::text(table.name)})
                    .empty();
    // A "no" is kept too; tables without triggers would otherwise query the catalog each time.
    known.tables[key] = has;
    return has;
}

bool triggersSuppressed()
{
    using namespace triggers;
    // Keeps the row writes of TriggeredDml from being taken as new triggered statements, which
    // would fire the same triggers again for each row.
    return internalWrites > 0;
}

void checkMutatingTable(const ObjectRef& table)
{
    using namespace triggers;
    // The list holds the tables of all row triggers running on this thread, so a nested trigger is
    // refused the outer trigger's table as well. The server's own reads, such as readRow(), are
    // exempt.
    if (mutatingTables.empty() || internalWrites > 0) return;
    const std::string key = table.owner + "." + table.name;
    if (std::find(mutatingTables.begin(), mutatingTables.end(), key) != mutatingTables.end())
        throw OraError(4091, "ORA-04091: table " + key + " is mutating, trigger/function may not see it");
}

void refuseTransactionControlInTrigger(const char* what)
{
    using namespace triggers;
    // With what as "COMMIT" the message reads "cannot COMMIT in a trigger". The savepoint commands
    // of runTriggeredDml() do not come through here.
    if (triggerDepth > 0 && internalWrites == 0)
        throw OraError(4092, std::string("ORA-04092: cannot ") + what + " in a trigger");
}

// Returns the number of rows, or nullopt if no trigger fires, and then the caller has to run the
// statement itself. It takes the statement apart by its tokens, builds a query that picks the rows
// and new values, and then fires and writes inside a savepoint. lastRowid and returned are filled
// as the rows are written.
std::optional<uint64_t> runTriggeredDml(SessionCore& s, DmlEvent event, const std::string& sql,
                                        const std::vector<Token>& t,
                                        const std::vector<std::string>& bindNames,
                                        const std::vector<Value>& values, const ObjectRef& target,
                                        std::shared_ptr<TableTriggers>& cache, std::string& lastRowid,
                                        std::vector<std::vector<Value>>& returned)
{
    using namespace triggers;
    // The caller keeps the cache between runs, so the dictionary is read once for it.
    if (!cache) cache = loadTriggers(s, target);
    const TableTriggers& tt = *cache;
    Translator tr(s, sql, t, bindNames);
    size_t e = endIndex(t);
    while (e > 0 && t[e - 1].is(";"))
        --e;
    // the table's name and alias
    size_t i = 1;
    // Token 0 is the verb. INSERT has INTO, DELETE may have FROM, and UPDATE has the table right
    // after it.
    if (t[i].is("INTO") || t[i].is("FROM")) ++i;
    const size_t nameAt = i;
    // OWNER.TABLE takes three tokens and a bare name one.
    i += t[i + 1].is(".") ? 3 : 1;
    const std::string tableText = slice(sql, t, nameAt, i);
    std::string alias;
    if (t[i].isName() && !t[i].is("SET") && !t[i].is("WHERE") && !t[i].is("VALUES") && !t[i].is("SELECT") &&
        !t[i].is("WITH") && !t[i].is("RETURNING") && !t[i].is("RETURN"))
        alias = slice(sql, t, i, i + 1), ++i;
    // Without an alias the columns are qualified by the last part of the name: UPDATE APP.EMP
    // gives EMP.ROWID.
    const std::string qualifier = alias.empty() ? slice(sql, t, i - 1, i) : alias;
    const size_t statementEnd = e;
    const bool returning = std::min(tr.findTop(i, e, "RETURNING"), tr.findTop(i, e, "RETURN")) < e;
    // From here e ends the statement before RETURNING, and if there is one, t[e] is that keyword.
    // statementEnd still includes the clause.
    e = std::min(tr.findTop(i, e, "RETURNING"), tr.findTop(i, e, "RETURN"));

    TriggeredDml run(s, event, tt, target);
    // a table's rows are chosen by ROWID, a view's by their values
    const bool view = target.type == "VIEW";
    if (view) run.mutating = false; // a view's INSTEAD OF triggers may read it
    std::string picked = qualifier + ".ROWID";
    if (view) {
        // A view's query starts with all its n columns, a table's with the ROWID alone. The new
        // values of an UPDATE therefore start at r[n] for a view and at r[1] for a table.
        picked.clear();
        for (const std::string& c : tt.columns)
            picked += (picked.empty() ? "" : ", ") + qualifier + "." + quoteIdent(c);
    }
    std::string chooser;         // the query that picks the rows (and new values)
    std::vector<size_t> listed;  // INSERT: the columns the source gives, then defaulted ones
    std::vector<size_t> updated; // UPDATE: the columns set, in the order of the query's values
    if (event == DmlEvent::Insert) {
        std::vector<std::string> items;
        // A parenthesis followed by SELECT or WITH is the source query and not a column list.
        bool hasList = t[i].is("(") && !t[i + 1].is("SELECT") && !t[i + 1].is("WITH");
        if (hasList) {
            for (auto [cb, ce] : tr.splitTop(i + 1, tr.matching(i), ",")) {
                size_t col = tt.column(tr.nameOf(ce - 1));
                if (col >= tt.columns.size()) throw OraError(904, "ORA-00904: invalid identifier");
                listed.push_back(col);
            }
            i = tr.matching(i) + 1;
        } else
            for (size_t k = 0; k < tt.columns.size(); ++k)
                listed.push_back(k);
        // The first given entries of listed come from the statement; the defaulted columns are
        // added behind them. Only the given ones are counted against VALUES.
        const size_t given = listed.size();
        std::string defaults;
        for (size_t k = 0; k < tt.columns.size(); ++k)
            if (std::find(listed.begin(), listed.begin() + long(given), k) == listed.begin() + long(given) &&
                !tt.defaults[k].empty()) {
                // With columns A, B, C, a default of 0 for C and INSERT (B), listed becomes 1, 2
                // and the query gives B's value and 0. A appears in neither and stays null.
                listed.push_back(k);
                defaults += ", " + tt.defaults[k];
            }
        if (t[i].is("VALUES")) {
            auto parts = tr.splitTop(i + 2, tr.matching(i + 1), ",");
            if (parts.size() < given) throw OraError(947, "ORA-00947: not enough values");
            if (parts.size() > given) throw OraError(913, "ORA-00913: too many values");
            std::string select;
            for (size_t k = 0; k < parts.size(); ++k) {
                auto [vb, ve] = parts[k];
                // DEFAULT counts only when it is the whole item; it becomes the column's default
                // expression, or NULL if it has none.
                std::string v = ve == vb + 1 && t[vb].is("DEFAULT")
                                    ? (tt.defaults[listed[k]].empty() ? "NULL" : tt.defaults[listed[k]])
                                    : slice(sql, t, vb, ve);
                select += (k ? ", " : "") + v;
            }
            chooser = "SELECT " + select + defaults + " FROM DUAL";
            run.mutating = false; // a single-row INSERT sees its table as it is
        } else
            chooser = "SELECT ZV_SRC.*" + defaults + " FROM (" + slice(sql, t, i, e) + ") ZV_SRC";
    } else if (event == DmlEvent::Update) {
        ++i; // SET
        const size_t whereAt = tr.findTop(i, e, "WHERE");
        std::string exprs;
        for (auto [sb, se] : tr.splitTop(i, whereAt, ",")) {
            if (sb >= se) continue;
            // SET (A, B) = (SELECT X, Y FROM U) gives (SELECT X FROM U) and (SELECT Y FROM U). The
            // items must match the columns in number, as each is paired with its column by
            // position.
            if (t[sb].is("(")) {
                // (a, b) = (SELECT x, y FROM ...): one scalar subquery per column
                size_t close = tr.matching(sb), open = close + 2;
                if (!t[close + 1].is("=") || !t[open].is("(") || !t[open + 1].is("SELECT"))
                    throw OraError(3001,
                                   "ORA-03001: unimplemented feature: this SET on a table with triggers");
                size_t end = tr.matching(open), fromAt = tr.findTop(open + 2, end, "FROM");
                auto cols = tr.splitTop(sb + 1, close, ",");
                auto items = tr.splitTop(open + 2, fromAt, ",");
                if (cols.size() != items.size()) throw OraError(913, "ORA-00913: too many values");
                for (size_t k = 0; k < cols.size(); ++k) {
                    size_t col = tt.column(tr.nameOf(cols[k].second - 1));
                    if (col >= tt.columns.size()) throw OraError(904, "ORA-00904: invalid identifier");
                    updated.push_back(col);
                    exprs += ", (SELECT " + slice(sql, t, items[k].first, items[k].second) + " " +
                             slice(sql, t, fromAt, end) + ")";
                }
                continue;
            }
            size_t eq = sb;
            // The first = ends the target, so any further = belongs to the value. Without one eq
            // reaches se, which is refused below.
            while (eq < se && !t[eq].is("="))
                ++eq;
            size_t col = tt.column(tr.nameOf(eq - 1));
            if (eq >= se || col >= tt.columns.size()) throw OraError(904, "ORA-00904: invalid identifier");
            // updated[k] and the k-th added expression belong together; the row loops rely on this
            // order.
            updated.push_back(col);
            std::string v = se == eq + 2 && t[eq + 1].is("DEFAULT")
                                ? (tt.defaults[col].empty() ? "NULL" : tt.defaults[col])
                                : slice(sql, t, eq + 1, se);
            exprs += ", " + v;
        }
        for (size_t c : updated)
            run.setColumns.insert(tt.columns[c]);
        // The new values are computed by the same query that picks the rows, so all of them come
        // from the table before the first row is written.
        chooser = "SELECT " + picked + exprs + " FROM " + tableText + " " + alias +
                  (whereAt < e ? " " + slice(sql, t, whereAt, e) : "");
    } else {
        chooser = "SELECT " + picked + " FROM " + tableText + " " + alias +
                  (i < e ? " " + slice(sql, t, i, e) : "");
    }

    // nothing fires: the statement runs as usual
    bool any = false;
    // Goes through cache and not the const tt because valid is updated, and the result then holds
    // for later runs with this cache. An invalid trigger that this statement does not fire is left
    // alone.
    for (TriggerDef& d : cache->triggers)
        if (d.firesOn(event, run.setColumns)) {
            // an invalid trigger is compiled again first (a table it uses may exist by now)
            if (!d.valid) d.valid = recompileTrigger(s, d.owner, d.name);
            if (!d.valid)
                throw OraError(4098, "ORA-04098: trigger '" + d.owner + "." + d.name +
                                         "' is invalid and failed re-validation");
            any = true;
        }
    // Nothing has been written and no savepoint is open yet, so the caller can run the statement
    // from the start.
    if (!any) return std::nullopt;
    if (view && returning)
        throw OraError(3001,
                       "ORA-03001: unimplemented feature: RETURNING INTO on a view with INSTEAD OF triggers");
    const bool rowTriggers = !run.firing(true, true).empty() || !run.firing(false, true).empty();
    // RETURNING ... INTO: the values of each row written, read by its ROWID (a deleted row before it goes)
    std::unique_ptr<Statement> returner;
    // Called after the write for INSERT and UPDATE, so it gives the values as stored, and before
    // the delete for DELETE. A row that is no longer there adds nothing.
    auto giveBack = [&](const std::string& rowid) {
        if (!returning) return;
        Internal internal;
        if (!returner)
            returner = prepareWith(s,
                                   "SELECT " + slice(sql, t, e + 1, tr.findTop(e + 1, statementEnd, "INTO")) +
                                       " FROM " + tableText + " " + alias + " WHERE " + qualifier +
                                       ".ROWID = :ZVR_ROWID",
                                   bindNames, values);
        returner->bind("ZVR_ROWID", Value::text(rowid));
        auto found = allRows(*returner);
        if (!found.empty()) returned.push_back(found[0]);
    };

    // Comes before the savepoint: in SQLite a savepoint taken outside a transaction opens one, and
    // releasing it would commit.
    s.beginWrite();
    // A trigger's own DML takes a savepoint of the same name. SQLite uses the latest one of a
    // name, so each level releases or undoes its own.
    s.exec("SAVEPOINT zv_triggered");
    uint64_t rows = 0;
    try {
        if (view) {
            std::vector<std::vector<Value>> chosen;
            {
                // The guard must end with this block, before the triggers fire; otherwise they
                // would run as the server's own work.
                Internal internal;
                auto st = prepareWith(s, chooser, bindNames, values);
                chosen = allRows(*st);
            }
            const size_t n = tt.columns.size();
            for (auto& r : chosen) {
                s.checkInterrupt();
                std::vector<Value> old(n), row(n);
                if (event == DmlEvent::Insert) {
                    for (size_t k = 0; k < listed.size() && k < r.size(); ++k)
                        row[listed[k]] = r[k];
                } else {
                    // The first n values are the view's row and the rest the new ones. In a view
                    // of 3 columns with updated holding 2, r[3] goes to row[2].
                    for (size_t k = 0; k < n && k < r.size(); ++k)
                        old[k] = r[k];
                    row = old;
                    for (size_t k = 0; k < updated.size() && n + k < r.size(); ++k)
                        row[updated[k]] = r[n + k];
                }
                run.fireInstead(event == DmlEvent::Insert ? nullptr : &old,
                                event == DmlEvent::Delete ? nullptr : &row);
                // Counts the rows chosen, whatever the INSTEAD OF trigger does with them.
                ++rows;
            }
            s.exec("RELEASE zv_triggered");
            return rows;
        }
        // Runs before the rows are chosen, so the query below sees what these triggers have
        // written.
        run.fireStatement(true);
        if (!rowTriggers) {
            // statement triggers only: the statement itself runs between them
            {
                Internal internal;
                // Takes the whole statement including RETURNING, so the returned rows come from
                // the statement itself and giveBack() is not used.
                auto st = prepareWith(s, slice(sql, t, 0, statementEnd), bindNames, values);
                st->execute();
                rows = st->rowCount();
                lastRowid = st->lastRowid();
                returned = st->returnedRows();
            }
            run.fireStatement(false);
            s.exec("RELEASE zv_triggered");
            return rows;
        }
        std::vector<std::vector<Value>> chosen;
        {
            // All rows are read before the first is written, so rows that the statement or its
            // triggers add are not picked up.
            Internal internal;
            auto st = prepareWith(s, chooser, bindNames, values);
            chosen = allRows(*st);
        }
        const bool afterRow = !run.firing(false, true).empty();
        for (auto& r : chosen) {
            s.checkInterrupt();
            if (event == DmlEvent::Insert) {
                std::vector<Value> row(tt.columns.size());
                for (size_t k = 0; k < listed.size() && k < r.size(); ++k)
                    row[listed[k]] = r[k];
                run.fireRow(true, nullptr, &row);
                lastRowid = run.insertRow(row);
                giveBack(lastRowid);
                if (afterRow) {
                    // AFTER triggers get the row read back from the table, since what is stored
                    // can differ from the values bound.
                    std::vector<Value> stored = run.readRow(lastRowid);
                    run.fireRow(false, nullptr, &stored);
                }
            } else {
                const std::string rowid = r.empty() ? std::string() : valueText(r[0]);
                // Read when the row's turn comes and not taken from the query, so :OLD has what
                // triggers of earlier rows changed in it.
                std::vector<Value> old = run.readRow(rowid);
                if (event == DmlEvent::Update) {
                    std::vector<Value> row = old;
                    for (size_t k = 0; k < updated.size() && k + 1 < r.size(); ++k)
                        row[updated[k]] = r[k + 1];
                    // The row as the statement alone would write it, kept to find out which
                    // columns the BEFORE triggers changed.
                    std::vector<Value> planned = row;
                    run.fireRow(true, &old, &row);
                    // the columns the statement sets and those a trigger changed
                    std::vector<size_t> write = updated;
                    // If the statement sets SAL and a trigger assigns :NEW.CHANGED, both are
                    // written; untouched columns stay out of the UPDATE. Kind and text are both
                    // compared, so a number turned into the same text counts as a change.
                    for (size_t c = 0; c < row.size(); ++c)
                        if (std::find(write.begin(), write.end(), c) == write.end() &&
                            (row[c].kind != planned[c].kind || valueText(row[c]) != valueText(planned[c])))
                            write.push_back(c);
                    // The fixed order gives equal column sets the same text, and so the same
                    // prepared statement in updateRow(). Duplicates go, so no column is set twice.
                    std::sort(write.begin(), write.end());
                    write.erase(std::unique(write.begin(), write.end()), write.end());
                    run.updateRow(rowid, write, row);
                    giveBack(rowid);
                    if (afterRow) {
                        std::vector<Value> stored = run.readRow(rowid);
                        run.fireRow(false, &old, &stored);
                    }
                } else {
                    // The returned values are read between the BEFORE triggers and the delete,
                    // while the row still exists. The AFTER triggers work from the copy in old.
                    run.fireRow(true, &old, nullptr);
                    giveBack(rowid);
                    run.deleteRow(rowid);
                    run.fireRow(false, &old, nullptr);
                }
                lastRowid = rowid;
            }
            ++rows;
        }
        run.fireStatement(false);
        s.exec("RELEASE zv_triggered");
    } catch (...) {
        // Some errors make SQLite roll back the whole transaction, and the savepoint is then gone.
        // ROLLBACK TO leaves the savepoint in place, so RELEASE has to follow. The result is
        // ignored so that the first error is the one reported.
        if (s.inTransaction())
            sqlite3_exec(s.db, "ROLLBACK TO zv_triggered; RELEASE zv_triggered", nullptr, nullptr, nullptr);
        throw;
    }
    return rows;
}

// Checks the :NEW and :OLD references in the source of a trigger against its table. Unknown
// columns are collected with line and column, while a wrong kind of target or a missing table
// throws at once.
std::vector<std::tuple<int, int, std::string>>
triggerReferenceErrors(SessionCore& s, const std::string& owner, const std::string& text)
{
    std::vector<std::tuple<int, int, std::string>> errors;
    std::vector<Token> t;
    try {
        t = tokenize(text);
    } catch (const OraError&) {
        return errors;
    }
    const size_t n = endIndex(t);
    size_t k = 0;
    bool insteadOf = false;
    // Looks for the ON before the table's name and notes INSTEAD OF on the way, which is needed to
    // check the target's type.
    while (k < n && !t[k].is("ON")) {
        if (t[k].is("INSTEAD") && t[k + 1].is("OF")) insteadOf = true;
        ++k;
    }
    if (k + 1 >= n || !t[k + 1].isName()) return errors;
    // A bare name means a table of the trigger's owner; in A.B the first part replaces that owner.
    std::string towner = owner, tname = t[k + 1].text;
    k += 2;
    if (t[k].is(".") && t[k + 1].isName()) {
        towner = tname;
        tname = t[k + 1].text;
        k += 2;
    }
    std::vector<std::string> columns;
    for (const Row& r : queryRows(s, "SELECT COLUMN_NAME FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
                                  {Value::text(towner), Value::text(tname)}))
        columns.push_back(r.str(0));
    auto kind = queryRows(s,
                          "SELECT TYPE FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE IN ('TABLE', "
                          "'VIEW')",
                          {Value::text(towner), Value::text(tname)});
    if (!kind.empty() && insteadOf && kind[0].str(0) == "TABLE")
        throw OraError(25002, "ORA-25002: cannot create INSTEAD OF triggers on tables");
    if (!kind.empty() && !insteadOf && kind[0].str(0) == "VIEW")
        throw OraError(25001, "ORA-25001: cannot create this trigger type on views");
    if (columns.empty()) throw OraError(942, "ORA-00942: table or view does not exist");
    std::string newName = "NEW", oldName = "OLD";
    bool row = insteadOf; // INSTEAD OF triggers are row triggers
    for (; k < n && !t[k].is("BEGIN") && !t[k].is("DECLARE"); ++k) {
        // Reads the REFERENCING names. FOR and WHEN are not taken as an alias, since they start
        // the next clause of the header.
        if ((t[k].is("NEW") || t[k].is("OLD")) && t[k - 1].kind == Token::Ident) {
            size_t m = k + 1;
            if (t[m].is("AS")) ++m;
            if (t[m].isName() && !t[m].is("FOR") && !t[m].is("WHEN")) {
                (t[k].is("NEW") ? newName : oldName) = t[m].text;
                k = m;
            }
        }
        if (t[k].is("FOR") && t[k + 1].is("EACH") && t[k + 2].is("ROW")) row = true;
        // Skips the condition up to its matching parenthesis, so that words in it are not read as
        // parts of the header. The depth is 1 at the opening one and back to 0 at its partner.
        if (t[k].is("WHEN") && t[k + 1].is("(")) {
            int depth = 0;
            for (++k; k < n; ++k) {
                depth += t[k].is("(") ? 1 : t[k].is(")") ? -1 : 0;
                if (depth == 0) break;
            }
        }
    }
    // Error lines count from here, the DECLARE or BEGIN, and not from the top of the source.
    // Without a body this is the end of the text and the loop below finds nothing.
    const size_t bodyPos = k < n ? t[k].pos : text.size();
    for (; k + 2 < n; ++k) {
        if (t[k].kind != Token::Bind || (t[k].text != newName && t[k].text != oldName) || !t[k + 1].is("."))
            continue;
        // Raised at the first reference, whether or not its column exists.
        if (!row)
            throw OraError(4082, "ORA-04082: NEW or OLD references not allowed in table level triggers");
        if (!t[k + 2].isName() || std::find(columns.begin(), columns.end(), t[k + 2].text) != columns.end())
            continue;
        int line = 1;
        size_t lineStart = bodyPos;
        for (size_t p = bodyPos; p < t[k].pos; ++p)
            if (text[p] == '\n') {
                ++line;
                lineStart = p + 1;
            }
        errors.emplace_back(line, charOffset(text, t[k].pos) - charOffset(text, lineStart) + 1,
                            "PLS-00049: bad bind variable '" + t[k].text + "." + t[k + 2].text + "'");
    }
    return errors;
}

// Builds the source again from the dictionary, compiles it and stores the errors and the new
// status. The result tells runTriggeredDml() whether the trigger may fire; a trigger that is not
// in the dictionary gives false.
bool recompileTrigger(SessionCore& s, const std::string& owner, const std::string& name)
{
    auto r =
        queryRows(s,
                  "SELECT DESCRIPTION, REFERENCING_NAMES, WHEN_CLAUSE, TRIGGER_BODY FROM \"SYS.TRIGGER$\" "
                  "WHERE OWNER=?1 AND TRIGGER_NAME=?2",
                  {Value::text(owner), Value::text(name)});
    if (r.empty()) return false;
    // the source again from its parts: TRIGGER name timing events ON table, REFERENCING, WHEN, body
    const std::string description = r[0].str(0);
    // The first line of the description is replaced by the quoted name, and the timing, events and
    // table follow from the second line on.
    const size_t nl = description.find('\n');
    std::string text = "TRIGGER " + quoteIdent(name) + "\n" +
                       (nl == std::string::npos ? std::string() : description.substr(nl + 1)) + "\n" +
                       r[0].str(1) + (r[0].str(2).empty() ? "" : "\nWHEN (" + r[0].str(2) + ")") + "\n" +
                       r[0].str(3);
    std::vector<std::tuple<int, int, std::string>> errors;
    try {
        errors = compileUnit(s, owner, "TRIGGER", text);
    } catch (const OraError& e) {
        errors.emplace_back(1, 1, e.message);
    }
    ddl::storeSourceErrors(s, owner, name, "TRIGGER", errors);
    // Written after a success as well, so that a trigger that compiles again is loaded as valid
    // from then on.
    execArgs(s, "UPDATE \"SYS.OBJ$\" SET STATUS=?3 WHERE OWNER=?1 AND NAME=?2 AND TYPE='TRIGGER'",
             {Value::text(owner), Value::text(name), Value::text(errors.empty() ? "VALID" : "INVALID")});
    return errors.empty();
}

} // namespace zelvar::embedded
