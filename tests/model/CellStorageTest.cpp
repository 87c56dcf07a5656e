/*
 * Tests TCellStorage, which holds cells keyed by CellKey(Col, Row), finds them, and walks them
 * with BeginIterate and GetNext in row-then-column order. Cells are made by the storage's New
 * (owned by a TCellPtr until Insert takes them) or made and inserted in one step by Emplace.
 * Inserting at an occupied key frees the old cell, lets the new one inherit its format when it has
 * none, and the freed memory is reused. Keys with rows outside 0 to 65535, null pointers and cells
 * from another storage are refused. A final test compares every operation with a std::map.
 */
#include "model/CellStorage.h"
#include "model/Exception.h"
#include "model/XLSUtils.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

using TPlace = std::pair<int, int>; // Row, Col

// Takes column before row, while TPlace holds row before column.
void PutNumber(TCellStorage& S, int Col, int Row, double Value, int Format = 0)
{
    const int32_t Key = CellKey(Col, Row);
    // Builds the cell with the same key it is inserted under.
    S.Insert(Key, S.New<TFloatCell>(Key, Format, Value));
}

// Restarts the cursor and collects every cell's (Row, Col) in visiting order.
std::vector<TPlace> Walk(TCellStorage& S)
{
    std::vector<TPlace> Places;
    S.BeginIterate();
    // GetNext returns nullptr once the cells are used up.
    while (TCell* Cell = S.GetNext())
        Places.emplace_back(Cell->Row(), Cell->Col());
    return Places;
}

TEST(CellStorage, EmptyStorageHasNothing)
{
    TCellStorage S;
    S.BeginIterate();
    EXPECT_EQ(S.GetNext(), nullptr);
    EXPECT_EQ(S.Find(0), nullptr);
    EXPECT_EQ(S.Find(CellKey(255, 65535)), nullptr);
    // A negative key finds nothing instead of throwing.
    EXPECT_EQ(S.Find(-1), nullptr);
    EXPECT_EQ(S.Count(), 0);
}

TEST(CellStorage, IteratesInRowThenColumnOrderAcrossPagesRowsBlocksAndSlots)
{
    TCellStorage S;
    // Inserted out of order, across row 255/256, up to the last row and column, and with columns 2
    // to 18 in one row.
    const TPlace Inserted[] = {{0, 5}, {0, 3}, {1, 0}, {256, 0}, {0, 18}, {65535, 255}, {0, 2}, {255, 17}};
    for (auto [Row, Col] : Inserted)
        PutNumber(S, Col, Row, Row * 1000 + Col);
    const std::vector<TPlace> Expected = {{0, 2},   {0, 3},   {0, 5},     {0, 18},
                                          {1, 0},   {255, 17}, {256, 0}, {65535, 255}};
    EXPECT_EQ(Walk(S), Expected);
    // Stays at the end until the next BeginIterate.
    EXPECT_EQ(S.GetNext(), nullptr);
    EXPECT_EQ(S.GetNext(), nullptr);
    // A new BeginIterate starts over with the same order.
    EXPECT_EQ(Walk(S), Expected);
}

// Cells inserted during a walk are visited if they lie after the cursor and skipped if before it.
TEST(CellStorage, CursorIsAPositionNotASnapshot)
{
    TCellStorage S;
    PutNumber(S, 0, 10, 1);
    PutNumber(S, 0, 20, 2);
    S.BeginIterate();
    ASSERT_EQ(S.GetNext()->Row(), 10);
    PutNumber(S, 0, 5, 3);  // behind the cursor
    PutNumber(S, 1, 10, 4); // just ahead of it, in the same block
    PutNumber(S, 17, 10, 6); // ahead, in a second block of the same row
    PutNumber(S, 0, 300, 5);
    std::vector<int> Rows;
    while (TCell* Cell = S.GetNext())
        Rows.push_back(Cell->Row() * 100 + Cell->Col());
    // Values are Row * 100 + Col: 1001 is row 10 column 1, 1017 column 17, 2000 row 20, 30000 row
    // 300; row 5 never appears.
    EXPECT_EQ(Rows, (std::vector<int>{1001, 1017, 2000, 30000}));
}

// LastCell keeps the most recent hit; misses leave it as it was.
TEST(CellStorage, FindRemembersHitsOnly)
{
    TCellStorage S;
    PutNumber(S, 2, 7, 1.5);
    PutNumber(S, 18, 7, 2.5); // same row, another block
    TCell* Hit = S.Find(CellKey(2, 7));
    ASSERT_NE(Hit, nullptr);
    EXPECT_EQ(S.LastCell(), Hit);
    EXPECT_EQ(static_cast<TFloatCell*>(Hit)->Value, 1.5);
    EXPECT_EQ(S.Find(CellKey(3, 7)), nullptr);  // empty slot of an existing block
    EXPECT_EQ(S.Find(CellKey(40, 7)), nullptr); // missing block
    EXPECT_EQ(S.Find(CellKey(2, 8)), nullptr);  // missing row
    EXPECT_EQ(S.LastCell(), Hit);
    // The second block of row 7 is reached as well.
    EXPECT_EQ(static_cast<TFloatCell*>(S.Find(CellKey(18, 7)))->Value, 2.5);
}

