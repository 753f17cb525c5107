#pragma once
// The object filter of a data-pump job: EXCLUDE=kind[:"name clause"] or
// INCLUDE=kind[:"name clause"]. The name clause is a condition on the object's name
// ("= 'EMP'", "IN ('A','B')", "LIKE 'X%'", each also negated); it is read and matched
// here, never run as SQL, and any other form is refused.
#include <QList>
#include <QString>
#include <QStringList>

namespace zelvar::tools {

class ObjectFilter {
public:
    // The object kinds a dump holds: TABLE, INDEX, CONSTRAINT, REF_CONSTRAINT, GRANT,
    // COMMENT, TRIGGER, VIEW, SEQUENCE, SYNONYM, PROCEDURE, FUNCTION, PACKAGE, TYPE.
    static const QStringList& kinds();

    // Reads the values of EXCLUDE (include false) or INCLUDE; false with the error lines.
    bool parse(const QStringList& values, bool include, QStringList* errors);
    bool isEmpty() const { return rules_.isEmpty(); }
    // Whether an object of the kind and name goes into the job. A table's indexes,
    // constraints, grants, comments and triggers (and an object's grants) go with it unless
    // excluded themselves: INCLUDE of the table takes them along, all of them unless their
    // own kind is included by name as well.
    bool wanted(const QString& kind, const QString& name) const;
    bool dependentWanted(const QString& kind, const QString& name) const;

private:
    struct Rule {
        QString kind;
        enum Op { Any, Equal, In, Like } op = Any;
        bool negated = false;
        QStringList names; // the literals of =, IN and LIKE
        bool matches(const QString& name) const;
    };
    bool matched(const QString& kind, const QString& name) const;
    static bool parseClause(const QString& text, Rule* rule);

    QList<Rule> rules_;
    bool include_ = false;
};

} // namespace zelvar::tools
