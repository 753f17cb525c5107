// The reader of PL/SQL units into their tree (PlsqlTree.h). A recursive descent over the
// unit's tokens follows the language's structure (declarations, blocks, the compound
// statements and the ends they need, expressions between them). A token that cannot stand
// where it is gives a PLS-00103 error naming what could; the reader then goes on after the
// statement or declaration that holds it (skipping to its ";", over the blocks, IFs, LOOPs
// and CASEs inside it) when what follows can start the next one, and else stops there.

#include "embedded/plsql/PlsqlTree.h"

#include "embedded/dictionary/DdlSupport.h"

#include <algorithm>
#include <set>

namespace zelvar::embedded::plsql {

namespace {

// A token that cannot stand where it is.
struct Stop {
    // Index of the offending token. An index at or past the parser's n_ means the input ran out,
    // and the list readers pass such a Stop on, since no later statement or declaration is left to
    // resume at.
    size_t at;
    std::string text;
};
// The reader cannot go on.
struct Abandon {};

// This and the lists that follow are only the tail of PLS-00103 messages. They do not steer the
// reading, so a word added to a branch of the parser has to be added here by hand if the message
// is to name it.
const char* statementStart =
    "begin case declare end exception exit for goto if loop mod null pragma raise return select update "
    "while with <an identifier> <a double-quoted delimited-identifier> <a bind variable> << continue close "
    "current delete fetch lock insert open rollback savepoint set sql execute commit forall merge pipe purge";
// Used where an expression has ended and its statement's ";" does not follow: the message then
// names the operators that could have continued the expression.
const char* afterOperand = "* & = - + ; < / > at in is mod remainder not rem <an exponent (**)> <> or != or "
                           "~= >= <= <> and or like like2 like4 likec between || multiset member submultiset";
const char* beforeThen = "* & - + / at mod remainder rem then <an exponent (**)> and or || multiset";
const char* beforeLoop = "* & - + / at mod remainder rem loop <an exponent (**)> and or || multiset";
const char* operandStart =
    "( - + case mod new not null <an identifier> <a double-quoted delimited-identifier> <a bind variable> "
    "continue avg count current exists max min prior sql stddev sum variance execute forall merge time "
    "timestamp interval date <a string literal with its character set> <a number> <a single-quoted "
    "SQL string> pipe <an alternatively-quoted string literal with its character set>";
const char* afterName = ":= . ( @ % ;";
const char* afterSqlOperand = ". ( * @ % & = - + ; < / > at in is mod remainder not rem return returning "
                              "<an exponent (**)> <> or != or ~= >= <= <> and or like like2 like4 likec "
                              "between where || multiset member submultiset";
const char* declarationStart = "begin function pragma procedure subtype type <an identifier> current cursor";
const char* packageDeclarationStart =
    "end function pragma procedure subtype type <an identifier> current cursor";

// Blocks, IF, LOOP and CASE nested deeper than this are refused, as the runner refuses them.
constexpr int maxNesting = 50;
// Parentheses and CASE expressions nested deeper than this are not read (SQL refuses them).
constexpr int maxExpressionDepth = 40;

// Words that end an expression or a statement and so cannot name a variable.
const std::set<std::string>& reservedWords()
{
    // Built on the first call and shared from then on. The words are in upper case and are
    // compared with a token's text as it stands. Words such as COMMIT, MERGE, EXECUTE or SQL are
    // not in the set, so isName accepts them, and code that gives them a meaning of their own has
    // to test for them before it tries a plain name.
    static const std::set<std::string> words = {
        "ALL",       "ALTER",    "AND",     "ANY",      "AS",        "BEGIN",  "BETWEEN", "BY",
        "CASE",      "CREATE",   "CURSOR",  "DECLARE",  "DEFAULT",   "DELETE", "DISTINCT", "DROP",
        "ELSE",      "ELSIF",    "END",     "EXCEPTION", "EXIT",     "FOR",    "FROM",    "FUNCTION",
        "GOTO",      "GRANT",    "GROUP",   "HAVING",   "IF",        "IN",     "INSERT",  "INTERSECT",
        "INTO",      "IS",       "LIKE",    "LOOP",     "MINUS",     "NOT",    "OF",      "ON",
        "OR",        "ORDER",    "PRAGMA",  "PROCEDURE", "RAISE",    "RETURN", "REVOKE",  "SELECT",
        "SOME",      "SUBTYPE",  "THEN",    "TO",       "TYPE",      "UNION",  "UPDATE",  "USING",
        "VALUES",    "WHEN",     "WHERE",   "WHILE",    "WITH",      "FETCH",  "CLOSE",   "OPEN",
        "CONSTANT",  "TABLE",   "NULL"};
    return words;
}

// A single cursor, i_, moves forward through the unit's tokens, and each reading method starts at
// it and leaves it after what it read. Syntax errors travel as Stop exceptions to the nearest list
// of statements or declarations, which records them and moves the cursor on; restrictions are
// noted without interrupting the reading. Several tests look at t_[i_ + 1] once at() has accepted
// i_, so the vector needs an element at index n_ too.
class Parser {
public:
    // The parser keeps references to the unit and its tokens, so the tokens must be complete
    // before it is built. n_ is computed from t_, which relies on t_ being declared ahead of n_ in
    // the class.
    Parser(Unit& u) : u_(u), t_(u.tokens), n_(endIndex(t_)) {}

    // Neither of the parser's own exceptions leaves this method: a Stop that no list handled is
    // recorded here, and an Abandon needs no record because its error was noted before it was
    // thrown. What had been stored in the unit up to then stays there, so a caller has to look at
    // the errors before it uses the tree.
    void parse()
    {
        try {
            const std::string& type = u_.type;
            if (type == "PACKAGE BODY") {
                expectWord("PACKAGE");
                expectWord("BODY");
                u_.name = unitName();
                isOrAs();
                u_.declarations = declarations(true);
                if (accept("BEGIN")) {
                    // The initialization part is put together by hand rather than through body(),
                    // because body() would also consume the END that endOfUnit() expects. BEGIN
                    // has already been accepted, so its index is i_ - 1.
                    u_.block = std::make_shared<Block>();
                    u_.block->at = i_ - 1;
                    u_.block->body = statementsUntil({"EXCEPTION", "END"});
                    u_.block->handlers = handlers();
                }
                endOfUnit();
            } else if (type == "PACKAGE") {
                expectWord("PACKAGE");
                u_.name = unitName();
                unitOptions();
                isOrAs();
                u_.declarations = declarations(true);
                endOfUnit();
            } else if (type == "PROCEDURE" || type == "FUNCTION") {
                u_.subprogram = subprogram(true);
                u_.name = u_.subprogram->name;
                eof();
            } else if (type == "TRIGGER") {
                trigger();
            } else if (type == "TYPE BODY") {
                expectWord("TYPE");
                expectWord("BODY");
                u_.name = unitName();
                isOrAs();
                // The loop also finishes on a unit cut short: past the last token at() is false
                // for each word, so the test for PROCEDURE or FUNCTION fails and throws.
                while (!at("END")) {
                    while (at("MEMBER") || at("STATIC") || at("CONSTRUCTOR") || at("MAP") || at("ORDER") ||
                           at("FINAL") || at("OVERRIDING") || at("NOT") || at("INSTANTIABLE"))
                        ++i_;
                    if (!at("PROCEDURE") && !at("FUNCTION"))
                        fail("end member static constructor map order function procedure");
                    // The modifiers in front are skipped and not kept. Each member consumes its
                    // own ";", whether it is only declared or has a body.
                    u_.members.push_back(subprogram(false));
                }
                endOfUnit();
            } else if (type == "TYPE") {
                typeHeader();
            } else { // an anonymous block
                u_.block = block();
                // Any run of ";" and "/" may follow the block, so "END; /" is accepted; other
                // tokens after it are an error.
                while (accept(";") || accept("/")) {
                }
                eof();
            }
        } catch (const Stop& e) {
            error(e);
        } catch (const Abandon&) {
        }
    }

private:
    Unit& u_;
    const std::vector<Token>& t_;
    size_t n_;
    size_t i_ = 0;
    // Open blocks, IFs, CASE statements and loops, counted by Nest.
    int nesting_ = 0;
    // Operands being read inside one another; operand() raises it and compares it with
    // maxExpressionDepth before it descends.
    int expressionDepth_ = 0;
    // Starts again at 0 inside each subprogram, which is why EXIT is checked against it and not
    // against nesting_.
    int loops_ = 0;    // the loops around the statement being read
    // Tells whether a RAISE without a name has an exception it could raise again.
    int handlers_ = 0; // the exception handlers around it

