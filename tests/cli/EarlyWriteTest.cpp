// A unit or cell dump written to a file is written while the workbook is
// read; it must be exactly what standard output shows, which is written only
// after the read, whatever the later sheets change or however the read ends.
#include "CliRun.h"
#include "biff/BiffBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

TBytes Number(int Row, int Col, int Xf, double Value)
{
    TBytes B;
    PutU16(B, static_cast<uint16_t>(Row));
    PutU16(B, static_cast<uint16_t>(Col));
    PutU16(B, static_cast<uint16_t>(Xf));
    uint64_t Bits;
    std::memcpy(&Bits, &Value, sizeof Bits);
    PutU32(B, static_cast<uint32_t>(Bits));
    PutU32(B, static_cast<uint32_t>(Bits >> 32));
    return Rec(0x0203, B);
}

TBytes RowRecord(int Row)
{
    TBytes B;
    PutU16(B, static_cast<uint16_t>(Row));
    PutU16(B, 0);
    PutU16(B, 1);
    PutU16(B, 300);
    PutU32(B, 0);
    PutU32(B, 0x0F000140); // custom height, XF 15
    return Rec(0x0208, B);
}

// LABEL: row, column, format, count (2), then (BIFF8) a flag byte for
// 8-bit characters, and the characters.
TBytes Label(int Row, int Col, const std::string& Text, bool Biff8 = true)
{
    TBytes B;
    PutU16(B, static_cast<uint16_t>(Row));
    PutU16(B, static_cast<uint16_t>(Col));
    PutU16(B, 15);
    PutU16(B, static_cast<uint16_t>(Text.size()));
    if (Biff8)
        B.push_back(0);
    B.insert(B.end(), Text.begin(), Text.end());
    return Rec(0x0204, B);
}

// A sheet of Rows rows, each with a ROW record and two numbers, the first
// of format Xf, then Extra; without its EOF when Ended is false.
TBytes Sheet(int Rows, int Xf, const TBytes& Extra = {}, bool Ended = true, bool Biff5 = false,
             bool RowRecords = true)
{
    TBytes B = Biff5 ? BOF5(0x0010) : BOF8(0x0010);
    for (int R = 0; R < Rows && RowRecords; ++R)
        B = Cat({B, RowRecord(R)});
    for (int R = 0; R < Rows; ++R)
        B = Cat({B, Number(R, 0, Xf, R * 0.5), Number(R, 1, 15, -R)});
    B = Cat({B, Extra});
    return Ended ? Cat({B, EOFRec()}) : B;
}

// A BIFF8 workbook stream of three sheets; the first is large enough for
// the table form of cells and rows, so its output can be written before the
// others are read. Its numbers name format 20, which only XF records of a
// later sheet would make.
TBytes Book(const TBytes& Second, const TBytes& Third, bool FirstHasRowRecords = true)
{
    return Cat({BOF8(0x0005), BoundSheet8("One"), BoundSheet8("Two"), BoundSheet8("Three"), EOFRec(),
                Sheet(2100, 20, {}, true, false, FirstHasRowRecords), Second, Third});
}

// The same in BIFF5, where text cells add to the string table as they are
// read: every sheet has a text in each row, some of them shared by all
// sheets, and its own list of external sheets.
TBytes Book5()
{
    const auto Texts = [](int Rows, const std::string& Own) {
        TBytes B = Rec(0x0016, {1, 0}); // EXTERNCOUNT
        B = Cat({B, Rec(0x0017, {1, 0x02})}); // EXTERNSHEET: the sheet itself
        for (int R = 0; R < Rows; ++R)
            B = Cat({B, Label(R, 2, R % 3 == 0 ? "shared " + std::to_string(R % 7) : Own + std::to_string(R), false)});
        return B;
    };
    return Cat({BOF5(0x0005), BoundSheet5("One"), BoundSheet5("Two"), BoundSheet5("Three"), EOFRec(),
                Sheet(2100, 20, Texts(2100, "one "), true, true), Sheet(300, 15, Texts(300, "two "), true, true),
                Sheet(300, 15, Texts(300, "three "), true, true)});
}

