#include "codegen/CellDump.h"
#include "codegen/ParallelParts.h"
#include "codegen/UnitGenerator.h"
#include "model/Tabulon.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace {

// Sets the part limit for one scope.
class TPartLimit {
public:
    explicit TPartLimit(size_t Limit) : FSaved(PartLimit().exchange(Limit)) {}
    ~TPartLimit() { PartLimit() = FSaved; }

private:
    size_t FSaved;
};

TEST(ParallelParts, EveryPartRunsOnceAndTheLowestFailureIsRethrown)
{
    TPartRunner Runner;
    std::atomic<int> Ran{0};
    try {
        Runner.Run(4, [&](size_t P) {
            ++Ran;
            if (P >= 2)
                throw std::runtime_error("part " + std::to_string(P));
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& E) {
        EXPECT_STREQ(E.what(), "part 2");
    }
    EXPECT_EQ(Ran, 4);
    // The runner's threads serve the next pieces, of any number of parts.
    for (size_t Parts : {3, 1, 4, 2}) {
        std::vector<int> Done(Parts);
        Runner.Run(Parts, [&](size_t P) { ++Done[P]; });
        EXPECT_EQ(Done, std::vector<int>(Parts, 1));
    }
    // Parts cover the items without gaps, and short runs stay in one part.
    EXPECT_EQ(PartStart(10, 3, 0), 0u);
    EXPECT_EQ(PartStart(10, 3, 3), 10u);
    TPartLimit Limit(4);
    EXPECT_EQ(PartsFor(100), 1u);
    EXPECT_EQ(PartsFor(4 * 4096), 4u);
    EXPECT_EQ(PartsFor(3 * 4096), 3u);
}

// The unit and the cell dump are the same whatever the number of parts the
// cells are cut into: cells that get no element (error values), calls for
// numbers no constant holds, cells of an array formula, blocks of 2,000
// elements and windows of cells and of row records all fall across the
// parts' borders.
TEST(ParallelParts, UnitAndCellDumpDoNotDependOnTheCut)
{
    TTabulon XLS;
    TSheet& Sheet = XLS.Sheets()[0];
    const uint8_t Tokens[] = {0x1E, 0x07, 0x00}; // =7
    for (int Row = 0; Row < 50000; ++Row)
        for (int Col = 0; Col < 3; ++Col) {
            const int N = Row * 3 + Col;
            if (N % 997 == 0)
                Sheet.WriteNumber(Col, Row, 0, std::nan(""));
            else if (N % 1499 == 0)
                Sheet.WriteError(Col, Row, 0, ceDiv0);
            else if (N % 7 == 0)
                Sheet.WriteString(Col, Row, 0, "It's " + std::to_string(N));
            else if (N % 11 == 0)
                Sheet.WriteBoolean(Col, Row, 0, N % 2);
            else if (N % 13 == 0)
                Sheet.WriteBlank(Col, Row, 0);
            else if (N % 17 == 0)
                Sheet.WriteNumFormulaTokens(Col, Row, 0, Tokens, sizeof Tokens, 7);
            else
                Sheet.WriteNumber(Col, Row, 0, N / 8.0);
        }
    // Two array formulas, at B2 and D2, whose cells lie all over the sheet
    // by turns: the dump looks their anchors up from every part.
    const uint8_t ExpB2[] = {0x01, 0x01, 0x00, 0x01, 0x00}, ExpD2[] = {0x01, 0x01, 0x00, 0x03, 0x00};
    const uint8_t Array[] = {1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 3, 0, 0x1E, 9, 0}; // {=9}
    Sheet.WriteArrayFormulaTokens(1, 1, 0, ExpB2, sizeof ExpB2, 9, Array, sizeof Array);
    Sheet.WriteArrayFormulaTokens(3, 1, 0, ExpD2, sizeof ExpD2, 9, Array, sizeof Array);
    for (int Row = 2; Row < 50000; Row += 97)
        Sheet.WriteNumFormulaTokens(2, Row, 0, Row % 2 ? ExpB2 : ExpD2, sizeof ExpB2, 9);
    for (int Row = 0; Row < 65001; ++Row)
        Sheet.AddROW(static_cast<uint16_t>(Row), 0, 3, static_cast<uint16_t>(255 + Row % 7), 0, 15);
    TSheet& Second = XLS.Sheets().Add();
    for (int Row = 0; Row < 9000; ++Row)
        Second.WriteNumber(0, Row, 0, Row);

    TUnitOptions Options;
    const auto Outputs = [&] {
        TStringListSink Sink;
        GenerateUnit(XLS, Options, Sink);
        std::ostringstream Dump;
        DumpCells(XLS, Dump);
        return std::make_pair(Sink.Text(), Dump.str());
    };
    std::pair<std::string, std::string> OneThread;
    {
        TPartLimit Limit(1);
        OneThread = Outputs();
    }
    EXPECT_NE(OneThread.first.find("StrToFloat('NaN')"), std::string::npos);
    EXPECT_NE(OneThread.first.find("  // B2:B2: {=9}, an array formula; its cells are written as their values"),
              std::string::npos);
    EXPECT_NE(OneThread.second.find("0\t49957\t2\tNumberFormula\t9\t9\n"), std::string::npos);
    EXPECT_NE(OneThread.first.find("  Rows33: array[0..1000] of TRowData = ("), std::string::npos);
    for (size_t Parts : {2, 3, 5}) {
        TPartLimit Limit(Parts);
        const auto Cut = Outputs();
        EXPECT_TRUE(Cut.first == OneThread.first) << Parts << " parts";
        EXPECT_TRUE(Cut.second == OneThread.second) << Parts << " parts";
    }
}

} // namespace