    // ------------------------------------------------------------ tokens

    bool at(const char* w) const { return i_ < n_ && t_[i_].is(w); }
    bool atKind(Token::Kind k) const { return i_ < n_ && t_[i_].kind == k; }
    // Moves the cursor only on a match, so optional words can be tried one after another without
    // undoing anything.
    bool accept(const char* w)
    {
        if (!at(w)) return false;
        ++i_;
        return true;
    }
    [[noreturn]] void fail(const std::string& expecting) const { failAt(i_, expecting); }
    // Does not return, which lets functions with a result end in a call of it. The place of the
    // error may differ from the cursor: the scanning helpers run on an index of their own and
    // report from there.
    [[noreturn]] void failAt(size_t k, const std::string& expecting) const
    {
        throw Stop{k, "PLS-00103: Encountered the symbol \"" + u_.symbolAt(k) +
                          "\" when expecting one of the following: " + expecting};
    }
    // The comparison is with the last recorded error alone, so two errors at one token are merged
    // when they come one right after the other.
    void error(const Stop& e)
    {
        // one error at a place: a second reading of the same token adds nothing
        if (!u_.errors.empty() && u_.errors.back().at == e.at) return;
        u_.errors.push_back({e.at, e.text});
    }
    // The list of expected symbols defaults to the word itself.
    void expectWord(const char* w, const char* expecting = nullptr)
    {
        if (!accept(w)) {
            std::string e = expecting ? expecting : w;
            // Messages are in lower case while the parser's words are in upper case: a missing
            // "COLLECT" is reported as expecting "collect".
            std::transform(e.begin(), e.end(), e.begin(), [](char c) { return char(std::tolower(c)); });
            fail(e);
        }
    }
    void semicolon() { expectWord(";"); }
    // Kept in a list apart from the errors: the statement is well formed, and reading continues
    // behind it so that later syntax errors are still found.
    void restriction(size_t at, const std::string& what)
    {
        u_.restrictions.push_back({at, "PLS-00999: implementation restriction (may be temporary) " + what});
    }
    void eof()
    {
        if (i_ < n_) fail("end-of-file");
    }
    // A quoted token is a name even when it is spelled like a reserved word, so "SELECT" in double
    // quotes passes where plain SELECT does not.
    bool isName(size_t k) const
    {
        return k < n_ && (t_[k].kind == Token::Quoted ||
                          (t_[k].kind == Token::Ident && !reservedWords().count(t_[k].text)));
    }
    std::string name()
    {
        if (!isName(i_)) fail("<an identifier> <a double-quoted delimited-identifier>");
        return t_[i_++].text;
    }
    // Index past the ")" matching the "(" at k; stops where the statement ends first.
    size_t skipParens(size_t k) const
    {
        // k has to stand on the opening "(". For "(a(b)c)" the depth runs 1, 2, 1, 0, and the
        // index returned is the one after the last ")".
        int depth = 0;
        for (; k < n_; ++k) {
            if (t_[k].is("(")) ++depth;
            else if (t_[k].is(")")) {
                if (--depth == 0) return k + 1;
            } else if (t_[k].is(";") || t_[k].is("BEGIN") || t_[k].is("LOOP") || t_[k].is("DECLARE"))
                failAt(k, ") , * & - + / at mod remainder rem <an exponent (**)> || multiset");
        }
        // The error is placed at n_, which the lists take as the end of the input: they do not try
        // to resume.
        failAt(n_, ")");
    }
    // "(SELECT ...)": index past the ")".
    size_t skipQuery(size_t k) const
    {
        // Only a ";" ends this scan early. Words such as BEGIN or LOOP, at which skipParens gives
        // up, pass here as part of the query.
        int depth = 0;
        for (; k < n_; ++k) {
            if (t_[k].is("(")) ++depth;
            else if (t_[k].is(")")) {
                if (--depth == 0) return k + 1;
            } else if (t_[k].is(";"))
                failAt(k, ")");
        }
        failAt(n_, ")");
    }

    // Index past the END of the CASE expression at k.
    size_t skipCase(size_t k) const
    {
        // k stands on the CASE. For a CASE with another one inside, the depth runs 1, 2, 1, 0. The
        // decrement sits in the condition, so it takes effect for an inner END as well, which then
        // falls through to the next token.
        int depth = 0;
        for (; k < n_; ++k) {
            if (t_[k].is("CASE")) ++depth;
            else if (t_[k].is("END") && --depth == 0) return k + 1;
            else if (t_[k].is(";")) failAt(k, "end");
        }
        failAt(n_, "end");
    }

    // Counts one level for as long as the object lives, so the level is given back on a normal
    // return and when a Stop passes through alike. Without that, one error deep inside would leave
    // the count too high for the rest of the unit.
    struct Nest {
        int& n;
        Nest(int& depth, size_t at) : n(depth)
        {
            // Tested before the increment: with 50 levels open the 51st throws. The constructor
            // has then not changed the count, and as the object was not completed its destructor
            // does not run.
            if (n >= maxNesting)
                throw Stop{at, "PLS-00123: program too large: blocks and statements nested more than " +
                                   std::to_string(maxNesting) + " levels deep"};
            ++n;
        }
        ~Nest() { --n; }
    };

    // ------------------------------------------------------------ recovery

    // After an error in the statement or declaration that starts at from: the index past its
    // ";" (over the blocks and compound statements it holds), not before the error's token; or
    // the END that closes what encloses it.
    size_t resync(size_t from, size_t errorAt) const
    {
        // Counts the compound constructs opened since from. With "IF a b THEN c; END IF; d;" the
        // error is at b: the IF makes the depth 1, the ";" after c is passed over, END brings it
        // back to 0, and the ";" after END IF gives the index of d.
        int depth = 0;
        for (size_t k = from; k < n_; ++k) {
            const Token& tk = t_[k];
            // The IF, LOOP or CASE after an END closes a construct, so it must not count as an
            // opening one.
            const bool afterEnd = k > from && t_[k - 1].is("END");
            if ((tk.is("BEGIN") || tk.is("IF") || tk.is("LOOP") || tk.is("CASE")) && !afterEnd) {
                ++depth;
            } else if (tk.is("END")) {
                // At depth 0 this END belongs to whatever encloses the failed item. It is
                // returned, not skipped, because the enclosing reader still has to consume it. An
                // END ahead of the error's token does not qualify, or reading would resume before
                // the place that failed.
                if (depth == 0 && k >= errorAt) return k;
                if (depth > 0) --depth;
                // Steps over the second word of END IF, END LOOP and END CASE, so that the scan
                // goes on after the pair.
                if (t_[k + 1].is("IF") || t_[k + 1].is("LOOP") || t_[k + 1].is("CASE")) ++k;
            } else if (tk.is(";") && depth == 0 && k >= errorAt) {
                // A declaration can hold several ";" at depth 0, as a subprogram does after each
                // of its local variables. Those before the error's token are passed over, so the
                // item is not resumed halfway.
                return k + 1;
            }
        }
        // No place to resume was found. Both of the tests for what may start next answer false for
        // n_, so the caller abandons the reading.
        return n_;
    }
    // Besides the words that open a statement, this accepts those that end a list (END, EXCEPTION,
    // WHEN, ELSE, ELSIF): the list being read looks for its stop words on the next turn. COMMIT,
    // MERGE and the like need no entry where isName already accepts them.
    bool statementMayStart(size_t k) const
    {
        if (k >= n_) return false;
        const Token& tk = t_[k];
        if (tk.kind == Token::Bind || isName(k)) return true;
        for (const char* w : {"BEGIN", "DECLARE", "IF", "CASE", "LOOP", "WHILE", "FOR", "EXIT", "GOTO",
                              "NULL", "RAISE", "RETURN", "OPEN", "FETCH", "CLOSE", "SELECT", "WITH", "INSERT",
                              "UPDATE", "DELETE", "MERGE", "<", "END", "EXCEPTION", "WHEN", "ELSE", "ELSIF"})
            if (tk.is(w)) return true;
        return false;
    }
    // Stricter than the test for statements: a lone name is not enough. "x NUMBER" can start a
    // declaration, while "x := 1" cannot, and reading is then abandoned instead of reporting one
    // follow-up error after another.
    bool declarationMayStart(size_t k, bool package) const
    {
        if (k >= n_) return false;
        const Token& tk = t_[k];
        for (const char* w : {"BEGIN", "PROCEDURE", "FUNCTION", "CURSOR", "TYPE", "SUBTYPE", "PRAGMA"})
            if (tk.is(w)) return true;
        if (package && tk.is("END")) return true;
        // CONSTANT and EXCEPTION are reserved, so isName refuses them and they are tested by
        // themselves.
        return isName(k) && (isName(k + 1) || t_[k + 1].is("CONSTANT") || t_[k + 1].is("EXCEPTION"));
    }

