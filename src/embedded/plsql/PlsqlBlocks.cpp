// The runner's blocks: running a block or a stored unit, its declarations and scopes, errors
// and their handlers, collections, and the variables expressions read.

#include "embedded/plsql/PlsqlRunner.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

namespace zelvar::embedded {

// The initialisers of sql_ and t_ read through unit_, because the parameter unit has been moved
// from by then. The class must therefore declare unit_ before both of them.
Block::Block(SessionCore& s, std::shared_ptr<const plsql::Unit> unit, const std::vector<std::string>& bindNames,
             std::vector<Value>& binds)
    : s_(s), unit_(std::move(unit)), sql_(unit_->text), t_(unit_->tokens), bindNames_(bindNames), binds_(binds),
      tr_(s, sql_, t_, bindNames)
{
    // Nested runs count too, such as a stored callee or a package loader. A block that calls a
    // stored procedure takes the count from 1 to 2 and back to 1, so the cursor variables survive
    // the call and are cleared when the outer block goes.
    ++blocksRunning();
}

Block::~Block()
{
    // Needed here for runs that end by an exception: the package's variables must go back to the
    // session or to the call further out. When the package has been left already, package_ is null
    // and this does nothing.
    leavePackage();
    // the cursor variables live as long as the outermost run that may hold them
    if (--blocksRunning() == 0) refCursors().clear();
}

void Block::run()
{
    if (!unit_->block) syntax(0);
    try {
        block(*unit_->block);
    } catch (const ReturnFromBlock&) {
        // RETURN ends the block
    }
    // Reached after a normal end and after RETURN. An error passes it by and leaves autonomous_ to
    // be destroyed with the block.
    endAutonomous();
}

// Finds the body by the token index at which it starts and runs it with the parameters as its
// first variables. The map given back holds every parameter, IN ones included; callers pick out
// the OUT ones themselves.
std::map<std::string, Var> Block::runProcedure(size_t bodyAt, std::map<std::string, Var> parameters)
{
    auto body = unit_->bodies.find(bodyAt);
    if (body == unit_->bodies.end()) syntax(bodyAt);
    outParameters_ = &parameters;
    try {
        // The parameters go in as a copy. The local map has to keep its names, because block()
        // walks them through outParameters_ to fetch the final values when the outermost scope
        // reaches its end.
        block(*body->second, parameters);
    } catch (const ReturnFromBlock&) {
    }
    endAutonomous();
    return parameters;
}

// Runs the body just as a procedure and then looks at returned_. The parameter map is dropped, so
// a function gives back nothing but returnValue_; a body that ends without setting returned_
// raises ORA-06503.
Value Block::runFunction(size_t bodyAt, std::map<std::string, Var> parameters, const std::string& name)
{
    runProcedure(bodyAt, std::move(parameters));
    if (!returned_)
        throw OraError(6503, "ORA-06503: PL/SQL: Function returned without value\nORA-06512: at \"" +
                                 name + "\"");
    return returnValue_;
}

namespace {

// Joins the stored lines in LINE order with nothing between them. A unit that has no rows gives an
// empty text, which headingState() takes as nothing to declare.
std::string sourceText(SessionCore& s, const std::string& owner, const std::string& name, const char* type)
{
    std::string text;
    for (const Row& r : queryRows(s,
                                  "SELECT TEXT FROM \"SYS.SOURCE$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3 "
                                  "ORDER BY LINE",
                                  {Value::text(owner), Value::text(name), Value::text(type)}))
        text += r.str(0);
    return text;
}

// Gives an empty string when there is no such object. Callers lean on this: a comparison with
// VALID fails for a missing object as well as for an invalid one, and an empty status of the body
// means a package of declarations alone.
std::string objectStatus(SessionCore& s, const std::string& owner, const std::string& name, const char* type)
{
    auto r = queryRows(s, "SELECT STATUS FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
                       {Value::text(owner), Value::text(name), Value::text(type)});
    return r.empty() ? std::string() : r[0].str(0);
}

} // namespace

// The packages whose state this thread is making before it is there: a name of one of them
// in its own declarations is none yet (rather than a state made again and again).
thread_local std::set<std::string> packagesBeingMade;

// Makes a new state from the package's declaration part, without putting it into the session's
// map; packageState() and enterPackage() do that. It evaluates initial values, so it can throw
// whatever their expressions throw.
std::shared_ptr<PlsqlPackageState> Block::headingState(const std::string& owner, const std::string& package)
{
    auto state = std::make_shared<PlsqlPackageState>();
    // Taken before the texts are read. If a DDL comes in between, the state looks out of date at
    // its next use and is compared again, instead of passing as current with an old text.
    state->generation = s_.database->ddlGeneration;
    const std::string key = owner + "." + package;
    const bool making = packagesBeingMade.insert(key).second;
    // Takes the mark off on an exception as well; otherwise the thread would treat the package as
    // being made for good. A nested call for the same key finds the mark set, gets making as false
    // and leaves it to the outer one.
    struct Made {
        const std::string& key;
        bool making;
        ~Made()
        {
            if (making) packagesBeingMade.erase(key);
        }
    } made{key, making};
    // the declaration part's variables, exceptions and types, read by a runner of its own text
    state->headingText = sourceText(s_, owner, package, "PACKAGE");
    if (!state->headingText.empty()) {
        // A block of its own is needed because declarations are token positions, and these belong
        // to the package's text and not to the text of the unit that is running.
        Block declared(s_, unitTree("PACKAGE", state->headingText), {}, noBinds_);
        // The declarations write into scopes_.back(), so one scope has to exist before the first
        // of them.
        declared.scopes_.emplace_back();
        for (const plsql::Declaration& d : declared.unit_->declarations)
            if (d.kind != plsql::DeclarationKind::Subprogram && d.kind != plsql::DeclarationKind::Cursor)
                declared.declaration(d);
        state->vars = std::move(declared.scopes_.back());
        state->types = declared.collectionTypes_;
        // The names are noted now, before the body adds its own variables to the same scope.
        // packageVariable() uses this set to keep the body's private variables from code outside
        // the package.
        for (const auto& [name, var] : state->vars)
            state->headingNames.insert(name);
    }
    return state;
}

// An equal generation number answers without a query. After any DDL the status and both texts are
// compared, so that the session's variables outlive a DDL that did not touch this package.
bool Block::packageCurrent(const std::string& owner, const std::string& package, PlsqlPackageState& state)
{
    const uint64_t generation = s_.database->ddlGeneration;
    if (state.generation == generation) return true;
    // a DDL ran since: the package's texts decide, and whether it still stands, valid
    if (objectStatus(s_, owner, package, "PACKAGE") != "VALID") return false;
    // No body is fine: bodyText is then empty too, and the comparison below matches. If a body has
    // been added since, its text differs from the empty one and the state counts as replaced.
    const std::string body = objectStatus(s_, owner, package, "PACKAGE BODY");
    if (!body.empty() && body != "VALID") return false;
    if (sourceText(s_, owner, package, "PACKAGE") != state.headingText ||
        (body.empty() ? std::string() : sourceText(s_, owner, package, "PACKAGE BODY")) != state.bodyText)
        return false;
    // The texts are the same, so the new number is remembered and the next use takes the quick way
    // again.
    state.generation = generation;
    return true;
}

// Gives the session's state of the package and makes it at the first use. The result is null when
// the package is missing or invalid, or when this thread is just making it. The session's map owns
// the state; the pointer is a borrowed one.
PlsqlPackageState* Block::packageState(const std::string& owner, const std::string& package)
{
    const std::string key = owner + "." + package;
    if (auto f = s_.plsqlPackages.find(key); f != s_.plsqlPackages.end() && f->second) {
        auto* state = static_cast<PlsqlPackageState*>(f->second.get());
        // A state with a holder belongs to a call that is still running, with the variables in
        // that block's first scope. It is kept even if a DDL has run since, because replacing it
        // would pull the variables from under the call.
        if (state->holder || packageCurrent(owner, package, *state)) return state;
        s_.plsqlPackages.erase(f); // replaced or dropped: made afresh below
    }
    if (packagesBeingMade.count(key)) return nullptr;
    // the session's first use of the package: as a call would, its body declares and initialises it
    if (objectStatus(s_, owner, package, "PACKAGE") != "VALID") return nullptr;
    const std::string body = objectStatus(s_, owner, package, "PACKAGE BODY");
    if (body.empty()) {
        // a package of declarations alone
        std::shared_ptr<PlsqlPackageState> state;
        {
            // The rights last for these inner braces, that is, while the heading's initial values
            // are evaluated, and end before the state is published.
            StoredCodeRights rights(s_, owner, false);
            state = headingState(owner, package);
        }
        s_.plsqlPackages[key] = state;
        return state.get();
    }
    if (body != "VALID") return nullptr;
    {
        // This block exists to run enterPackage() once. When it goes, its destructor calls
        // leavePackage(), which moves the variables from its scope into the state, so that the
        // state is left with no holder.
        Block loader(s_, unitTree("PACKAGE BODY", sourceText(s_, owner, package, "PACKAGE BODY")), {}, noBinds_);
        StoredCodeRights rights(s_, owner, invokerRights(s_, owner, package, "PACKAGE BODY", loader.t_));
        loader.enterPackage(owner, package);
    }
    // Looked up afresh, because enterPackage() put the state into the map itself and the iterator
    // from above may have been erased.
    auto f = s_.plsqlPackages.find(key);
    return f != s_.plsqlPackages.end() && f->second ? static_cast<PlsqlPackageState*>(f->second.get()) : nullptr;
}

// Finds a package's variable by its dotted name, or gives null. With load the package is made if
// need be; without it, only a state that is there already is looked at.
Var* Block::packageVariable(const std::string& name, bool load)
{
    // [owner.]package.name
    const size_t last = name.rfind('.'), first = name.find('.');
    if (last == std::string::npos) return nullptr;
    if (notPackageVariables_.count(name)) return nullptr;
    // For HR.PKG.RATE the dots are at 2 and 6, so the owner is HR and the package is the 3
    // characters from position 3, PKG. For PKG.RATE both searches find the same dot, and the owner
    // is the session's current schema.
    const std::string owner = first == last ? s_.schema : name.substr(0, first);
    const std::string package = first == last ? name.substr(0, last) : name.substr(first + 1, last - first - 1);
    const std::string key = owner + "." + package;
    auto none = [&]() -> Var* {
        // A miss is remembered only for a loading lookup. Without load the package may merely not
        // be initialised yet, and a remembered miss would hide its variables later on.
        if (load) notPackageVariables_.insert(name);
        return nullptr;
    };
    // another package's variables take the EXECUTE right on it
    if (!package_ || key != packageKey_) {
        // The answer is kept for the life of this block, so the privilege is queried once for a
        // package and not at each reference to its variables.
        auto right = packageRights_.find(key);
        if (right == packageRights_.end())
            right = packageRights_
                        .emplace(key, hasObjectPrivilege(s_, owner, package, "EXECUTE", "EXECUTE ANY PROCEDURE"))
                        .first;
        if (!right->second) return none();
    }
    PlsqlPackageState* state = nullptr;
    if (load) {
        state = packageState(owner, package);
    } else if (auto f = s_.plsqlPackages.find(key); f != s_.plsqlPackages.end() && f->second) {
        state = static_cast<PlsqlPackageState*>(f->second.get());
        if (!state->holder && !packageCurrent(owner, package, *state)) state = nullptr;
    }
    if (!state) return none();
    // outside the package only what its declaration part declares
    const std::string variable = name.substr(last + 1);
    if ((!package_ || key != packageKey_) && !state->headingNames.count(variable)) return none();
    // While a call holds the package, state->vars has been moved from and the live values are in
    // the holder's first scope. Reading state->vars then would find nothing or something stale.
    auto& vars = state->holder ? state->holder->scopes_.front() : state->vars;
    auto v = vars.find(variable);
    if (v == vars.end()) return none();
    return &v->second;
}

// Makes this block the holder of the package: the package's variables become scope 0, and the
// body's subprograms, cursors and types become known. leavePackage() undoes it, at the latest from
// the destructor.
void Block::enterPackage(const std::string& owner, const std::string& package)
{
    const std::string key = owner + "." + package;
    std::shared_ptr<PlsqlPackageState> state;
    if (auto f = s_.plsqlPackages.find(key); f != s_.plsqlPackages.end())
        state = std::static_pointer_cast<PlsqlPackageState>(f->second);
    // While another call holds the package, the body's text alone decides; the check against the
    // dictionary is left out, because that call goes on using the state.
    const bool fresh = !state || state->bodyText != unit_->text ||
                       (!state->holder && !packageCurrent(owner, package, *state));
    if (fresh) {
        state = headingState(owner, package);
        state->bodyText = unit_->text;
        // published now: the package's own declarations and initialisation may name it
        s_.plsqlPackages[key] = state;
    }
    // the variables: those of a call of the package further out, else the session's (moved: the
    // variables stay where they are)
    package_ = state;
    packageKey_ = key;
    // Remembers whom to give the variables back to. If block A of a package calls out and block B
    // enters the same package, the holder goes from A to B and back to A, and both work on the one
    // set of variables.
    packageHolder_ = state->holder;
    scopes_.push_back(packageHolder_ ? std::move(packageHolder_->scopes_.front()) : std::move(state->vars));
    state->holder = this;
    // With the package's variables at index 0, the parameters of the subprogram go to index 1.
    // block() compares the number of scopes with base_ to recognise that outermost scope.
    base_ = 1;
    scopesChanged();
    // Comparing the tree itself, and not its text, is essential: the saved subprograms point at
    // bodies inside the tree. A new tree of equal text has to declare them again, though the
    // variables keep their values.
    if (!fresh && state->body == unit_) {
        // the body's subprograms, cursors and types as the last call of this tree declared them
        locals_ = state->locals;
        cursorDefs_ = state->cursors;
        collectionTypes_ = state->types;
        return;
    }
    // The heading's types come first, so that the body's declarations can name them.
    collectionTypes_.insert(state->types.begin(), state->types.end());
    try {
        // the body's subprograms, cursors and types; its variables and its initialisation when the
        // state is made
        for (const plsql::Declaration& d : unit_->declarations)
            if (fresh || d.kind == plsql::DeclarationKind::Subprogram || d.kind == plsql::DeclarationKind::Cursor ||
                d.kind == plsql::DeclarationKind::Type || d.kind == plsql::DeclarationKind::Subtype)
                declaration(d);
        if (fresh && unit_->block) {
            try {
                block(*unit_->block);
            } catch (const ReturnFromBlock&) {
            }
        }
    } catch (...) {
        // not made: the next use starts again
        if (fresh) {
            // The entry is erased only if it is still this very state; something that ran
            // meanwhile may have put another one there.
            auto f = s_.plsqlPackages.find(key);
            if (f != s_.plsqlPackages.end() && f->second == state) s_.plsqlPackages.erase(f);
        }
        throw;
    }
    // Saved after everything has succeeded. An exception on the way leaves the lists of the last
    // complete run, together with the tree they belong to.
    state->body = unit_;
    state->locals = locals_;
    state->cursors = cursorDefs_;
    state->types = collectionTypes_;
}

// May be called twice: callStored() calls it early and the destructor calls it again, when
// package_ is already null.
void Block::leavePackage()
{
    if (!package_) return;
    if (package_->holder == this && !scopes_.empty()) {
        // moved back: the variables stay where they are (a caller may have found one of them)
        if (packageHolder_) {
            packageHolder_->scopes_.front() = std::move(scopes_.front());
            packageHolder_->scopesChanged();
        } else {
            package_->vars = std::move(scopes_.front());
        }
        package_->holder = packageHolder_;
    }
    package_.reset();
    packageHolder_ = nullptr;
    // The scopes go altogether, the subprogram's own ones included, so values that are still
    // wanted must have been copied out before.
    scopes_.clear();
    base_ = 0;
    scopesChanged();
}

void Block::endAutonomous()
{
    // the kept statements belong to the unit's own connection, which ends here
    if (autonomous_) keptStatements_.clear();
    // Moved into a local first, so that autonomous_ is already null if finish() throws and the
    // same transaction cannot be finished a second time.
    if (auto unit = std::move(autonomous_)) unit->finish();
}

int Block::lineOf(size_t i) const
{
    int line = 1;
    size_t pos = i < t_.size() ? t_[i].pos : sql_.size();
    for (size_t k = 0; k < pos && k < sql_.size(); ++k)
        if (sql_[k] == '\n') ++line;
    return line;
}

// Counts in characters and not in bytes, from 1. In a text of BEGIN, a line end, two blanks and X,
// the X is at position 8 and its line starts at 6, which gives column 3.
int Block::columnOf(size_t i) const
{
    size_t pos = i < t_.size() ? t_[i].pos : sql_.size();
    size_t start = sql_.rfind('\n', pos == 0 ? 0 : pos - 1);
    start = start == std::string::npos || pos == 0 ? 0 : start + 1;
    return charOffset(sql_, pos) - charOffset(sql_, start) + 1;
}

// Takes an index past the last token as well and then names the symbol end-of-file. The symbol is
// shown as it was written, from raw.
[[noreturn]] void Block::syntax(size_t i) const
{
    std::string sym = i < endIndex(t_) ? t_[i].raw : "end-of-file";
    throw OraError(6550,
                   "ORA-06550: line " + std::to_string(lineOf(i)) + ", column " +
                       std::to_string(columnOf(i)) + ":\nPLS-00103: Encountered the symbol \"" + sym +
                       "\"",
                   charOffset(sql_, i < t_.size() ? t_[i].pos : sql_.size()));
}

// Unlike syntax(), this needs i to be an existing token, since its position is read without a
// check.
[[noreturn]] void Block::wrongArguments(size_t i, const std::string& name) const
{
    throw OraError(6550,
                   "ORA-06550: line " + std::to_string(lineOf(i)) + ", column " +
                       std::to_string(columnOf(i)) +
                       ":\nPLS-00306: wrong number or types of arguments in call to '" + name + "'",
                   charOffset(sql_, t_[i].pos));
}

[[noreturn]] void Block::undeclared(size_t i, const std::string& name) const
{
    throw OraError(6550,
                   "ORA-06550: line " + std::to_string(lineOf(i)) + ", column " +
                       std::to_string(columnOf(i)) + ":\nPLS-00201: identifier '" + name +
                       "' must be declared",
                   charOffset(sql_, t_[i].pos));
}

void Block::expect(size_t& i, const char* w)
{
    if (!t_[i].is(w)) syntax(i);
    ++i;
}

// The pointer given back goes straight into a scope's map, so it lasts no longer than that scope.
// Null means that the name is not declared in any scope visible from here.
Var* Block::find(const std::string& name)
{
    // A local subprogram's own scopes, then those that were there where it was declared: the
    // scopes of the subprogram it was declared in (up to its declaration), then that one's
    // declaration's, and so on; outside subprograms all of them.
    size_t top = scopes_.size();
    size_t f = frames_.size();
    for (;;) {
        const size_t floor = f ? frames_[f - 1].start : 0;
        for (size_t k = top; k-- > floor;) {
            auto found = scopes_[k].find(name);
            if (found != scopes_[k].end()) return &found->second;
        }
        if (!f) return nullptr;
        // Say P is declared when there are 2 scopes and called from an inner block when there are
        // 3. Its frame then starts at 3 with below 2, so after P's own scopes the search goes on
        // at scopes 1 and 0. Scope 2 belongs to the caller and is passed over, even if it has a
        // variable of that name.
        top = std::min(frames_[f - 1].below, floor);
        // the frame running where the subprogram was declared (the innermost one starting below top)
        --f;
        while (f && frames_[f - 1].start >= top)
            --f;
    }
}

// A name that is not there gives the number of names, an index past the end, and callers check the
// index before using it.
size_t Block::bindIndex(const std::string& name) const
{
    for (size_t k = 0; k < bindNames_.size(); ++k)
        if (bindNames_[k] == name) return k;
    return bindNames_.size();
}

// A variable takes the value converted to its declared type, while a bind takes it as it is. A
// bind name that is not known is passed over without an error.
void Block::assign(size_t at, const Token& target, const Value& v)
{
    if (target.kind == Token::Bind) {
        size_t k = bindIndex(target.text);
        if (k < binds_.size()) binds_[k] = v;
        return;
    }
    Var* var = find(target.text);
    if (!var) undeclared(at, target.text);
    var->v = coerce(v, var->type);
}

Value Block::valueOf(size_t at, const Token& tk)
{
    if (tk.kind == Token::Bind) {
        size_t k = bindIndex(tk.text);
        return k < binds_.size() ? binds_[k] : Value();
    }
    Var* var = find(tk.text);
    if (!var) undeclared(at, tk.text);
    return var->v;
}

// Jumps over parentheses, so it finds the end of the statement and not something inside an
// argument list. Running out of tokens is reported as a syntax error at the end of the file.
size_t Block::semicolon(size_t i) const
{
    for (size_t k = i; k < endIndex(t_); ++k) {
        if (t_[k].is("(")) {
            k = tr_.matching(k);
            continue;
        }
        if (t_[k].is(";")) return k;
    }
    syntax(endIndex(t_));
}

// Opens a scope that holds the parameters and the block's own declarations together, runs the
// body, and offers an error to the handlers. The scope and the names of local subprograms are put
// back on every way out.
void Block::block(const plsql::Block& b, std::map<std::string, Var> parameters)
{
    scopes_.push_back(std::move(parameters));
    scopesChanged();
    ScopeExit pop{scopes_, scopeStamp_};
    // the block's local subprograms are its own: what the names stood for before comes back at its end
    std::vector<std::pair<std::string, std::vector<LocalSub>>> outerLocals;
    for (const plsql::Declaration& d : b.declarations)
        if (d.kind == plsql::DeclarationKind::Subprogram) {
            auto it = locals_.find(d.name);
            outerLocals.emplace_back(d.name, it != locals_.end() ? it->second : std::vector<LocalSub>());
        }
    struct RestoreLocals {
        std::map<std::string, std::vector<LocalSub>>& locals;
        std::vector<std::pair<std::string, std::vector<LocalSub>>>& outer;
        ~RestoreLocals()
        {
            // An empty list means that the name stood for nothing outside, so it is erased rather
            // than left as an empty entry. With overloads a name is noted more than once, each
            // time with the same outer list, so restoring it again changes nothing.
            for (auto it = outer.rbegin(); it != outer.rend(); ++it)
                if (it->second.empty())
                    locals.erase(it->first);
                else
                    locals[it->first] = std::move(it->second);
        }
    } restoreLocals{locals_, outerLocals};
    for (const plsql::Declaration& d : b.declarations)
        declaration(d);
    // The declarations above are outside this try on purpose: as in Oracle, an error in a
    // declaration goes to the enclosing block and not to this block's own handlers.
    try {
        statements(b.body);
    } catch (const OraError& e) {
        if (b.handlers.empty() || !handle(b.handlers, e)) throw;
    }
    // True for the outermost scope of the run alone. In a package call base_ is 1, so the test
    // holds with 2 scopes, the package's and the parameters'; blocks nested in the body have more.
    // The values must be fetched here, before the scope is taken off.
    if (outParameters_ && scopes_.size() == base_ + 1) {
        for (auto& [name, var] : *outParameters_)
            var = scopes_[base_][name];
        scopesChanged();
    }
}

// Runs the first handler that names the error and gives true, or gives false so that block()
// throws the error on. An error raised inside the handler leaves the block; the other handlers do
// not see it.
bool Block::handle(const std::vector<plsql::Handler>& handlers, const OraError& err)
{
    for (const plsql::Handler& h : handlers) {
        bool match = false;
        for (const plsql::Name& n : h.names) {
            // an exception of a package is known here by its last name
            const std::string last = n.parts > 1 ? n.full.substr(n.full.rfind('.') + 1) : n.full;
            if (n.full == "OTHERS") {
                match = true;
            } else if (const Var* declared = n.parts > 1 ? packageVariable(n.full, true) : find(last);
                       declared && declared->type == "EXCEPTION") {
                // An exception tied to a number by EXCEPTION_INIT is compared by number. Without
                // one its own id decides, so two exceptions of the same name from different scopes
                // are not mixed up.
                if (declared->exceptionCode ? declared->exceptionCode == err.code
                                            : err.userException == declared->exceptionId)
                    match = true;
            } else if (const PredefinedException* p = predefinedException(last); p && p->code == err.code) {
                // Comes after the declared exceptions: a program that declares its own
                // NO_DATA_FOUND hides the predefined one, and the predefined number is then not
                // tried.
                match = true;
            }
        }
        if (!match) continue;
        int savedCode = sqlCode_;
        std::string savedMsg = sqlErrm_;
        OraError savedCurrent = current_;
        // NO_DATA_FOUND has the code 1403 here but reads as 100 in SQLCODE. Others change their
        // sign, so 942 reads as -942, and an exception of the program's own without a number reads
        // as 1.
        sqlCode_ = err.userException ? 1 : err.code == 1403 ? 100 : -err.code;
        // the error's own text, without the lines that say where it was raised
        sqlErrm_ = err.userException ? "User-Defined Exception"
                                     : err.message.substr(0, err.message.find("\nORA-06512: "));
        current_ = err;
        try {
            statements(h.body);
        } catch (...) {
            // Also needed for RETURN, which leaves the handler as a C++ exception: the enclosing
            // handler, if there is one, must see its own SQLCODE and SQLERRM again.
            sqlCode_ = savedCode;
            sqlErrm_ = savedMsg;
            current_ = savedCurrent;
            throw;
        }
        // an enclosing handler's RAISE; raises its own error again
        sqlCode_ = savedCode;
        sqlErrm_ = savedMsg;
        current_ = savedCurrent;
        return true;
    }
    return false;
}

void Block::declaration(const plsql::Declaration& d)
{
    switch (d.kind) {
    case plsql::DeclarationKind::Pragma:
        // the unit runs in a transaction of its own from here to its end
        if (d.name == "AUTONOMOUS_TRANSACTION" && !autonomous_) {
            keptStatements_.clear(); // prepared on the caller's connection
            autonomous_ = std::make_unique<AutonomousTransaction>(s_);
        }
        if (d.name == "EXCEPTION_INIT") exceptionInit(d.at);
        return;
    case plsql::DeclarationKind::Cursor:
        return cursorDeclaration(d);
    case plsql::DeclarationKind::Type:
        return collectionTypeDeclaration(d.at);
    case plsql::DeclarationKind::Subtype:
        return;
    case plsql::DeclarationKind::Subprogram:
        return localDeclaration(d);
    default:
        return variableDeclaration(d.at);
    }
}

// Reads name, CONSTANT if given, type and initial value, and puts the variable into the innermost
// scope. The initial value is evaluated before the variable is stored, so an expression that uses
// the same name still means the outer one.
void Block::variableDeclaration(size_t i)
{
    if (!t_[i].isName()) syntax(i);
    std::string name = t_[i].text;
    ++i;
    const bool constant = t_[i].is("CONSTANT");
    if (constant) ++i;
    if (!t_[i].isName()) syntax(i);
    Var var;
    var.constant = constant;
    var.type = t_[i].text;
    // %TYPE / %ROWTYPE and sizes
    size_t k = i + 1;
    // Walks to the end of the type and passes over parentheses whole: for NUMBER(10,2) := 5 it
    // stops at the assignment, and for a plain NUMBER; right behind the name.
    while (k < endIndex(t_) && !t_[k].is(";") && !t_[k].is(":=") && !t_[k].is("DEFAULT")) {
        if (t_[k].is("(")) k = tr_.matching(k);
        ++k;
    }
    // A type taken from a column, a row or a dotted name is not looked up here; the variable is
    // marked ANY instead.
    if (t_[i + 1].is("%") || (t_[i + 1].is(".") && k > i + 2)) var.type = "ANY";
    if (t_[i + 1].is("%") && t_[i + 2].is("ROWTYPE")) var.record = true;
    if (var.type == "BOOLEAN") var.type = "NUMBER";
    auto collectionType = collectionTypes_.find(var.type);
    if (collectionType != collectionTypes_.end() && k == i + 1) {
        const CollectionType& ct = collectionType->second;
        var.collection = true;
        var.indexBy = ct.indexBy;
        var.recordItems = ct.recordItems;
        var.type = ct.itemType;
        i = k;
        if (t_[i].is(":=") || t_[i].is("DEFAULT")) {
            // the type's constructor: NAME(element, ...)
            const size_t e = semicolon(i);
            // The initial value has to be the constructor of the very same type and must fill the
            // whole expression: T(1, 2) is taken for a variable of type T, while a call with
            // something behind it is a syntax error.
            if (!(t_[i + 1].text == collectionType->first && t_[i + 2].is("(") &&
                  tr_.matching(i + 2) + 1 == e))
                syntax(i + 1);
            for (auto [b, x] : arguments(i + 2)) {
                Var item;
                item.type = var.type;
                item.v = coerce(eval(b, x), var.type);
                var.items.push_back(item);
            }
            i = e;
        }
        scopes_.back()[name] = var;
        scopesChanged();
        expect(i, ";");
        return;
    }
    i = k;
    if (t_[i].is(":=") || t_[i].is("DEFAULT")) {
        size_t e = semicolon(i);
        var.v = coerce(eval(i + 1, e), var.type);
        i = e;
    }
    if (var.type == "CLOB" && var.v.isNull()) var.v = Value();
    // A new number each time the declaration runs, so in a recursive subprogram the exception of
    // one call is a different one from that of the next.
    if (var.type == "EXCEPTION") var.exceptionId = ++lastExceptionId;
    scopes_.back()[name] = var;
    // Parsed expressions remember the variable they found. A new name may hide that variable, so
    // they have to look again.
    scopesChanged();
    expect(i, ";");
}

void Block::exceptionInit(size_t i)
{
    size_t k = i + 2;
    if (!t_[k].is("(") || !t_[k + 1].isName() || !t_[k + 2].is(",")) syntax(k);
    Var* e = find(t_[k + 1].text);
    if (!e || e->type != "EXCEPTION") syntax(k + 1);
    k += 3;
    bool negative = false;
    if (t_[k].is("-")) {
        negative = true;
        ++k;
    }
    if (t_[k].kind != Token::Number || !t_[k + 1].is(")")) syntax(k);
    const int code = std::atoi(t_[k].text.c_str());
    // Oracle takes the negative error numbers (and 100 for NO_DATA_FOUND)
    if (!negative && code != 100) syntax(k);
    // Kept without its sign, as error codes are in OraError: -54 is stored as 54, and 100 as 1403,
    // so that handle() can compare the two directly.
    e->exceptionCode = code == 100 ? 1403 : code;
    scopesChanged();
}

void Block::statements(const plsql::Statements& list)
{
    for (const plsql::Statement& st : list) {
        // Checked before each statement, so that a long run can be broken off between two of them.
        s_.checkInterrupt();
        statement(st);
    }
}

// Registers nested tables, index-by tables and varrays. Other types, such as records, are left
// without an entry and without an error.
void Block::collectionTypeDeclaration(size_t i)
{
    const size_t e = semicolon(i);
    if (!(t_[i + 2].is("IS") || t_[i + 2].is("AS"))) return;
    size_t k = i + 3;
    if (t_[k].is("TABLE") && t_[k + 1].is("OF"))
        k += 2;
    else if (t_[k].is("VARRAY") || (t_[k].is("VARYING") && t_[k + 1].is("ARRAY"))) {
        // Passes over the size limit, as in VARRAY(10) OF NUMBER; the limit is not kept.
        while (k < e && !t_[k].is("OF"))
            ++k;
        ++k;
    } else
        return;
    if (k >= e) syntax(e);
    CollectionType ct;
    ct.itemType = t_[k].text;
    if (t_[k + 1].is("%") && t_[k + 2].is("ROWTYPE")) ct.recordItems = true;
    if (t_[k + 1].is("%") || t_[k + 1].is(".")) ct.itemType = "ANY";
    if (ct.itemType == "BOOLEAN") ct.itemType = "NUMBER";
    ct.indexBy = tr_.findTop(k, e, "INDEX") < e;
    collectionTypes_[t_[i + 1].text] = ct;
}

// Items lie without gaps, and index 1 is the first element. With 3 items the index 4 raises
// NO_DATA_FOUND for an index-by table and ORA-06533 for the other kinds. The reference holds until
// the item list changes.
Var& Block::collectionItem(Var& coll, const Value& index)
{
    if (index.isNull())
        throw OraError(6502, "ORA-06502: PL/SQL: numeric or value error: NULL index table key value");
    const int64_t n = toInt(index);
    if (n >= 1 && n <= int64_t(coll.items.size())) return coll.items[size_t(n - 1)];
    if (coll.indexBy) throw OraError(1403, "ORA-01403: no data found");
    throw OraError(6533, "ORA-06533: Subscript beyond count");
}

void Block::fillCollections(size_t at, const std::vector<Token>& targets,
                            const std::vector<std::string>& columns,
                            const std::vector<std::vector<Value>>& rows)
{
    std::vector<Var*> vars;
    for (const Token& t : targets) {
        Var* v = t.kind == Token::Bind ? nullptr : find(t.text);
        if (!v) undeclared(at, t.raw);
        if (v->record)
            throw OraError(6550,
                           "ORA-06550: line " + std::to_string(lineOf(at)) + ", column " +
                               std::to_string(columnOf(at)) +
                               ":\nPLS-00497: cannot mix between single row "
                               "and multi-row (BULK) in INTO list",
                           charOffset(sql_, t_[at].pos));
        v->collection = true; // a collection type of a package shows by its use
        vars.push_back(v);
    }
    // A single target takes whole rows as records when it is declared so or when there are several
    // columns. Otherwise target n takes column n: 3 columns into 2 targets raise ORA-00913, 1
    // column into 2 targets ORA-00947.
    const bool records = vars.size() == 1 && (vars[0]->recordItems || columns.size() > 1);
    if (!records && vars.size() < columns.size()) throw OraError(913, "ORA-00913: too many values");
    if (!records && vars.size() > columns.size()) throw OraError(947, "ORA-00947: not enough values");
    // Old contents go only after the targets and their number have been checked. A query without
    // rows leaves the collections empty and raises nothing here.
    for (Var* v : vars)
        v->items.clear();
    for (const auto& row : rows) {
        if (records) {
            vars[0]->recordItems = true;
            vars[0]->items.push_back(rowRecord(columns, row));
            continue;
        }
        for (size_t c = 0; c < vars.size(); ++c) {
            Var item;
            item.type = vars[c]->type;
            item.v = coerce(row[c], item.type);
            vars[c]->items.push_back(item);
        }
    }
}

// Keeps the parsed tree by its token range, the start in the upper 32 bits and the end in the
// lower ones, so an expression inside a loop is parsed once.
const PlsqlExpr* Block::nativeExpression(size_t b, size_t e)
{
    auto [it, fresh] = expressions_.try_emplace((uint64_t(b) << 32) | e);
    if (fresh) it->second = parsePlsqlExpression(t_, b, e);
    return it->second.get();
}

const Value* Block::variable(const PlsqlExpr& n)
{
    // The stored pointer is good for as long as the stamp is unchanged. Whoever adds, moves or
    // drops a scope must call scopesChanged(), or this would read a variable that is gone.
    if (n.slotStamp != scopeStamp_) {
        // a local function of the name is called rather than a variable read
        Var* found = locals_.empty() || !localFunction(n.name) ? find(n.name) : nullptr;
        n.slot = found;
        n.slotNumber = found && found->type == "NUMBER" && !found->record && !found->collection;
        n.slotStamp = scopeStamp_;
    }
    return n.slot ? &static_cast<Var*>(n.slot)->v : nullptr;
}

Value Block::bind(const PlsqlExpr& n)
{
    size_t k = bindIndex(n.name);
    return k < binds_.size() ? binds_[k] : Value();
}

// Tries the name as a collection, then as a package's variable, then as a record. What is none of
// these is thrown as PlsqlNotNative and left to the one who catches it.
Value Block::field(const PlsqlExpr& n)
{
    const Var* rec = find(n.name);
    if (rec && rec->collection) {
        const int64_t count = int64_t(rec->items.size());
        if (n.field == "COUNT") return Value::integer(count);
        // Items have no gaps, so FIRST is 1 and LAST equals COUNT; for an empty collection both
        // are null.
        if (n.field == "FIRST") return count ? Value::integer(1) : Value();
        if (n.field == "LAST") return count ? Value::integer(count) : Value();
        componentUndeclared(n.at + 2);
    }
    if (!rec) {
        // a package's variable (the package declared and initialised at its first use)
        const Var* v = packageVariable(n.name + "." + n.field, true);
        if (v && !v->record && !v->collection && v->type != "EXCEPTION") return v->v;
    }
    if (!rec || !rec->record) throw PlsqlNotNative{};
    auto f = rec->fields.find(n.field);
    if (f != rec->fields.end()) return f->second;
    // A record that has not been filled yet has no fields to check the name against, so it reads
    // as null rather than as an error.
    if (rec->fields.empty()) return {};
    componentUndeclared(n.at + 2);
}

[[noreturn]] void Block::componentUndeclared(size_t k) const
{
    throw OraError(6550,
                   "ORA-06550: line " + std::to_string(lineOf(k)) + ", column " + std::to_string(columnOf(k)) +
                       ":\nPLS-00302: component '" + t_[k].text + "' must be declared",
                   charOffset(sql_, t_[k].pos));
}

bool Block::collection(const PlsqlExpr& n)
{
    const Var* v = find(n.name);
    return v && v->collection;
}

Value Block::item(const PlsqlExpr& n, const Value& index)
{
    // The name must be that of a collection, as collection() tells, because the result of find()
    // is used without a check.
    const Var& item = collectionItem(*find(n.name), index);
    if (n.field.empty()) return item.v;
    if (!item.record) throw PlsqlNotNative{};
    auto f = item.fields.find(n.field);
    if (f == item.fields.end()) {
        // the field's token: past the index's closing parenthesis and the "."
        size_t k = n.at + 1;
        int depth = 0;
        // Counting the depth matters when the index has parentheses itself: in T(F(1)).X the first
        // closing one belongs to F, and the second one ends the index, two tokens before X.
        for (; k < t_.size(); ++k) {
            if (t_[k].is("(")) ++depth;
            if (t_[k].is(")") && --depth == 0) break;
        }
        componentUndeclared(k + 2);
    }
    return f->second;
}

// Unlike reading an item, a null index or one out of range gives 0 and no error.
Value Block::exists(const PlsqlExpr& n, const Value& index)
{
    const int64_t count = int64_t(find(n.name)->items.size());
    return Value::integer(!index.isNull() && toInt(index) >= 1 && toInt(index) <= count);
}

Value Block::special(const PlsqlExpr& n)
{
    return n.name == "SQLCODE" ? Value::integer(sqlCode_) : sqlErrmValue(sqlErrm_);
}

// All of these come from the row count of the last statement. An attribute other than the three
// named gives 0, which suits ISOPEN, since Oracle has closed the implicit cursor by the time it
// can be asked.
Value Block::sqlCursor(const PlsqlExpr& n)
{
    return n.name == "ROWCOUNT"   ? Value::integer(int64_t(rowCount_))
           : n.name == "FOUND"    ? Value::integer(rowCount_ > 0)
           : n.name == "NOTFOUND" ? Value::integer(rowCount_ == 0)
                                  : Value::integer(0);
}

} // namespace zelvar::embedded