// The new cell's format is kept when positive; 0 or -1 takes the old format, so 5 stays 5 and both
// 0 and -1 give 21.
TEST(CellStorage, ReplacementFreesTheOldCellAndInheritsItsFormat)
{
    struct Case {
        int NewFormat;
        int Kept;
    };
    const Case Cases[] = {{5, 5}, {0, 21}, {-1, 21}};
    for (const Case& C : Cases) {
        TCellStorage S;
        const int32_t Key = CellKey(4, 3);
        S.Insert(Key, S.New<TFloatCell>(Key, 21, 1.0));
        S.Insert(Key, S.New<TBooleanCell>(Key, C.NewFormat, true));
        TCell* Cell = S.Find(Key);
        ASSERT_NE(Cell, nullptr);
        EXPECT_EQ(Cell->CellType(), ctBoolean);
        EXPECT_EQ(Cell->FormatIndex, C.Kept) << C.NewFormat;
        EXPECT_EQ(S.Count(), 1);
        // The walk must show a single cell, so the old one is out of the structure, not only out
        // of the count.
        EXPECT_EQ(Walk(S).size(), 1u);
    }
}

// Wraps the stored cell in a second owning pointer with this storage's deleter.
TEST(CellStorage, InsertingTheCellAlreadyThereFreesNothing)
{
    TCellStorage S;
    const int32_t Key = CellKey(1, 1);
    S.Insert(Key, S.New<TFloatCell>(Key, 0, 9.0));
    TCell* Same = S.Find(Key);
    // Insert must see it is the same cell and neither free it nor drop it.
    S.Insert(Key, TCellPtr<>(Same, TCellDeleter{&S}));
    EXPECT_EQ(S.Find(Key), Same);
    EXPECT_EQ(static_cast<TFloatCell*>(Same)->Value, 9.0);
    EXPECT_EQ(S.Count(), 1);
}

// 100000 replacements at one key must not reserve more memory, so each freed cell's space serves
// the next New.
TEST(CellStorage, ReplacedCellsMemoryIsReused)
{
    TCellStorage S;
    PutNumber(S, 0, 0, 0);
    const size_t Before = S.BytesReserved();
    for (int I = 0; I < 100000; ++I)
        PutNumber(S, 0, 0, I);
    // Reserved bytes match what one cell took, however many replacements happened.
    EXPECT_EQ(S.BytesReserved(), Before);
    EXPECT_EQ(static_cast<TFloatCell*>(S.Find(0))->Value, 99999);
}

// Clear frees all memory, forgets the cached LastCell, and leaves the storage usable.
TEST(CellStorage, ClearForgetsTheCacheAndStartsFromEmptyPages)
{
    TCellStorage S;
    PutNumber(S, 1, 1, 1);
    ASSERT_NE(S.Find(CellKey(1, 1)), nullptr);
    S.Clear();
    EXPECT_EQ(S.LastCell(), nullptr);
    EXPECT_EQ(S.Find(CellKey(1, 1)), nullptr);
    EXPECT_EQ(S.Count(), 0);
    EXPECT_EQ(S.BytesReserved(), 0u);
    PutNumber(S, 1, 1, 2);
    EXPECT_EQ(static_cast<TFloatCell*>(S.Find(CellKey(1, 1)))->Value, 2);
    EXPECT_EQ(Walk(S).size(), 1u);
}

TEST(CellStorage, RowsOutsideTheSheetAreRefused)
{
    TCellStorage S;
    // INT32_MAX holds row 8388607 in the message, that is 2147483647 / 256, so the row sits above
    // the low eight column bits.
    const int32_t Keys[] = {CellKey(0, 65536), CellKey(3, -1), INT32_MAX};
    const char* Messages[] = {"Row 65536 is outside the sheet (rows 0 to 65535)",
                              "Row -1 is outside the sheet (rows 0 to 65535)",
                              "Row 8388607 is outside the sheet (rows 0 to 65535)"};
    for (size_t I = 0; I < std::size(Keys); ++I) {
        try {
            S.Insert(Keys[I], S.New<TBlankCell>(Keys[I], 0));
            ADD_FAILURE() << "no exception for " << Keys[I];
        } catch (const Exception& E) {
            EXPECT_STREQ(E.what(), Messages[I]);
        }
        // Emplace must check the key before taking memory, which the comparison below confirms.
        const size_t Reserved = S.BytesReserved();
        try {
            S.Emplace<TBlankCell>(Keys[I], 0);
            ADD_FAILURE() << "no exception for " << Keys[I];
        } catch (const Exception& E) {
            EXPECT_STREQ(E.what(), Messages[I]);
        }
        EXPECT_EQ(S.BytesReserved(), Reserved) << "a refused key takes no memory";
    }
    EXPECT_EQ(S.Count(), 0);
    EXPECT_EQ(S.Find(CellKey(0, 65536)), nullptr);
}

