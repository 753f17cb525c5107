#pragma once
// Makes an edit take capitals only: what is typed or pasted is upper-cased.
#include <QValidator>

namespace zelvar::shell {

class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace zelvar::shell