    // ------------------------------------------------------------ units

    std::string unitName()
    {
        std::string n = name();
        // For a name written owner.unit only the second part is kept.
        if (accept(".")) n = name();
        return n;
    }
    void unitOptions()
    {
        // AUTHID CURRENT_USER | DEFINER, ACCESSIBLE BY (...), DETERMINISTIC, PIPELINED ...
        while (at("AUTHID") || at("ACCESSIBLE") || at("DETERMINISTIC") || at("PARALLEL_ENABLE") ||
               at("PIPELINED") || at("RESULT_CACHE")) {
            ++i_;
            // Takes the one word that may belong to the option: DEFINER after AUTHID, or BY after
            // ACCESSIBLE, whose list in parentheses is skipped next. IS, AS and RETURN are left in
            // place, because the caller needs them to find the body or the result type.
            if (i_ < n_ && t_[i_].kind == Token::Ident && !at("IS") && !at("AS") && !at("RETURN")) ++i_;
            if (at("(")) i_ = skipParens(i_);
        }
    }
    void isOrAs()
    {
        if (!accept("IS") && !accept("AS")) fail("is as");
    }
    // END [name] ; end-of-file
    void endOfUnit()
    {
        expectWord("END", "end");
        // The name after END is optional and is not compared with the unit's name.
        if (isName(i_)) ++i_;
        semicolon();
        eof();
    }

    void trigger()
    {
        // TRIGGER name ... header ... [DECLARE ...] BEGIN ... END;
        expectWord("TRIGGER");
        u_.name = unitName();
        // The header is not analysed. Tokens are passed over until a word that starts the
        // trigger's action, and parentheses are skipped as a whole, so the words inside a WHEN
        // (...) condition are not examined one by one here.
        while (i_ < n_ && !at("DECLARE") && !at("BEGIN") && !at("CALL") && !at("COMPOUND")) {
            if (at("(")) {
                i_ = skipParens(i_);
                continue;
            }
            if (at("REFERENCING")) {
                // REFERENCING NEW AS n OLD AS o: the names are the row's
                ++i_;
                while (at("NEW") || at("OLD") || at("PARENT")) {
                    ++i_;
                    // AS is optional: "NEW AS n" and "NEW n" both store n.
                    accept("AS");
                    if (i_ < n_) u_.rowNames.push_back(t_[i_++].text);
                }
                continue;
            }
            ++i_;
        }
        if (i_ >= n_) fail("begin declare call compound");
        if (at("CALL") || at("COMPOUND")) {
            // No block is set and the tokens from here on are not read, which is why there is no
            // end-of-file check on this path. Users of the unit have to test this flag before they
            // turn to its block.
            u_.callTrigger = true;
            return;
        }
        u_.block = block();
        eof();
    }

    void typeHeader()
    {
        expectWord("TYPE");
        u_.name = unitName();
        // Everything between the type's name and AS, IS or UNDER is passed over unread.
        while (i_ < n_ && !at("AS") && !at("IS") && !at("UNDER"))
            ++i_;
        if (i_ >= n_) fail("as is under");
        ++i_;
        while (i_ < n_ && !at(";")) {
            if (at("(")) {
                i_ = skipParens(i_);
                continue;
            }
            // A ")" reached here has no partner, since balanced pairs were skipped just above.
            if (at(")")) fail(";");
            ++i_;
        }
        accept(";");
        eof();
    }

    // With no "(" the result is empty and the cursor stays put. Once a "(" is there at least one
    // parameter is required, because name() refuses a ")". Cursor parameters use the same reader
    // without OUT and NOCOPY.
    std::vector<Parameter> parameters(bool cursor)
    {
        std::vector<Parameter> out;
        if (!accept("(")) return out;
        for (;;) {
            Parameter p;
            p.at = i_;
            p.name = name();
            if (accept("IN")) {
                // For IN OUT the in flag keeps its default and out is added; a parameter with no
                // mode at all keeps both defaults.
                if (!cursor && accept("OUT")) p.out = true;
            } else if (!cursor && accept("OUT")) {
                // OUT alone is the one mode that clears in.
                p.in = false;
                p.out = true;
            }
            if (!cursor) p.nocopy = accept("NOCOPY");
            p.type = dataType();
            if (accept(":=") || accept("DEFAULT")) p.defaultValue = expression();
            out.push_back(std::move(p));
            if (accept(",")) continue;
            if (cursor)
                expectWord(")");
            else
                expectWord(")", ", ) default varying character large :=");
            return out;
        }
    }

    // PROCEDURE name [(params)] | FUNCTION name [(params)] RETURN type, then ";" (a declaration),
    // or IS|AS with its declarations and body. standalone: the unit itself (its END ends the unit).
    std::shared_ptr<Subprogram> subprogram(bool standalone)
    {
        // a subprogram's EXIT leaves none of the loops around its declaration
        struct Outside {
            // Holds a counter by reference together with its value on entry, and writes that value
            // back on every way out, a Stop included. A procedure declared in a block inside a
            // loop thus reads its body with loops_ at 0, and the loop finds its 1 again
            // afterwards.
            int& n;
            int saved;
            ~Outside() { n = saved; }
        } outside{loops_, loops_}, outsideHandlers{handlers_, handlers_};
        loops_ = 0;
        handlers_ = 0;
        auto sp = std::make_shared<Subprogram>();
        sp->at = i_;
        sp->function = at("FUNCTION");
        // Steps over PROCEDURE or FUNCTION without a check; sp->function was taken from this token
        // just before.
        ++i_;
        sp->nameAt = i_;
        sp->name = name();
        // An owner in front of the name is accepted only for the unit itself, and then the second
        // part replaces the first.
        if (standalone && accept(".")) {
            sp->nameAt = i_;
            sp->name = name();
        }
        sp->parameters = parameters(false);
        if (sp->function) {
            expectWord("RETURN", "return");
            sp->returns = dataType();
        }
        unitOptions();
        // A heading closed by ";" has no body, so body stays null and forward is what tells the
        // reader of the tree. For a standalone unit this is not taken, and the missing IS or AS is
        // an error.
        if (!standalone && accept(";")) {
            sp->forward = true;
            return sp;
        }
        if (at("IS") || at("AS"))
            ++i_;
        else
            fail(standalone ? "( return compress compiled wrapped" : "; is as");
        // The implementation is elsewhere: the call specification is skipped up to its ";" and
        // body stays null here as well.
        if (accept("LANGUAGE") || accept("EXTERNAL")) {
            sp->external = true;
            while (i_ < n_ && !at(";"))
                ++i_;
            semicolon();
            return sp;
        }
        sp->body = std::make_shared<Block>();
        // The token after IS or AS, so the position covers the local declarations and not just the
        // statements from BEGIN on.
        sp->body->at = i_;
        sp->body->declarations = declarations(false);
        body(*sp->body);
        // The key is the same index as the block's at. The map gets a plain pointer; the
        // Subprogram's shared pointer owns the block.
        u_.bodies[sp->body->at] = sp->body.get();
        if (isName(i_)) sp->body->endLabel = t_[i_++].text;
        semicolon();
        return sp;
    }

    // ------------------------------------------------------------ declarations