TEST(EarlyWrite, FileHoldsWhatStandardOutputShows)
{
    TBytes TwentyXF;
    for (int I = 0; I < 25; ++I)
        TwentyXF = Cat({TwentyXF, Rec(0x00E0, TBytes(20, 0))});
    // A record that announces more bytes than the stream has left.
    TBytes Broken;
    PutU16(Broken, 0x0203);
    PutU16(Broken, 100);
    Broken.resize(Broken.size() + 10);
    // The first sheet's last number as the unit writes it: its format
    // exists only where a later sheet made it.
    constexpr const char* Plain = "(C:0;R:2099;F:0;V:1049.5)";
    const struct {
        const char* Name;
        TBytes Stream;
        const char* Unit;
    } Cases[] = {
        {"plain", Book(Sheet(300, 15), Sheet(300, 15)), Plain},
        {"formats made by a later sheet", Book(Sheet(300, 15), Sheet(300, 15, TwentyXF)), "(C:0;R:2099;F:20;V:1049.5)"},
        {"a text cell in a later sheet", Book(Sheet(300, 15, Label(5, 3, "late")), Sheet(300, 15)), Plain},
        {"last sheet cut short", Book(Sheet(300, 15), Sheet(300, 15, {}, false)), Plain},
        {"read fails in a later sheet", Book(Sheet(300, 15), Sheet(300, 15, Broken, false)), nullptr},
        {"BIFF5 texts of every sheet", Book5(), Plain},
        // The first sheet has no row records: the unit goes ahead with plain
        // row calls, which the third sheet's 2,100 row records prove wrong.
        {"row records only in a later sheet", Book(Sheet(300, 15, {}, true, false, false), Sheet(2100, 15), false),
         Plain},
        {"no row records at all", Book(Sheet(300, 15, {}, true, false, false), Sheet(300, 15, {}, true, false, false), false),
         Plain},
    };
    const auto Dir = std::filesystem::temp_directory_path() / "tabulon-early-write-test";
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const std::string Input = (Dir / "book.xls").string();
        {
            std::ofstream Out(Input, std::ios::binary | std::ios::trunc);
            Out.write(reinterpret_cast<const char*>(Case.Stream.data()), static_cast<std::streamsize>(Case.Stream.size()));
        }
        std::filesystem::remove(Dir / "book.pas");
        std::filesystem::remove(Dir / "book.tsv");
        for (const bool Dump : {false, true}) {
            const std::filesystem::path Output = Dir / (Dump ? "book.tsv" : "book.pas");
            std::vector<std::string> Args{Input, "--unit", "Book", "--quiet"};
            if (Dump)
                Args.push_back("--dump-cells");
            const TRun Shown = Tabulon(Args);
            Args.insert(Args.end(), {"-o", Output.string()});
            const TRun Written = Tabulon(Args);
            EXPECT_EQ(Written.Status, Shown.Status);
            EXPECT_EQ(Written.Err, Shown.Err);
            if (Case.Unit) {
                EXPECT_EQ(Shown.Status, 0) << Shown.Err;
                EXPECT_EQ(ReadAll(Output), Shown.Out);
                EXPECT_NE(Shown.Out.find(Dump ? "0\t2099\t0\tFloat\t1049.5\t\n" : Case.Unit), std::string::npos);
            } else {
                EXPECT_EQ(Shown.Status, 1);
                EXPECT_NE(Shown.Err.find("runs past the end of the stream"), std::string::npos) << Shown.Err;
                // Nothing is left behind, no temporary file either.
                EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir), std::filesystem::directory_iterator()),
                          1);
            }
        }
    }
    std::filesystem::remove_all(Dir);
}

} // namespace
