// Tells the catalogue generator which counts besides 0 and 1 each locale's plural rule gives the "one" and
// the "zero" category, with the same ICU the program uses at run time. A form that spells out its number
// ("1 file", "No files") is only right where no other count reaches it.
//
// Usage: vantyx_plural_probe <locale>...   Prints per locale: "<locale> one=<n>,... zero=<n>,..." (the
// first few such counts, empty when there are none).
#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <cstdio>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    constexpr int kLastCount = 10000; // past every period of the integer rules (n % 10, % 100, % 1000)
    constexpr int kShown = 3;
    for (int i = 1; i < argc; ++i) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icu::Locale(argv[i]), status));
        std::string one, zero;
        int ones = 0, zeros = 0;
        // A locale without rules of its own puts every count under "other", as the program does.
        for (int n = 2; U_SUCCESS(status) && n <= kLastCount && (ones < kShown || zeros < kShown); ++n) {
            const icu::UnicodeString category = rules->select(static_cast<double>(n));
            if (category == icu::UnicodeString(u"one") && ones < kShown)
                one += (ones++ ? "," : "") + std::to_string(n);
            else if (category == icu::UnicodeString(u"zero") && zeros < kShown)
                zero += (zeros++ ? "," : "") + std::to_string(n);
        }
        std::printf("%s one=%s zero=%s\n", argv[i], one.c_str(), zero.c_str());
    }
    return 0;
}