    // Declarations up to BEGIN (or END, in a package).
    std::vector<Declaration> declarations(bool package)
    {
        // Reads until a word that ends the part, which is left for the caller. BEGIN ends it in a
        // package too, where a package body goes on with its initialization and a package
        // specification then fails for want of END.
        std::vector<Declaration> out;
        for (;;) {
            if (at("BEGIN")) return out;
            if (package && at("END")) return out;
            if (i_ >= n_) fail(package ? packageDeclarationStart : declarationStart);
            // Remembered because the cursor may be deep inside the declaration when it fails,
            // while resync has to count the nesting from its first token.
            const size_t from = i_;
            try {
                out.push_back(declaration());
            } catch (const Stop& e) {
                // The input ended inside the declaration, so there is nothing to skip to. The Stop
                // goes up to be recorded further out.
                if (e.at >= n_) throw;
                error(e);
                i_ = resync(from, e.at);
                // A failed declaration is left out of the result, unlike a failed statement, which
                // leaves a placeholder. The error has been recorded by now, so Abandon carries
                // nothing.
                if (!declarationMayStart(i_, package)) throw Abandon{};
            }
        }
    }

    Declaration declaration()
    {
        Declaration d;
        d.at = i_;
        if (at("PROCEDURE") || at("FUNCTION")) {
            d.kind = DeclarationKind::Subprogram;
            d.subprogram = subprogram(false);
            d.name = d.subprogram->name;
            return d;
        }
        if (accept("PRAGMA")) {
            d.kind = DeclarationKind::Pragma;
            d.name = name();
            if (at("(")) {
                // The arguments are kept as a span of tokens with both parentheses in it: b is the
                // "(" and e the index after the ")".
                d.value.b = i_;
                i_ = skipParens(i_);
                d.value.e = i_;
            }
            semicolon();
            return d;
        }
        if (accept("CURSOR")) {
            d.kind = DeclarationKind::Cursor;
            d.name = name();
            d.parameters = parameters(true);
            if (accept("RETURN")) d.type = dataType();
            // A cursor may be declared without its query, for instance in a package; its query
            // span is then left at its defaults.
            if (accept(";")) return d;
            expectWord("IS", "is return");
            d.query = sqlStatement(false);
            semicolon();
            return d;
        }
        if (at("TYPE") || at("SUBTYPE")) {
            d.kind = at("TYPE") ? DeclarationKind::Type : DeclarationKind::Subtype;
            ++i_;
            d.name = name();
            expectWord("IS", "is");
            // RECORD (...), TABLE OF ..., VARRAY(n) OF ..., REF CURSOR [RETURN ...], or a base type
            d.type.at = i_;
            // Picks out the parts of the forms it knows. For any other form, and for each SUBTYPE,
            // it is the loop below that carries the cursor to the ";".
            if (d.kind == DeclarationKind::Type) typeForm(d);
            // Passes over what is left of the type. BEGIN or END here means that the ";" is
            // missing, and stopping at once keeps the scan from running into the following code.
            while (i_ < n_ && !at(";")) {
                if (at("(")) {
                    i_ = skipParens(i_);
                    continue;
                }
                if (at("BEGIN") || at("END")) fail(";");
                ++i_;
            }
            // The index of the ";", so the span type.at to type.end leaves it out.
            d.type.end = i_;
            semicolon();
            return d;
        }
        d.name = name();
        if (accept("EXCEPTION")) {
            d.kind = DeclarationKind::Exception;
            semicolon();
            return d;
        }
        // Without CONSTANT the kind stays at the default of a new Declaration.
        if (accept("CONSTANT")) d.kind = DeclarationKind::Constant;
        d.type = dataType();
        if (accept("NOT")) {
            expectWord("NULL", "null");
            d.notNull = true;
        }
        if (accept(":=") || accept("DEFAULT")) d.value = expression();
        if (!at(";")) fail(afterOperand);
        ++i_;
        return d;
    }

    // The form of a TYPE declaration after its IS, read as far as it has one: RECORD (fields),
    // TABLE OF type [NOT NULL] [INDEX BY type], VARRAY(n) OF type, REF CURSOR [RETURN type].
    void typeForm(Declaration& d)
    {
        if (accept("RECORD")) {
            d.form = TypeForm::Record;
            expectWord("(");
            for (;;) {
                Parameter f;
                f.at = i_;
                f.name = name();
                f.type = dataType();
                // For a record's field NOT NULL is checked as syntax and not stored, whereas a
                // variable keeps it in notNull.
                if (accept("NOT")) expectWord("NULL", "null");
                if (accept(":=") || accept("DEFAULT")) f.defaultValue = expression();
                d.parameters.push_back(std::move(f));
                if (accept(",")) continue;
                expectWord(")", ", ) default not :=");
                return;
            }
        }
        // TABLE must be followed by OF to count as this form; both words are then stepped over
        // together.
        if (at("TABLE") && t_[i_ + 1].is("OF")) {
            d.form = TypeForm::Table;
            i_ += 2;
            d.element = dataType();
            if (accept("NOT")) expectWord("NULL", "null");
            if (at("INDEX") && t_[i_ + 1].is("BY")) {
                i_ += 2;
                d.indexType = dataType();
            }
            return;
        }
        if (at("VARRAY") || (at("VARYING") && t_[i_ + 1].is("ARRAY"))) {
            d.form = TypeForm::Varray;
            i_ += at("VARRAY") ? 1 : 2;
            // The limit of the VARRAY is skipped, not stored. It remains within the declaration's
            // type span for whoever needs it.
            if (at("(")) i_ = skipParens(i_);
            expectWord("OF", "of");
            d.element = dataType();
            if (accept("NOT")) expectWord("NULL", "null");
            return;
        }
        // element is set only when a RETURN type is given, so a REF CURSOR without one leaves it
        // at its defaults.
        if (at("REF") && t_[i_ + 1].is("CURSOR")) {
            d.form = TypeForm::RefCursor;
            i_ += 2;
            if (accept("RETURN")) d.element = dataType();
        }
    }

    // A data type: NUMBER(10,2), VARCHAR2(20 CHAR), t.c%TYPE, c%ROWTYPE, TIMESTAMP WITH TIME ZONE ...
    TypeRef dataType()
    {
        TypeRef r;
        r.at = i_;
        // TABLE is a reserved word, so isName refuses it and it has to be let in separately.
        if (!isName(i_) && !at("TABLE"))
            fail("<an identifier> <a double-quoted delimited-identifier> table long double ref char time "
                 "timestamp interval date binary national character nchar");
        r.full = t_[i_++].text;
        // Parts after a dot are judged by the token's own isName and not by the parser's, which
        // refuses reserved words. Each part is added to full and counted in parts.
        while (at(".") && i_ + 1 < n_ && t_[i_ + 1].isName()) {
            r.full += "." + t_[i_ + 1].text;
            i_ += 2;
            ++r.parts;
        }
        // attribute says that the type is taken from something else, and rowtype which of the two
        // forms it is. The attribute's word does not go into full, so for "t.c%TYPE" full holds
        // the two parts joined by a dot.
        if (at("%") && (t_[i_ + 1].is("TYPE") || t_[i_ + 1].is("ROWTYPE"))) {
            r.rowtype = t_[i_ + 1].is("ROWTYPE");
            i_ += 2;
            r.attribute = true;
        }
        if (at("(")) i_ = skipParens(i_);
        // the words of the types written in several: LONG RAW, DOUBLE PRECISION, TIMESTAMP WITH
        // LOCAL TIME ZONE, INTERVAL DAY TO SECOND, REF CURSOR, CHARACTER VARYING ...
        while (at("WITH") || at("LOCAL") || at("TIME") || at("ZONE") || at("TO") || at("MONTH") ||
               at("SECOND") || at("YEAR") || at("DAY") || at("RAW") || at("PRECISION") || at("VARYING") ||
               at("CURSOR") || at("CHARACTER") || at("SET") || at("VARCHAR2") || at("CHAR") ||
               at("LARGE") || at("OBJECT") || at("%")) {
            // Takes the "%" with the one token after it.
            if (at("%")) {
                ++i_;
                if (i_ < n_) ++i_; // CHARSET
            } else
                ++i_;
            // A precision may follow any of these words, as in INTERVAL DAY(2) TO SECOND(6), where
            // both pairs of parentheses are skipped on different turns of the loop.
            if (at("(")) i_ = skipParens(i_);
        }
        r.end = i_;
        return r;
    }

    // ------------------------------------------------------------ blocks and statements

