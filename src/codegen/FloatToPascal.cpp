#include "CellValueEmitter.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <limits>
#include <system_error>

char* ShortestDouble(char* First, char* Last, double Value)
{
    // Most numbers in workbooks are integers. std::to_chars writes them in
    // plain digits unless the exponent form is shorter (1e+06 for 1000000),
    // preferring plain digits on a tie; the same rule is applied here to
    // integers below 2^53, where plain digits are exact.
    if (std::fabs(Value) < 9007199254740992.0 && Value == std::trunc(Value) && !(Value == 0 && std::signbit(Value))) {
        const auto N = static_cast<int64_t>(Value);
        uint64_t Magnitude = N < 0 ? static_cast<uint64_t>(-N) : static_cast<uint64_t>(N);
        int Digits = 0;
        int Trailing = 0;
        bool SeenNonZero = false;
        for (uint64_t M = Magnitude; M != 0; M /= 10) {
            ++Digits;
            if (!SeenNonZero && M % 10 == 0)
                ++Trailing;
            else
                SeenNonZero = true;
        }
        if (Digits == 0)
            Digits = 1;
        const int Mantissa = Digits - Trailing;
        // "d.ddde+XX": the exponent of an integer below 2^53 has two digits.
        const int ExponentForm = Mantissa + (Mantissa > 1 ? 1 : 0) + 4;
        if (Digits <= ExponentForm)
            return std::to_chars(First, Last, N).ptr;
    }
    return std::to_chars(First, Last, Value).ptr;
}

namespace {

// Whether Text reads back as Value both in a correctly rounding reader and
// through 80-bit extended precision. Free Pascal on x86 reads every real
// literal into an extended (64 significant bits) and rounds that to the
// double: a text that lies close to the middle between two doubles can round
// twice and land one bit off (12020.2107744379 gives 12020.210774437899).
// Where long double is not the 80-bit format the second check cannot be
// made and only the first is.
bool ReadsBackExactly(const char* First, const char* Last, double Value)
{
    double Plain;
    const auto [End, Ec] = std::from_chars(First, Last, Plain);
    if (Ec != std::errc() || End != Last || Plain != Value)
        return false;
    if constexpr (std::numeric_limits<long double>::digits == 64) {
        long double Extended;
        const auto [XEnd, XEc] = std::from_chars(First, Last, Extended);
        if (XEc != std::errc() || XEnd != Last || static_cast<double>(Extended) != Value)
            return false;
    }
    return true;
}

// A quick proof that Text (as std::to_chars writes it: optional sign,
// digits, optional point and digits, optional exponent) reads back as the
// finite Value both ways, without parsing it in full; false when the proof
// does not apply, which settles nothing.
//
// Text is N * 10^K. With at most 19 significant digits and |K| <= 27, N and
// 10^|K| are exact in an extended, so X = N * 10^K (or N / 10^-K) computed
// in extended is off the text's exact value by at most one extended
// rounding: 2^-63 relative, under 1/1024 of the gap between neighbouring
// doubles. Both readers come back with Value when the text is nearer to
// Value than to the middle between Value and its neighbour on that side:
// the correctly rounding reader at once, and the extended reader because
// its first rounding moves the text by at most half an extended unit (also
// under 1/1024 of the gap), which cannot carry it onto or past the middle,
// itself an extended. So Value is proven when |X - Value| is below half the
// gap less 1/256 of it, a margin that covers both errors with room to spare.
bool SurelyReadsBack(const char* First, const char* Last, double Value)
{
    if constexpr (std::numeric_limits<long double>::digits != 64)
        return false;
    uint64_t N = 0;
    int Significant = 0;
    int Exponent = 0; // the power of ten of N's last digit
    const char* P = First;
    if (P < Last && *P == '-')
        ++P;
    bool AfterPoint = false;
    for (; P < Last && *P != 'e'; ++P) {
        if (*P == '.') {
            AfterPoint = true;
            continue;
        }
        const unsigned D = static_cast<unsigned>(*P - '0');
        if (D > 9)
            return false;
        if (N == 0 && D == 0) {
            if (AfterPoint)
                --Exponent;
            continue;
        }
        if (++Significant > 19)
            return false;
        N = N * 10 + D;
        if (AfterPoint)
            --Exponent;
    }
    if (P < Last) { // "e+XX", "e-XXX"
        int E = 0;
        const auto [End, Ec] = std::from_chars(P + 1 + (P + 1 < Last && P[1] == '+'), Last, E);
        if (Ec != std::errc() || End != Last)
            return false;
        Exponent += E;
    }
    if (N == 0 || Exponent < -27 || Exponent > 27)
        return false;
    // Exact: 10^27 = 5^27 * 2^27 and 5^27 < 2^64.
    static constexpr auto Pow10 = [] {
        std::array<long double, 28> T{};
        T[0] = 1;
        for (size_t I = 1; I < T.size(); ++I)
            T[I] = T[I - 1] * 10;
        return T;
    }();
    const long double Pow = Pow10[static_cast<size_t>(Exponent < 0 ? -Exponent : Exponent)];
    const long double X = Exponent < 0 ? static_cast<long double>(N) / Pow : static_cast<long double>(N) * Pow;
    const long double Magnitude = std::fabs(static_cast<long double>(Value));
    // Both sides in long double: Value is exact there, and the difference
    // of two close extendeds is exact.
    const long double Diff = X - Magnitude;
    const double Neighbour = std::nextafter(std::fabs(Value), Diff < 0 ? 0.0 : std::numeric_limits<double>::infinity());
    const long double Gap = std::fabs(static_cast<long double>(Neighbour) - Magnitude);
    if (!std::isfinite(Neighbour) || Gap == 0)
        return false;
    return std::fabs(Diff) < Gap / 2 - Gap / 256;
}

} // namespace

