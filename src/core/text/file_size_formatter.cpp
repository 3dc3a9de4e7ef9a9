#include "core/text/file_size_formatter.h"

#include <QLocale>

#include <unicode/numberformatter.h>

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr std::array kUnits{"B", "KB", "MB", "GB", "TB"};

// The root locale's symbols give "." and no grouping; formatters are immutable and thread-safe.
const icu::number::LocalizedNumberFormatter& formatter(int fractionDigits)
{
    using namespace icu::number;
    static const LocalizedNumberFormatter whole = NumberFormatter::withLocale(icu::Locale::getRoot())
                                                      .precision(Precision::maxFraction(0))
                                                      .roundingMode(UNUM_ROUND_HALFEVEN)
                                                      .grouping(UNUM_GROUPING_OFF);
    static const LocalizedNumberFormatter oneDecimal = NumberFormatter::withLocale(icu::Locale::getRoot())
                                                           .precision(Precision::maxFraction(1))
                                                           .roundingMode(UNUM_ROUND_HALFEVEN)
                                                           .grouping(UNUM_GROUPING_OFF);
    return fractionDigits == 0 ? whole : oneDecimal;
}

QString format(double value, int fractionDigits)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = formatter(fractionDigits).formatDouble(value, status).toString(status);
    if (U_FAILURE(status))
        return QString::number(value, 'f', fractionDigits);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

QString FileSizeFormatter::readableFileSize(qint64 size)
{
    if (size < 0)
        return QString::number(size);
    return readableFileSize(static_cast<double>(size));
}

QString FileSizeFormatter::readableFileSize(double size)
{
    if (std::isnan(size))
        return u"NaN"_s;
    if (size < 0)
        return QString::number(size, 'g', QLocale::FloatingPointShortest);
    if (size == 0)
        return u"0 B"_s;
    // Rates below one byte and sizes from 1024 TB on have no unit of their own: they stay in the
    // nearest unit of the table.
    const double exponent = std::floor(std::log(size) / std::log(1024.0));
    const int i = exponent < 0 ? 0 : exponent > 4 ? 4 : static_cast<int>(exponent);
    const double quotient = size / std::pow(1024.0, i);
    return format(quotient, i < 2 ? 0 : 1) + u' ' + QLatin1StringView(kUnits[i]);
}