    // [DECLARE declarations] BEGIN statements [EXCEPTION handlers] END [label] ;
    std::shared_ptr<Block> block()
    {
        // Taken before anything is read, so a block that is nested too deep is refused at its
        // first token.
        Nest nest(nesting_, i_);
        auto b = std::make_shared<Block>();
        b->at = i_;
        if (accept("DECLARE")) b->declarations = declarations(false);
        body(*b);
        if (isName(i_)) b->endLabel = t_[i_++].text;
        semicolon();
        return b;
    }

    // BEGIN statements [EXCEPTION handlers] END
    void body(Block& b)
    {
        for (const Declaration& d : b.declarations)
            if (d.kind == DeclarationKind::Pragma && d.name == "AUTONOMOUS_TRANSACTION") b.autonomous = true;
        // Can fail only for an anonymous unit that starts with neither DECLARE nor BEGIN. The
        // other callers have seen one of those words already, and declarations(false) returns at
        // BEGIN or not at all.
        expectWord("BEGIN", declarationStart);
        b.body = statementsUntil({"EXCEPTION", "END"});
        b.handlers = handlers();
        expectWord("END", "end");
    }

    std::vector<Handler> handlers()
    {
        std::vector<Handler> out;
        if (!accept("EXCEPTION")) return out;
        if (!at("WHEN")) fail("when pragma");
        while (at("WHEN")) {
            Handler h;
            h.at = i_++;
            for (;;) {
                Name n;
                n.at = i_;
                n.full = name();
                while (accept(".")) {
                    n.full += "." + name();
                    ++n.parts;
                }
                h.names.push_back(n);
                // One handler can name several exceptions: "WHEN a OR b THEN" gives two names and
                // one body.
                if (accept("OR")) continue;
                expectWord("THEN", "then or");
                break;
            }
            // Raised for the body alone, so a RAISE without a name is accepted in it and in blocks
            // nested there. The guard lowers it again also when the body is left by an exception.
            ++handlers_;
            struct Leave {
                int& n;
                ~Leave() { --n; }
            } leave{handlers_};
            h.body = statementsUntil({"WHEN", "END"});
            out.push_back(std::move(h));
        }
        return out;
    }

    // One statement or more, up to one of the words (not consumed).
    Statements statementsUntil(std::initializer_list<const char*> stops)
    {
        Statements out;
        for (;;) {
            bool stop = false;
            for (const char* w : stops)
                if (at(w)) stop = true;
            if (stop) {
                // An empty list is recorded but not thrown: the stop word is where it belongs, so
                // the caller can carry on from it. "IF a THEN END IF;" gives one error at END and
                // the statement is still completed.
                if (out.empty()) error(Stop{i_, "PLS-00103: Encountered the symbol \"" + u_.symbolAt(i_) +
                                                    "\" when expecting one of the following: " +
                                                    statementStart});
                return out;
            }
            if (i_ >= n_) fail(statementStart);
            const size_t from = i_;
            try {
                out.push_back(statement());
            } catch (const Stop& e) {
                // An error at the end of the input cannot be stepped over, so it is passed
                // outwards and not handled at this level.
                if (e.at >= n_) throw;
                error(e);
                i_ = resync(from, e.at);
                if (!statementMayStart(i_)) throw Abandon{};
                // Keeps the statement in the list, so a branch with one bad statement does not
                // turn into an empty branch and bring a second error.
                out.emplace_back(); // keeps the place of the statement: a NULL that is never run
                out.back().at = from;
            }
        }
    }

