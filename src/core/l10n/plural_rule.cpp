#include "core/l10n/plural_rule.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>

PluralRule::PluralRule(const QString& localeName)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::PluralRules> rules(
        icu::PluralRules::forLocale(icu::Locale(localeName.toLatin1().constData()), status));
    if (U_SUCCESS(status))
        _rules = std::move(rules);
}

PluralRule::~PluralRule() = default;

PluralForm PluralRule::formFor(qint64 count) const
{
    if (count == 0)
        return PluralForm::Zero;
    if (count == 1)
        return PluralForm::One;
    if (!_rules)
        return PluralForm::Other;
    const icu::UnicodeString category = _rules->select(static_cast<double>(count));
    if (category == icu::UnicodeString(u"zero"))
        return PluralForm::Zero;
    if (category == icu::UnicodeString(u"one"))
        return PluralForm::One;
    return PluralForm::Other;
}