char* FloatToPascalChars(char* Buf, double Value)
{
    const auto Put = [Buf](std::string_view Text) {
        std::memcpy(Buf, Text.data(), Text.size());
        return Buf + Text.size();
    };
    // Pascal has no literal for these; SysUtils reads them back from text.
    if (std::isnan(Value))
        return Put("StrToFloat('NaN')");
    if (std::isinf(Value))
        return Put(Value > 0 ? "StrToFloat('Inf')" : "StrToFloat('-Inf')");
    if (Value == 0 && std::signbit(Value))
        return Put("-0.0");
    char* const Last = Buf + FloatToPascalSize;
    // Integers below 2^53 are exact in every reader.
    const bool Large = std::fabs(Value) >= 1e15;
    if (!Large && Value == std::trunc(Value))
        return ShortestDouble(Buf, Last, Value);
    // Large integral values in plain digits would be integer literals past
    // the range of Int64; the exponent form keeps them real.
    char* End = Large ? std::to_chars(Buf, Last, Value, std::chars_format::scientific).ptr
                      : ShortestDouble(Buf, Last, Value);
    // The shortest text reads back in a correctly rounding reader; where it
    // does not also read back through extended precision, more digits are
    // written until it does. 21 significant digits always do: they lie closer
    // to the value than half an extended unit, and the value is an extended.
    if (!SurelyReadsBack(Buf, End, Value) && !ReadsBackExactly(Buf, End, Value)) {
        const int Shortest = static_cast<int>(End - Buf);
        for (int Digits = 2; Digits <= 21; ++Digits) {
            End = Large ? std::to_chars(Buf, Last, Value, std::chars_format::scientific, Digits - 1).ptr
                        : std::to_chars(Buf, Last, Value, std::chars_format::general, Digits).ptr;
            if (End - Buf >= Shortest && ReadsBackExactly(Buf, End, Value))
                break;
        }
    }
    return End;
}

void AppendFloatToPascal(std::string& Out, double Value)
{
    char Buf[FloatToPascalSize];
    Out.append(Buf, FloatToPascalChars(Buf, Value));
}

std::string FloatToPascal(double Value)
{
    std::string Result;
    AppendFloatToPascal(Result, Value);
    return Result;
}