    Statement statement()
    {
        Statement st;
        // Numbered before its parts are read, so a compound statement has a lower id than the
        // statements inside it.
        st.id = ++u_.statementCount;
        // labels <<name>>
        while (at("<") && t_[i_ + 1].is("<")) {
            // The label brackets arrive as two "<" tokens and two ">" tokens, which are therefore
            // checked one at a time.
            i_ += 2;
            st.labels.push_back(name());
            expectWord(">");
            expectWord(">");
        }
        // Set after the labels, so that errors and restrictions point at the statement's first
        // word.
        st.at = i_;
        if (at("BEGIN") || at("DECLARE")) {
            st.kind = StatementKind::Block;
            st.block = block();
            return st;
        }
        if (accept("NULL")) {
            semicolon();
            return st;
        }
        if (accept("IF")) {
            Nest nest(nesting_, st.at);
            st.kind = StatementKind::If;
            // Each condition is stored with its branch at the same index. ELSE has no condition
            // and goes into elseBranch, so the two lists keep the same length.
            st.conditions.push_back(expression());
            expectWord("THEN", beforeThen);
            st.branches.push_back(statementsUntil({"ELSIF", "ELSE", "END"}));
            while (accept("ELSIF")) {
                st.conditions.push_back(expression());
                expectWord("THEN", beforeThen);
                st.branches.push_back(statementsUntil({"ELSIF", "ELSE", "END"}));
            }
            if (accept("ELSE")) {
                st.hasElse = true;
                st.elseBranch = statementsUntil({"END"});
            }
            expectWord("END");
            expectWord("IF", "if");
            semicolon();
            return st;
        }
        if (accept("CASE")) {
            Nest nest(nesting_, st.at);
            st.kind = StatementKind::Case;
            // Without a selector the WHENs hold conditions; with one they hold values to compare
            // it with. The selector's empty span is what tells the two forms apart.
            if (!at("WHEN")) st.selector = expression();
            if (!at("WHEN")) fail("when");
            while (accept("WHEN")) {
                st.conditions.push_back(expression());
                expectWord("THEN", beforeThen);
                st.branches.push_back(statementsUntil({"WHEN", "ELSE", "END"}));
            }
            if (accept("ELSE")) {
                st.hasElse = true;
                st.elseBranch = statementsUntil({"END"});
            }
            expectWord("END");
            expectWord("CASE", "case");
            if (isName(i_)) st.label = t_[i_++].text;
            semicolon();
            return st;
        }
        if (at("LOOP") || at("WHILE") || at("FOR")) return loop(std::move(st));
        // The statement is read in full although it ends in a restriction, so that its own syntax
        // errors are reported and reading resumes after its ";".
        if (accept("FORALL")) {
            st.kind = StatementKind::Forall;
            st.name.at = i_;
            st.name.full = name();
            expectWord("IN");
            // The number of expressions shows the form: INDICES OF and VALUES OF give one, a range
            // gives its lower and upper bound.
            if (accept("INDICES") || accept("VALUES")) {
                expectWord("OF");
                st.exprs.push_back(expression());
            } else {
                st.exprs.push_back(expression());
                expectWord("..", "..");
                st.exprs.push_back(expression());
            }
            accept("SAVE");
            accept("EXCEPTIONS");
            st.sql = sqlStatement(true);
            semicolon();
            restriction(st.at, "FORALL");
            return st;
        }
        if (at("EXIT") || at("CONTINUE")) {
            st.kind = at("EXIT") ? StatementKind::Exit : StatementKind::Continue;
            ++i_;
            if (isName(i_) && !at("WHEN")) st.label = t_[i_++].text;
            if (accept("WHEN")) st.conditions.push_back(expression());
            if (!at(";")) fail(afterOperand);
            semicolon();
            // At most one remark is made per statement. Being outside any loop comes first, as the
            // others matter only for a loop that exists, and CONTINUE takes precedence over a
            // label.
            if (loops_ == 0)
                u_.restrictions.push_back(
                    {st.at, "PLS-00376: illegal EXIT/CONTINUE statement; it must appear inside a loop"});
            else if (st.kind == StatementKind::Continue)
                restriction(st.at, "CONTINUE");
            else if (!st.label.empty())
                restriction(st.at, "EXIT with a label");
            return st;
        }
        if (accept("GOTO")) {
            st.kind = StatementKind::Goto;
            st.label = name();
            semicolon();
            restriction(st.at, "GOTO");
            return st;
        }
        if (accept("RAISE")) {
            st.kind = StatementKind::Raise;
            if (!at(";")) {
                st.name.at = i_;
                st.name.full = name();
                while (accept(".")) {
                    st.name.full += "." + name();
                    ++st.name.parts;
                }
            }
            semicolon();
            // An empty name stands for the form that raises the current exception again, which has
            // a meaning only while a handler is being run.
            if (st.name.full.empty() && handlers_ == 0)
                u_.restrictions.push_back(
                    {st.at, "PLS-00367: a RAISE statement with no exception name must be inside an exception "
                            "handler"});
            return st;
        }
        if (accept("RETURN")) {
            st.kind = StatementKind::Return;
            if (!at(";")) st.exprs.push_back(expression());
            if (!at(";")) fail(afterOperand);
            semicolon();
            return st;
        }
        if (accept("OPEN")) {
            st.kind = StatementKind::Open;
            st.name = reference();
            if (accept("FOR")) {
                if (at("SELECT") || at("WITH")) {
                    st.sql = sqlStatement(false);
                } else {
                    st.exprs.push_back(expression());
                    // exprs[0] is the text of the query and the binds follow from index 1, since
                    // expressionList appends to the list it is given.
                    if (accept("USING") && expressionList(st.exprs))
                        restriction(st.at, "OPEN FOR with OUT binds");
                }
            }
            semicolon();
            return st;
        }
        if (accept("FETCH")) {
            st.kind = StatementKind::Fetch;
            st.name = reference();
            if (accept("BULK")) {
                expectWord("COLLECT");
                st.bulk = true;
            }
            expectWord("INTO", "into bulk");
            st.into = targets();
            // The limit is the only expression a FETCH can hold, so an empty exprs means that it
            // has none.
            if (accept("LIMIT")) st.exprs.push_back(expression());
            semicolon();
            return st;
        }
        if (accept("CLOSE")) {
            st.kind = StatementKind::Close;
            st.name = reference();
            semicolon();
            return st;
        }
        if (at("EXECUTE") && t_[i_ + 1].is("IMMEDIATE")) {
            st.kind = StatementKind::ExecuteImmediate;
            i_ += 2;
            st.exprs.push_back(expression());
            bool returning = false, outBinds = false;
            // The clauses are taken in whatever order they come. The statement's text is already
            // in exprs[0], and the binds of USING are added behind it.
            while (at("INTO") || at("USING") || at("RETURNING") || at("RETURN") || at("BULK")) {
                if (accept("BULK")) {
                    expectWord("COLLECT");
                    st.bulk = true;
                }
                if (accept("INTO")) {
                    st.into = targets();
                    continue;
                }
                if (at("RETURNING") || at("RETURN")) returning = true;
                ++i_;
                if (accept("INTO")) {
                    st.into = targets();
                    continue;
                }
                // The call stands on the left of || on purpose: with outBinds first, a true value
                // would skip the call and leave the list unread.
                outBinds = expressionList(st.exprs) || outBinds;
            }
            semicolon();
            // One restriction is enough to refuse the statement, so only the first that applies is
            // noted.
            if (st.bulk) restriction(st.at, "EXECUTE IMMEDIATE with BULK COLLECT");
            else if (returning) restriction(st.at, "EXECUTE IMMEDIATE with RETURNING");
            else if (outBinds) restriction(st.at, "EXECUTE IMMEDIATE with OUT binds");
            return st;
        }
        if (at("PIPE") && t_[i_ + 1].is("ROW")) {
            st.kind = StatementKind::PipeRow;
            i_ += 2;
            expectWord("(");
            st.exprs.push_back(expression());
            expectWord(")");
            semicolon();
            restriction(st.at, "PIPE ROW");
            return st;
        }
        // These words are looked for before the branch for plain names below, because COMMIT,
        // ROLLBACK, SAVEPOINT, LOCK and MERGE would pass isName and be read as procedure calls.
        // SET counts only together with TRANSACTION, so it can still be a name.
        if (at("SELECT") || at("WITH") || at("INSERT") || at("UPDATE") || at("DELETE") || at("MERGE") ||
            at("COMMIT") || at("ROLLBACK") || at("SAVEPOINT") || at("LOCK") ||
            (at("SET") && t_[i_ + 1].is("TRANSACTION"))) {
            st.kind = StatementKind::Sql;
            const bool setTransaction = at("SET");
            st.sql = sqlStatement(true);
            semicolon();
            if (setTransaction) restriction(st.at, "SET TRANSACTION");
            return st;
        }
        // A name alone does not tell an assignment from a call. The whole reference is read first,
        // with indexes and arguments, and the token after it decides.
        if (atKind(Token::Bind) || isName(i_) || at("SQL")) {
            st.name = reference();
            if (accept(":=")) {
                st.kind = StatementKind::Assign;
                st.exprs.push_back(expression());
                if (!at(";")) fail(afterOperand);
                semicolon();
                return st;
            }
            // A bind variable can be assigned to but not called, so anything other than ":=" after
            // it is an error.
            if (st.name.bind) fail(":= . ( @ % ; indicator");
            st.kind = StatementKind::Call;
            if (!at(";")) fail(afterName);
            // the call's arguments: the tokens after its name
            size_t k = st.at;
            // reference() has only skipped the arguments, so their place is searched for again
            // from the statement's start. For "p.q(1, 2);" with p at index 0, k stops at 3 and i_
            // is 8: the span [3, 8) holds the arguments with both parentheses.
            while (k < i_ && !t_[k].is("("))
                ++k;
            // A call written without parentheses leaves exprs empty.
            if (k < i_) st.exprs.push_back(Expr{k, i_, {}});
            semicolon();
            return st;
        }
        fail(statementStart);
    }

    // A name that a statement starts with or works on: a.b.c(args)(index)%attr, or :bind.field.
    Name reference()
    {
        Name r;
        r.at = i_;
        // After a bind only ".field" parts are read; no index, arguments or attribute can follow.
        if (atKind(Token::Bind)) {
            r.bind = true;
            r.full = t_[i_++].text;
            while (accept(".")) {
                r.full += "." + name();
                ++r.parts;
            }
            return r;
        }
        r.full = name();
        nameRest(r);
        return r;
    }

    // What follows a name's first part: .part, (arguments), %attribute and @link, as often as they come.
    void nameRest(Name& r)
    {
        // The parts can come in any order and number, as in a call whose result is indexed and
        // then asked for a field: f(x)(1).c. Each turn takes one part and the first token that
        // fits none ends the name.
        for (;;) {
            if (at(".") && i_ + 1 < n_ && t_[i_ + 1].isName()) {
                r.full += "." + t_[i_ + 1].text;
                i_ += 2;
                ++r.parts;
                continue;
            }
            // The contents are checked for balance alone, and neither the arguments nor the names
            // in them are stored. The call flag is set for an index just as for arguments, as the
            // two look the same here.
            if (at("(")) {
                i_ = skipParens(i_);
                r.call = true;
                continue;
            }
            // Records that there is an attribute but not which one; that has to be read from the
            // tokens again.
            if (at("%") && i_ + 1 < n_ && t_[i_ + 1].kind == Token::Ident) {
                i_ += 2;
                r.attribute = true;
                continue;
            }
            // The link is stepped over and leaves no trace in the Name.
            if (at("@") && i_ + 1 < n_ && t_[i_ + 1].isName()) {
                i_ += 2;
                continue;
            }
            return;
        }
    }

    // INTO a, b.c, :x
    std::vector<Name> targets()
    {
        std::vector<Name> out;
        for (;;) {
            out.push_back(reference());
            if (!accept(",")) return out;
        }
    }

