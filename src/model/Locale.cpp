#include "Locale.h"

#include <atomic>
#include <clocale>

namespace {
// Atomic: the generator's threads may ask for it first at the same time.
std::atomic<char> GDecimal{0};

char Load()
{
    const std::lconv* Conv = std::localeconv();
    const char Decimal = (Conv && Conv->decimal_point && Conv->decimal_point[0]) ? Conv->decimal_point[0] : '.';
    GDecimal.store(Decimal, std::memory_order_relaxed);
    return Decimal;
}
} // namespace

char SystemDecimalSeparator()
{
    const char Decimal = GDecimal.load(std::memory_order_relaxed);
    return Decimal ? Decimal : Load();
}

char SystemListSeparator()
{
    return SystemDecimalSeparator() == ',' ? ';' : ',';
}

void RefreshLocaleSeparators()
{
    Load();
}
