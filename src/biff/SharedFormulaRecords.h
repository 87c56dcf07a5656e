#pragma once
// Shared formulas: the SHRFMLA records of the sheet being read, and how a
// FORMULA record that refers to one gets its own tokens.

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

struct TBiffRecord;
class TReadContext;

// The most token bytes that shared formulas may give to cells in one read
// of a stream of StreamSize bytes.
size_t SharedFormulaBudget(size_t StreamSize);

struct TSharedFormulaState {
    // One SHRFMLA record: the range it covers and its tokens (TokenSize
    // bytes), followed by the constants of array tokens.
    struct TSharedFormula {
        uint16_t FirstRow, LastRow;
        uint8_t FirstCol, LastCol;
        int TokenSize;
        std::vector<uint8_t> Tokens;
    };
    std::vector<TSharedFormula> Formulas;
    // The first shared formula starting at each cell (row << 16 | column),
    // as an index into Formulas.
    std::unordered_map<uint32_t, size_t> At;
    // For a cell that formula cells name although no shared formula starts
    // there: the range last found for one of them.
    std::unordered_map<uint32_t, size_t> Named;
    // Ranges compared by the search by range in this sheet.
    size_t Scans = 0;
    // Token bytes given to cells from shared formulas in this read, and the
    // most the stream's size allows.
    size_t Bytes = 0;
    size_t Budget = 0;
    // The tokens ApplySharedFormula gave the last cell.
    std::vector<uint8_t> Converted;

    // Shared formulas belong to one sheet.
    void EndSubstream();
};

// Keeps the SHRFMLA record R for the cells of the sheet that refer to it.
void ReadSharedFormula(TReadContext& Ctx, const TBiffRecord& R);
// Replaces the tExp token of the formula cell at Col, Row by the tokens of
// the shared formula it refers to, moved to the cell: Tokens then views the
// converted tokens and the bytes after them, which stay until the next call
// or the end of the sheet. Returns false (the tokens unchanged) when no
// shared formula covers the cell or the read's budget of copied tokens is
// spent.
bool ApplySharedFormula(TReadContext& Ctx, int Col, int Row, std::span<const uint8_t>& Tokens, int& TokenSize);