    // Receives the statement with its id, labels and position already set, and fills in the rest.
    // The LOOP of a header is only looked at there and is consumed in one place for all forms.
    Statement loop(Statement st)
    {
        Nest nest(nesting_, st.at);
        st.kind = StatementKind::Loop;
        if (accept("WHILE")) {
            st.kind = StatementKind::While;
            st.conditions.push_back(expression());
            if (!at("LOOP")) fail(beforeLoop);
        } else if (accept("FOR")) {
            st.name.at = i_;
            st.name.full = name();
            expectWord("IN", "in");
            st.reverse = accept("REVERSE");
            // Only a "(" directly followed by SELECT or WITH is a query; any other "(" starts an
            // expression, such as the lower bound of a range.
            if (at("(") && (t_[i_ + 1].is("SELECT") || t_[i_ + 1].is("WITH"))) {
                st.kind = StatementKind::ForQuery;
                const size_t open = i_;
                i_ = skipQuery(i_);
                // The span leaves out the parentheses. With "(" at 10 and its ")" at 20, i_ is 21
                // after the skip, which gives b = 11 and e = 20, and e is exclusive.
                st.sql.b = open + 1;
                st.sql.e = i_ - 1;
                st.sql.select = true;
            } else {
                // A cursor's name and a range's lower bound are both expressions, so one is read
                // before it is known which it is. The ".." after it decides.
                Expr first = expression();
                if (accept("..")) {
                    st.kind = StatementKind::ForRange;
                    st.exprs.push_back(std::move(first));
                    st.exprs.push_back(expression());
                } else {
                    st.kind = StatementKind::ForCursor;
                    st.exprs.push_back(std::move(first));
                }
            }
            if (!at("LOOP")) fail(beforeLoop);
        }
        expectWord("LOOP");
        // Raised for the body alone and lowered by the guard below, also when a Stop leaves the
        // loop.
        ++loops_;
        struct Leave {
            int& n;
            ~Leave() { --n; }
        } leave{loops_};
        st.branches.push_back(statementsUntil({"END"}));
        expectWord("END");
        expectWord("LOOP", "loop");
        if (isName(i_)) st.label = t_[i_++].text;
        semicolon();
        return st;
    }

    // Whether token k starts a PL/SQL statement that no SQL statement holds: COMMIT, ROLLBACK,
    // IF, WHILE, RAISE, an assignment, or a DML keyword at the start of a line (FOR UPDATE,
    // ON DELETE and UPDATE OF stay SQL).
    bool endsSqlStatement(size_t from, size_t k) const
    {
        // Asked by sqlStatement only for tokens outside parentheses and after the first one. A hit
        // means that the ";" of the SQL statement before it is missing.
        const Token& tk = t_[k];
        if (tk.is("COMMIT") || tk.is("ROLLBACK") || tk.is("IF") || tk.is("WHILE") || tk.is("RAISE"))
            return true;
        // A name followed by ":=" is the start of an assignment, which cannot be part of SQL.
        if (k + 1 < n_ && t_[k + 1].is(":=") && tk.isName()) return true;
        // (a MERGE holds its UPDATE, DELETE and INSERT)
        if (lineStart(k) && !t_[from].is("MERGE") &&
            (tk.is("UPDATE") || tk.is("DELETE") || tk.is("INSERT") || tk.is("MERGE")))
            return !t_[k - 1].is("FOR") && !t_[k - 1].is("ON") && !t_[k - 1].is("OF");
        return false;
    }
    // Looks for a line break between the start of the previous token and the start of this one.
    // When the text has none, find gives npos, which is greater than any position, and the result
    // is false.
    bool lineStart(size_t k) const { return k > 0 && u_.text.find('\n', t_[k - 1].pos) < t_[k].pos; }
    // Whether the name at k, first on its line, is a procedure call that follows a DML statement
    // whose ";" is missing: after a complete operand, a name that goes on with "(" or ".".
    bool callAfterDml(size_t from, size_t k) const
    {
        // Restricted to DML, so a query whose select list continues on a new line with a function
        // call is not cut there.
        if (!(t_[from].is("UPDATE") || t_[from].is("DELETE") || t_[from].is("INSERT") || t_[from].is("MERGE")))
            return false;
        if (!lineStart(k) || !isName(k) || !(t_[k + 1].is("(") || t_[k + 1].is("."))) return false;
        // the words of DML and of its queries that a "(" or "." may follow: SET (a, b) = ...,
        // PARTITION (p), LOG ERRORS, ... OVER (ORDER BY ...), PIVOT (...)
        for (const char* w : {"SET", "PARTITION", "SUBPARTITION", "LOG", "RETURNING", "RETURN", "OVER", "KEEP",
                              "PIVOT", "UNPIVOT", "SAMPLE", "MODEL", "MATCH_RECOGNIZE", "SEARCH", "CYCLE"})
            if (t_[k].is(w)) return false;
        // The token before must be able to end an expression. In "WHERE id = 5" followed by a line
        // "log_it(1)" the 5 does, so the call is reported; after "SET a = 1," the comma does not,
        // and f(2) on the next line stays part of the statement.
        const Token& p = t_[k - 1];
        return p.kind == Token::Number || p.kind == Token::String || p.kind == Token::Bind || p.is(")") ||
               isName(k - 1);
    }

    // A SQL statement up to its ";" (not consumed): its span, its INTO targets, the names in it.
    SqlText sqlStatement(bool needsInto)
    {
        SqlText sql;
        const size_t from = i_;
        sql.b = from;
        sql.select = t_[from].is("SELECT") || t_[from].is("WITH");
        int depth = 0;
        // Open CASE expressions. Without this count the END of a CASE would be taken for the END
        // of the enclosing block.
        int cases = 0;
        size_t k = from;
        for (; k < n_; ++k) {
            const Token& tk = t_[k];
            if (tk.is("(")) {
                ++depth;
                continue;
            }
            if (tk.is(")")) {
                // A ")" with no "(" inside this statement.
                if (--depth < 0) failAt(k, ";");
                continue;
            }
            if (tk.is("CASE")) ++cases;
            if (tk.is("END")) {
                // Inner CASEs are counted as well, so each END is matched with one CASE before it.
                if (cases > 0) {
                    --cases;
                    continue;
                }
                failAt(k, ";");
            }
            // Collects names that may turn out to be PL/SQL variables: the first part of a dotted
            // name but not the later ones, and no name followed by "(". This comes before the
            // depth test so that names inside parentheses are included. Index k - 1 exists because
            // a SQL statement is always read after at least one earlier token.
            if (isName(k) && !t_[k - 1].is(".") && !t_[k + 1].is("(")) sql.names.push_back(k);
            // The tests below are for the statement itself: an INTO or a keyword inside
            // parentheses does not count.
            if (depth > 0) continue;
            if (tk.is(";")) break;
            if (tk.is("BEGIN") || tk.is("DECLARE") || tk.is("ELSIF") || tk.is("EXCEPTION") || tk.is("LOOP"))
                failAt(k, ";");
            if (k > from && callAfterDml(from, k)) failAt(k, afterSqlOperand);
            // a statement's keyword inside: the SQL statement before it lacks its ";"
            if (k > from && endsSqlStatement(from, k)) {
                // No error is thrown here. The index of the word that starts the next statement is
                // kept, and the span is extended to the next ";", so it covers both; whoever uses
                // the SqlText has to look at runsInto.
                sql.runsInto = k;
                while (k < n_ && !t_[k].is(";"))
                    ++k;
                break;
            }
            // The INTO of INSERT INTO and MERGE INTO names a table. Any other one names variables,
            // as in SELECT ... INTO or RETURNING ... INTO.
            if (tk.is("INTO") && k > from && !t_[k - 1].is("INSERT") && !t_[k - 1].is("MERGE")) {
                sql.hasInto = true;
                // targets() reads at the cursor, while this scan runs on k. The cursor is lent to
                // it and put back afterwards.
                const size_t save = i_;
                i_ = k + 1;
                for (const Name& n : targets())
                    sql.into.push_back(n);
                // One less than the token after the targets, because the loop adds 1. With INTO at
                // 10 and "a, b" at 11 to 13, i_ is 14 and k becomes 13, so the scan resumes at 14
                // and the targets do not end up in names.
                k = i_ - 1;
                i_ = save;
            }
        }
        if (k >= n_) failAt(n_, ";");
        // The index of the ";", which is not part of the span and is left for the caller to
        // consume.
        sql.e = k;
        i_ = k;
        if (!needsInto && !at(";")) fail(";");
        return sql;
    }

    // ------------------------------------------------------------ expressions

    // [IN] [OUT] expression, ...: whether an OUT bind is among them.
    bool expressionList(std::vector<Expr>& out)
    {
        // Appends to the caller's list, which may already hold the statement's text. An OUT is
        // only reported back for the whole list, not marked on its expression.
        bool outBind = false;
        for (;;) {
            accept("IN");
            if (accept("OUT")) outBind = true;
            out.push_back(expression());
            if (!accept(",")) return outBind;
        }
    }

