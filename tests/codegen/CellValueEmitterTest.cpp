#include "codegen/CellValueEmitter.h"
#include "codegen/UnitGenerator.h"
#include "model/Tabulon.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <limits>
#include <vector>

namespace {

std::vector<std::string> Emit(TTabulon& XLS, bool Formatting)
{
    TUnitOptions Options;
    Options.Formatting = Formatting;
    TStringListSink Sink;
    TEmitContext Ctx{XLS, Options, Sink};
    EmitCellValues(Ctx, 0);
    return Sink.Lines;
}

// A1*2: tRef A1 (relative), tInt 2, tMul.
const uint8_t A1Times2[] = {0x24, 0, 0, 0, 0xC0, 0x1E, 2, 0, 0x05};
// "it's": a text constant holding an apostrophe.
const uint8_t ItsText[] = {0x17, 4, 0, 'i', 't', '\'', 's'};

TEST(CellValueEmitter, OneLinePerCellInRowOrder)
{
    TTabulon XLS;
    XLS.SetVersion(xvExcel97);
    // The formats the cells name (a line only names formats that exist).
    while (XLS.Formats().Count() < 10)
        XLS.Formats().Add();
    TSheet& S = XLS.Sheets()[0];
    S.WriteString(0, 0, 0, "It's");
    S.WriteNumber(2, 0, 3, 1234.5678);
    S.WriteNumber(5, 0, 0, 0.004);
    S.WriteBoolean(0, 1, 0, true);
    S.WriteBoolean(1, 2, 4, false);
    S.WriteNumFormulaTokens(1, 1, 0, A1Times2, sizeof A1Times2, 7);
    S.WriteNumFormulaTokens(2, 1, 0, ItsText, sizeof ItsText, 0.1);
    S.WriteBlank(0, 2, 7);
    S.WriteString(2, 2, 0, "");
    S.WriteString(3, 2, 0, "a\r\nb\n");
    S.WriteWideString(4, 2, 0, u"Жα");
    S.WriteErrFormulaTokens(5, 2, 9, A1Times2, sizeof A1Times2, 0x07);
    // No line for these.
    S.WriteError(0, 3, 0, ceNA);
    S.WriteStrFormulaTokens(1, 3, 0, A1Times2, sizeof A1Times2, "x");
    S.WriteBoolFormulaTokens(2, 3, 0, A1Times2, sizeof A1Times2, true);
    const uint8_t Array[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    S.WriteArrayFormulaTokens(3, 3, 0, A1Times2, sizeof A1Times2, 1, Array, sizeof Array);

    EXPECT_EQ(Emit(XLS, true), (std::vector<std::string>{
                                   "  XLS.Sheets[0].WriteString(0,0,0,'It''s');",
                                   "  XLS.Sheets[0].WriteNumber(2,0,3,1234.5678);",
                                   "  XLS.Sheets[0].WriteNumber(5,0,0,0.004);",
                                   "  XLS.Sheets[0].WriteBoolean(0,1,0,True);",
                                   "  XLS.Sheets[0].WriteNumFormula(1,1,0,'A1*2',7);",
                                   "  XLS.Sheets[0].WriteNumFormula(2,1,0,'\"it''s\"',0.1);",
                                   "  XLS.Sheets[0].WriteBlank(0,2,7);",
                                   "  XLS.Sheets[0].WriteBoolean(1,2,4,False);",
                                   "  XLS.Sheets[0].WriteString(2,2,0,'');",
                                   "  XLS.Sheets[0].WriteString(3,2,0,'a' + #13 + #10 + 'b' + #10);",
                                   "  XLS.Sheets[0].WriteString(4,2,0,'Жα');",
                                   "  XLS.Sheets[0].WriteString(5,2,9,'[FORMULA ERROR]');",
                                   "  XLS.Sheets[0].WriteNumber(3,3,0,1);",
                               }));
    const auto Plain = Emit(XLS, false);
    ASSERT_EQ(Plain.size(), 13u);
    EXPECT_EQ(Plain[1], "  XLS.Sheets[0].WriteNumber(2,0,0,1234.5678);");
    EXPECT_EQ(Plain[11], "  XLS.Sheets[0].WriteString(5,2,0,'[FORMULA ERROR]');");
}

TEST(CellValueEmitter, EmptySheetGivesNoLine)
{
    TTabulon XLS;
    EXPECT_TRUE(Emit(XLS, true).empty());
}

TEST(FloatToPascal, ReadsBackAsTheSameDouble)
{
    struct {
        double Value;
        const char* Text;
    } const Cases[] = {
        {0, "0"},
        {2, "2"},
        {-0.5, "-0.5"},
        {0.001, "0.001"},
        {-1234.5, "-1234.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e21, "1e+21"},
        {5e-324, "5e-324"},
        {123456789012345680000.0, "1.2345678901234568e+20"},
        {1e15, "1e+15"},
        {999999999999999, "999999999999999"},
        {-0.0, "-0.0"},
        {std::numeric_limits<double>::infinity(), "StrToFloat('Inf')"},
        {-std::numeric_limits<double>::infinity(), "StrToFloat('-Inf')"},
        {std::nan(""), "StrToFloat('NaN')"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(FloatToPascal(C.Value), C.Text) << C.Text;
}

// Values whose shortest text lies so close to the middle between two doubles
// that Free Pascal, which reads literals through 80-bit extended precision,
// rounds it twice and comes back one bit off (checked with fpc 3.2 on x86-64:
// each shortest text gives the neighbouring double, each text here the
// value). A few more digits put the text next to the value.
TEST(FloatToPascal, ReadsBackThroughExtendedPrecisionToo)
{
    const std::pair<double, const char*> Cases[] = {
        {12020.2107744379, "12020.210774437901"},
        {43035.706682, "43035.706681999996"},
        {86198.176492822, "86198.17649282199"},
        {64931.7034402022, "64931.703440202204"},
        {9.4085811465541e-05, "9.408581146554101e-05"},
        // Neighbours that read back in both ways keep their shortest text.
        {12020.2107744378, "12020.2107744378"},
        {43035.706683, "43035.706683"},
    };
    for (const auto& [Value, Text] : Cases)
        EXPECT_EQ(FloatToPascal(Value), Text) << Text;
}

// Over many values of the kinds workbooks hold (short decimals of every
// scale, values near the troublesome ones above, arbitrary bit patterns):
// the text reads back as the value through both readers, and where it is
// longer than the shortest text, the shortest text would not have.
TEST(FloatToPascal, ShortestTextWhereverBothReadersAgree)
{
    const auto ReadsBack = [](const std::string& Text, double Value) {
        return std::strtod(Text.c_str(), nullptr) == Value &&
               static_cast<double>(std::strtold(Text.c_str(), nullptr)) == Value;
    };
    std::mt19937_64 Random(20);
    std::vector<double> Values;
    for (int I = 0; I < 100000; ++I) {
        const uint64_t Digits = Random() % 100000000000000000ull >> (Random() % 50);
        Values.push_back(static_cast<double>(Digits) / std::pow(10.0, static_cast<int>(Random() % 40) - 10));
    }
    for (int I = 0; I < 20000; ++I)
        for (const double Near : {12020.2107744379, 43035.706682, 9.4085811465541e-05})
            Values.push_back(Near + (static_cast<double>(Random() % 2001) - 1000) * 1e-10 * Near);
    for (int I = 0; I < 50000; ++I) {
        const uint64_t Bits = Random();
        double V;
        std::memcpy(&V, &Bits, sizeof V);
        if (std::isfinite(V))
            Values.push_back(V);
    }
    int Lengthened = 0;
    for (const double V : Values) {
        const std::string Text = FloatToPascal(V);
        ASSERT_TRUE(ReadsBack(Text, V)) << Text;
        char Buf[64];
        const bool Large = std::fabs(V) >= 1e15;
        const std::string Shortest(Buf, (Large ? std::to_chars(Buf, Buf + sizeof Buf, V, std::chars_format::scientific)
                                               : std::to_chars(Buf, Buf + sizeof Buf, V))
                                            .ptr);
        if (Text != Shortest && (Large || V != std::trunc(V))) {
            ++Lengthened;
            ASSERT_FALSE(ReadsBack(Shortest, V)) << Text << " for " << Shortest;
        }
    }
    EXPECT_GT(Lengthened, 0);
}

// The integer path must give std::to_chars' text exactly, including where the
// exponent form is shorter or ties with the plain digits.
TEST(ShortestDouble, IntegersMatchToChars)
{
    std::vector<double> Values = {0,      1,       -1,      9,          10,        10000,     -10000,
                                  100000, -100000, 120000,  123000,     1234000,   1000000,   1200000,
                                  1e14,   1.5e14,  -1e14,   123456789e5, 1e15,      9007199254740991.0,
                                  9007199254740992.0, 9007199254740994.0, 1e16, -9007199254740991.0, 0.5, -7.25, 1e-5};
    for (double P = 1; P < 1e17; P *= 10)
        for (const double M : {1.0, 2.0, 11.0, 101.0, 1001.0})
            Values.push_back(M * P);
    for (const double V : Values) {
        char Want[32];
        char Got[32];
        const std::string Expected(Want, std::to_chars(Want, Want + sizeof Want, V).ptr);
        EXPECT_EQ(std::string(Got, ShortestDouble(Got, Got + sizeof Got, V)), Expected) << Expected;
    }
}

} // namespace
