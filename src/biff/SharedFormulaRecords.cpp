// Shared formulas: the SHRFMLA records of the sheet being read, kept until
// its EOF, and the cells that refer to them.
#include "SharedFormulaRecords.h"

#include "ReadContext.h"
#include "formula/DecodeFormula.h"
#include "model/ByteCursor.h"

#include <optional>
#include <span>

namespace {
constexpr uint8_t tExp = 0x01;
} // namespace

// SHRFMLA: first row (2), last row (2), first column (1), last column (1),
// two unused bytes, token count (2), the shared tokens, then the constant
// values of array tokens among them, which are kept with the tokens.
void ReadSharedFormula(TReadContext& Ctx, const TBiffRecord& R)
{
    TByteCursor C = R.Cursor();
    TSharedFormulaState::TSharedFormula F;
    F.FirstRow = C.U16("the first row");
    F.LastRow = C.U16("the last row");
    F.FirstCol = C.U8("the first column");
    F.LastCol = C.U8("the last column");
    C.Skip(2, "the reserved bytes");
    const uint16_t Size = C.U16("the token count");
    const auto Tokens = C.Bytes(Size, "the shared tokens");
    F.TokenSize = Size;
    F.Tokens.assign(Tokens.begin(), Tokens.end());
    const auto Extra = C.Rest();
    F.Tokens.insert(F.Tokens.end(), Extra.begin(), Extra.end());
    TSharedFormulaState& State = Ctx.SharedFormulas;
    State.At.emplace(static_cast<uint32_t>(F.FirstRow) << 16 | F.FirstCol, State.Formulas.size());
    State.Formulas.push_back(std::move(F));
}

void TSharedFormulaState::EndSubstream()
{
    Formulas.clear();
    At.clear();
    Named.clear();
    Scans = 0;
}

// A shared formula cell's tExp token names the cell whose FORMULA record the
// SHRFMLA followed, which is normally the range's first cell. That is the one
// to take: writers also store a range around a block of cells with other
// shared formulas inside it, and there the first range that covers the cell
// is the wrong formula. When no range starts at the named cell (some writers
// name a cell inside the range), the first range covering the cell is taken,
// and remembered for the next cell naming the same cell. The search by range
// compares at most 2^26 ranges a sheet (a few tens of milliseconds), so a
// crafted sheet of many ranges and cells naming nothing cannot take hours;
// past that, such a cell keeps its tExp token.
namespace {

using TSharedFormula = TSharedFormulaState::TSharedFormula;

const TSharedFormula* FindSharedFormula(TSharedFormulaState& State, int Col, int Row,
                                        std::span<const uint8_t> Tokens)
{
    constexpr size_t MaxScans = size_t(1) << 26;
    const auto Covers = [Col, Row](const TSharedFormula& F) {
        return F.FirstCol <= Col && Col <= F.LastCol && F.FirstRow <= Row && Row <= F.LastRow;
    };
    std::optional<uint32_t> Named;
    // tExp: the row (2) and column (2) of the cell it names.
    TByteCursor Exp(Tokens, "the formula tokens");
    if (Tokens.size() >= 5 && Exp.U8() == tExp) {
        const uint32_t NamedRow = Exp.U16();
        const uint32_t NamedCol = Exp.U16();
        if (NamedCol <= 0xFF) {
            Named = NamedRow << 16 | NamedCol;
            for (const auto* Index : {&State.At, &State.Named}) {
                const auto It = Index->find(*Named);
                if (It != Index->end() && Covers(State.Formulas[It->second]))
                    return &State.Formulas[It->second];
            }
        }
    }
    if (State.Scans >= MaxScans)
        return nullptr;
    for (size_t I = 0; I < State.Formulas.size(); ++I) {
        if (Covers(State.Formulas[I])) {
            State.Scans += I + 1;
            if (Named)
                State.Named[*Named] = I;
            return &State.Formulas[I];
        }
    }
    State.Scans += State.Formulas.size();
    return nullptr;
}

} // namespace

// Every cell of a shared formula gets its own copy of the tokens, so a
// crafted stream of one long shared formula and many short FORMULA records
// (8 KB of tokens for each 31-byte record) would need hundreds of times its
// own size. 32 bytes for each byte of the stream allow about 900 bytes of
// tokens for each FORMULA record, far more than real formulas take; past
// that, cells keep their tExp token.
size_t SharedFormulaBudget(size_t StreamSize)
{
    return 32 * StreamSize + (size_t(1) << 20);
}

bool ApplySharedFormula(TReadContext& Ctx, int Col, int Row, std::span<const uint8_t>& Tokens, int& TokenSize)
{
    TSharedFormulaState& State = Ctx.SharedFormulas;
    const TSharedFormula* F = FindSharedFormula(State, Col, Row, Tokens.first(static_cast<size_t>(TokenSize)));
    if (!F)
        return false;
    // The tokens and the array constants after them are copied to the cell.
    const size_t Size = F->Tokens.size();
    if (Size > State.Budget - State.Bytes)
        return false;
    State.Bytes += Size;
    State.Converted = F->Tokens;
    TokenSize = F->TokenSize;
    ConvertSharedFormula(Ctx.Version() == xvExcel97, State.Converted.data(), TokenSize, Col, Row);
    Tokens = State.Converted;
    return true;
}