    // The syntax of one expression (operands between operators, balanced parentheses, the
    // words of its forms) and the names it uses; the span is what a statement keeps.
    Expr expression()
    {
        Expr x;
        x.b = i_;
        // Taken before the operands are read, so expressions nested in parentheses or in a CASE
        // get higher ids than the one around them.
        x.id = ++u_.expressionCount;
        // The reading alternates between operands and operators and builds no precedence: "a + b *
        // 2" is accepted as three operands with two operators between them. It stops at the first
        // token that continues nothing, and it is up to the caller whether that token may follow.
        bool needOperand = true;
        for (;;) {
            if (needOperand) operand(x);
            needOperand = true;
            // postfix forms
            for (;;) {
                if (at("IS")) {
                    ++i_;
                    accept("NOT");
                    if (accept("NULL") || accept("EMPTY")) continue;
                    if (accept("A")) {
                        expectWord("SET");
                        continue;
                    }
                    fail("null not empty a of");
                }
                // NOT is taken only when one of these words comes next. Elsewhere it stays in
                // place, as in "x NUMBER NOT NULL", where it is not part of an expression.
                if (at("NOT") && (t_[i_ + 1].is("BETWEEN") || t_[i_ + 1].is("IN") || t_[i_ + 1].is("LIKE"))) ++i_;
                if (accept("BETWEEN")) {
                    operand(x);
                    // This AND belongs to BETWEEN and is consumed here, so that the operator test
                    // below does not take it for the logical one.
                    expectWord("AND", "and");
                    operand(x);
                    continue;
                }
                if (accept("IN")) {
                    if (!at("(")) fail("(");
                    // The list is checked for balanced parentheses only, so names in it are not
                    // added to x.names. The same skip serves a list of values and a subquery.
                    i_ = skipParens(i_);
                    continue;
                }
                if (accept("LIKE")) {
                    operand(x);
                    if (accept("ESCAPE")) operand(x);
                    continue;
                }
                break;
            }
            if (at("=") || at("!=") || at("<>") || at("<") || at(">") || at("<=") || at(">=")) {
                ++i_;
                // x = ANY (...), x > ALL (...)
                if ((at("ANY") || at("ALL") || at("SOME")) && t_[i_ + 1].is("(")) {
                    // The quantifier and its parentheses are the complete right side of the
                    // comparison. needOperand is cleared so that the next turn goes straight to
                    // what may follow it.
                    i_ = skipParens(i_ + 1);
                    needOperand = false;
                }
                continue;
            }
            if (at("+") || at("-") || at("*") || at("/") || at("||") || at("**") || at("AND") || at("OR") ||
                at("MOD") || at("REM")) {
                ++i_;
                continue;
            }
            // One past the last token of the expression, so b to e is a half-open span.
            x.e = i_;
            return x;
        }
    }

    void operand(Expr& x)
    {
        // Takes any run of prefix operators, so "NOT -x" needs no nesting.
        while (at("NOT") || at("-") || at("+") || at("PRIOR"))
            ++i_;
        if (i_ >= n_) fail(operandStart);
        const Token& tk = t_[i_];
        if (tk.kind == Token::Number || tk.kind == Token::String) {
            ++i_;
            return;
        }
        if (tk.kind == Token::Bind) {
            ++i_;
            // A field of a bind is passed over; binds are not entered in x.names.
            while (accept("."))
                name();
            return;
        }
        if (tk.is("NULL") || tk.is("TRUE") || tk.is("FALSE")) {
            ++i_;
            return;
        }
        // DATE and TIMESTAMP introduce a literal only in front of a string. Otherwise they go on
        // to be read as ordinary names.
        if ((tk.is("DATE") || tk.is("TIMESTAMP")) && t_[i_ + 1].kind == Token::String) {
            i_ += 2;
            return;
        }
        if (tk.is("INTERVAL") && t_[i_ + 1].kind == Token::String) {
            i_ += 2;
            // Takes the qualifier after the string word by word, as in DAY(2) TO SECOND(3), with
            // any precision skipped as a balanced pair.
            while (at("YEAR") || at("MONTH") || at("DAY") || at("HOUR") || at("MINUTE") || at("SECOND") ||
                   at("TO") || at("("))
                if (at("("))
                    i_ = skipParens(i_);
                else
                    ++i_;
            return;
        }
        // parentheses and CASEs nested deeper than SQL takes are left to SQL's own check, which
        // refuses them (read here, they would take the stack)
        if (expressionDepth_ >= maxExpressionDepth && (tk.is("(") || tk.is("CASE"))) {
            // At 40 open levels the next "(" or CASE is jumped over as a whole: no error is
            // raised, the names in it are not collected, and the span still covers it.
            i_ = tk.is("(") ? skipParens(i_) : skipCase(i_);
            return;
        }
        // The count is raised in the initializer and lowered on every way out of the operand, an
        // exception included.
        struct Deeper {
            int& d;
            ~Deeper() { --d; }
        } deeper{++expressionDepth_};
        if (tk.is("(")) {
            // A subquery is checked for balance only and adds no names to the expression.
            if (t_[i_ + 1].is("SELECT") || t_[i_ + 1].is("WITH")) {
                i_ = skipQuery(i_);
                return;
            }
            ++i_;
            Expr inner = expression();
            // Names found inside are handed to the enclosing expression, so x.names of the
            // outermost one covers what its nested parentheses use.
            x.names.insert(x.names.end(), inner.names.begin(), inner.names.end());
            // Commas allow a row of values such as (a, b).
            while (accept(",")) {
                inner = expression();
                x.names.insert(x.names.end(), inner.names.begin(), inner.names.end());
            }
            expectWord(")", ") , * & - + / at mod remainder rem <an exponent (**)> and or || multiset");
            return;
        }
        if (tk.is("CASE")) {
            ++i_;
            // Passes on the names of the selector, the conditions and the results in the order in
            // which they are read.
            auto take = [&](const Expr& inner) { x.names.insert(x.names.end(), inner.names.begin(), inner.names.end()); };
            if (!at("WHEN")) take(expression());
            if (!at("WHEN")) fail("when");
            while (accept("WHEN")) {
                take(expression());
                expectWord("THEN", beforeThen);
                take(expression());
            }
            if (accept("ELSE")) take(expression());
            // A CASE expression closes with END alone, while the statement of that name needs END
            // CASE.
            expectWord("END", "end");
            return;
        }
        if (tk.is("EXISTS") && t_[i_ + 1].is("(")) {
            i_ = skipParens(i_ + 1);
            return;
        }
        if (tk.is("SQL") && t_[i_ + 1].is("%")) {
            // Three tokens: SQL, "%" and the attribute's name.
            i_ += 3;
            return;
        }
        // Reserved words end up here, so "x := THEN" is reported at THEN with the list of what can
        // start an operand.
        if (!isName(i_)) fail(operandStart);
        // name[.name...][(args)][%attr]
        Name r;
        r.at = i_;
        r.full = t_[i_++].text;
        // Reads past indexes, arguments and attributes. Only the leading name is recorded, not the
        // names used in its arguments.
        nameRest(r);
        x.names.push_back(std::move(r));
    }
};

} // namespace

std::pair<int, int> Unit::lineColumn(size_t k) const
{
    // An index at or past the end gives the place just after the last token, so an "end-of-file"
    // error points behind the text that was read. Without any tokens the position is 0.
    const size_t n = endIndex(tokens);
    size_t pos = 0;
    if (k < n)
        pos = tokens[k].pos;
    else if (n > 0)
        pos = tokens[n - 1].pos + tokens[n - 1].raw.size();
    return ddl::lineColumnAt(text, pos);
}

// Names the token for a message: an identifier by its text, everything else as it was written, so
// a string keeps its quotes.
std::string Unit::symbolAt(size_t k) const
{
    if (k >= endIndex(tokens)) return "end-of-file";
    const Token& t = tokens[k];
    if (t.kind == Token::String) return t.raw;
    return t.kind == Token::Ident ? t.text : t.raw;
}

// Syntax errors do not make this throw or return null. They are in the unit's errors, next to
// whatever part of the tree was built, and callers have to check them.
std::shared_ptr<const Unit> parsePlsql(const std::string& type, const std::string& text)
{
    auto u = std::make_shared<Unit>();
    u->type = type;
    u->text = text;
    // The tokens have to be in place before the parser is created, since its constructor takes a
    // reference to them and works out where they end.
    u->tokens = tokenize(text); // OraError for an unterminated literal
    Parser(*u).parse();
    return u;
}

} // namespace zelvar::embedded::plsql