// A cell made by another storage, and a null pointer, are refused and nothing is stored.
TEST(CellStorage, CellsOfAnotherStorageAreRefused)
{
    TCellStorage S, Other;
    EXPECT_THROW(S.Insert(0, Other.New<TBlankCell>(0, 0)), Exception);
    EXPECT_THROW(S.Insert(0, TCellPtr<>()), Exception);
    EXPECT_EQ(S.Count(), 0);
}

// MakeCopy builds a cell of the same type in Target, with the key, the format and copies of the
// formula and array bytes.
TEST(CellStorage, MakeCopyCarriesKeyFormatAndPayload)
{
    TCellStorage S, Target;
    const uint8_t Tokens[] = {0x1E, 0x05, 0x00};
    const uint8_t Array[] = {1, 2, 3, 4, 5};

    auto Num = S.New<TNumberFormulaCell>(CellKey(1, 2), 7, Tokens, 3);
    Num->Value = 42;
    auto NumCopy = Num->MakeCopy(Target);
    ASSERT_EQ(NumCopy->CellType(), ctNumberFormula);
    auto& N = static_cast<TNumberFormulaCell&>(*NumCopy);
    EXPECT_EQ(N.RowCol, CellKey(1, 2));
    EXPECT_EQ(N.FormatIndex, 7);
    // The cached result is not carried over: 42 becomes 0.
    EXPECT_EQ(N.Value, 0.0);
    ASSERT_EQ(N.FormulaSize, 3);
    // The copy has its own token buffer, shared neither with the source cell nor with the caller's
    // array.
    EXPECT_NE(N.Formula, Num->Formula);
    EXPECT_NE(N.Formula, Tokens);
    EXPECT_EQ(std::vector<uint8_t>(N.Formula, N.Formula + 3), std::vector<uint8_t>(Tokens, Tokens + 3));

    auto Arr = S.New<TArrayFormulaCell>(5, 1, Tokens, 3, Array, 5);
    Arr->Value = 3;
    auto ArrCopy = Arr->MakeCopy(Target);
    auto& A = static_cast<TArrayFormulaCell&>(*ArrCopy);
    EXPECT_EQ(A.CellType(), ctArrayFormula);
    EXPECT_EQ(A.Value, 0.0);
    ASSERT_EQ(A.ArraySize, 5);
    EXPECT_NE(A.ArrayData, Arr->ArrayData);
    EXPECT_EQ(std::vector<uint8_t>(A.ArrayData, A.ArrayData + 5), std::vector<uint8_t>(Array, Array + 5));

    auto Str = S.New<TStringFormulaCell>(6, 2, Tokens, 3);
    // A result longer than a small-string buffer, so the storage has to manage heap text for it.
    S.SetResultText(*Str, "a cached result longer than the small-string buffer");
    EXPECT_EQ(Str->Value(), "a cached result longer than the small-string buffer");
    // The copied string formula starts with an empty result.
    EXPECT_EQ(static_cast<TStringFormulaCell&>(*Str->MakeCopy(Target)).Value(), "");

    struct Plain {
        TCellPtr<> Cell;
        TCellType Type;
    };
    // One cell of each plain type, all at key 9 with format 3.
    Plain Cells[] = {{S.New<TBlankCell>(9, 3), ctBlank},
                     {S.New<TFloatCell>(9, 3, 2.5), ctFloat},
                     {S.New<TStringCell>(9, 3, 17), ctString},
                     {S.New<TBooleanCell>(9, 3, true), ctBoolean},
                     {S.New<TErrorCell>(9, 3, ceRef), ctError}};
    for (auto& P : Cells) {
        auto Copy = P.Cell->MakeCopy(Target);
        EXPECT_EQ(Copy->CellType(), P.Type);
        EXPECT_EQ(Copy->RowCol, 9);
        EXPECT_EQ(Copy->FormatIndex, 3);
    }
    EXPECT_EQ(static_cast<TFloatCell&>(*Cells[1].Cell->MakeCopy(Target)).Value, 2.5);
    EXPECT_EQ(static_cast<TStringCell&>(*Cells[2].Cell->MakeCopy(Target)).SSTIndex, 17);
    EXPECT_TRUE(static_cast<TBooleanCell&>(*Cells[3].Cell->MakeCopy(Target)).Value);
    EXPECT_EQ(static_cast<TErrorCell&>(*Cells[4].Cell->MakeCopy(Target)).Value, ceRef);

    // A copy is unowned until inserted, and inserts into its own storage.
    auto Keep = Num->MakeCopy(Target);
    Target.Insert(Keep->RowCol, std::move(Keep));
    EXPECT_EQ(Target.Count(), 1);
}

