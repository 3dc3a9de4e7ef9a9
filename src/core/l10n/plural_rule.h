#pragma once

#include <QString>

#include <unicode/uversion.h>

#include <memory>

U_NAMESPACE_BEGIN
class PluralRules;
U_NAMESPACE_END

enum class PluralForm { Zero, One, Other };

// Picks the zero, one or other form of a message for a count. 0 and 1 are decided before the
// locale's plural rule, so a language whose rule puts 0 among "one" (French) still says "none".
class PluralRule {
public:
    // A locale without plural data of its own gets the default rule (every count is "other").
    explicit PluralRule(const QString& localeName);
    ~PluralRule();
    PluralRule(const PluralRule&) = delete;
    PluralRule& operator=(const PluralRule&) = delete;

    PluralForm formFor(qint64 count) const;

private:
    std::unique_ptr<icu::PluralRules> _rules;
};