// New copies the formula bytes at creation, so later changes to the caller's vector do not reach
// the cell.
TEST(CellStorage, FormulaCellsOwnCopiesOfTheirBytes)
{
    TCellStorage S;
    std::vector<uint8_t> Tokens = {0x17, 0x03, 'a', 'b', 'c'};
    auto Cell = S.New<TStringFormulaCell>(0, 0, Tokens.data(), static_cast<int32_t>(Tokens.size()));
    Tokens.assign(Tokens.size(), 0);
    EXPECT_EQ(Cell->Formula[2], 'a');
    // A null token pointer gives an empty formula whatever size is passed.
    auto Empty = S.New<TBooleanFormulaCell>(1, 0, nullptr, 12);
    EXPECT_EQ(Empty->FormulaSize, 0);
    EXPECT_EQ(Empty->Formula, nullptr);
}

// Every storage operation against an ordered map, over random keys with
// replacements, formula cells that own heap text, and a Clear in the middle.
TEST(CellStorage, BehavesLikeAnOrderedMap)
{
    // A fixed seed keeps the sequence, and so any failure, the same on every run.
    std::mt19937 Rng(12345);
    TCellStorage S;
    for (int Round = 0; Round < 2; ++Round) {
        std::map<int32_t, std::pair<int, double>> Model; // key -> format, value
        for (int I = 0; I < 20000; ++I) {
            // Rows 0 to 2999, half of them times 21, reach up to 2999 * 21 = 62979, still inside
            // the sheet.
            const int Row = static_cast<int>(Rng() % 3000) * (Rng() % 2 ? 1 : 21);
            // The second round keeps most rows within the first 16 columns,
            // so rows are made narrow and widened later.
            const int Col = static_cast<int>(Rng() % (Round == 0 ? 256 : 18));
            const int32_t Key = CellKey(Col, Row);
            const int Format = static_cast<int>(Rng() % 4);
            const double Value = I;
            // New and Insert, or Emplace, which must leave the same storage.
            const uint8_t Tokens[] = {0x1F, 1, 2, 3, 4, 5, 6, 7, 8};
            // Every sixth step inserts a string formula through New and Insert, every sixth step
            // offset by three through Emplace; the other even steps Emplace numbers and the odd
            // steps Insert them.
            if (I % 6 == 0) {
                auto Cell = S.New<TStringFormulaCell>(Key, Format, Tokens, 9);
                S.SetResultText(*Cell, std::string(40, 'x') + std::to_string(I));
                S.Insert(Key, std::move(Cell));
            } else if (I % 6 == 3) {
                S.SetResultText(S.Emplace<TStringFormulaCell>(Key, Format, Tokens, 9),
                                std::string(40, 'x') + std::to_string(I));
            } else if (I % 2 == 0) {
                S.Emplace<TFloatCell>(Key, Format, Value);
            } else {
                S.Insert(Key, S.New<TFloatCell>(Key, Format, Value));
            }
            auto It = Model.find(Key);
            // Mirrors the storage's inheritance rule: a format of 0 at an occupied key keeps the
            // old format.
            const int Kept = (Format <= 0 && It != Model.end()) ? It->second.first : Format;
            Model[Key] = {Kept, Value};
        }
        ASSERT_EQ(S.Count(), static_cast<int>(Model.size()));
        S.BeginIterate();
        for (const auto& [Key, FormatValue] : Model) {
            TCell* Cell = S.GetNext();
            ASSERT_NE(Cell, nullptr);
            ASSERT_EQ(Cell->RowCol, Key);
            EXPECT_EQ(Cell->FormatIndex, FormatValue.first);
            // Any cell that is not a number is a string formula, whose text ends in the step that
            // wrote it.
            if (Cell->CellType() == ctFloat)
                EXPECT_EQ(static_cast<TFloatCell*>(Cell)->Value, FormatValue.second);
            else
                EXPECT_EQ(static_cast<TStringFormulaCell*>(Cell)->Value(),
                          std::string(40, 'x') + std::to_string(static_cast<int>(FormatValue.second)));
            EXPECT_EQ(S.Find(Key), Cell);
        }
        EXPECT_EQ(S.GetNext(), nullptr);
        // Clearing between rounds shows the second round is unaffected by freed pages and cells.
        S.Clear();
    }
}

} // namespace
