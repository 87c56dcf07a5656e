// Formula text of the cells of a sheet: the decoder with the workbook's name
// lookup and code page, and the cells whose formula stands elsewhere (the
// cells of an array formula, of a data table).
#include "SheetData.h"

#include "ByteCursor.h"
#include "Exception.h"
#include "Tabulon.h"
#include "XLSUtils.h"
#include "formula/DecodeFormula.h"

#include <span>

namespace {

constexpr uint8_t tExp = 0x01;
constexpr uint8_t tTbl = 0x02;

// The cell a tExp or tTbl token points to: row (2), column (BIFF2: 1, later: 2).
bool PointedCell(TExcelVersion Version, const TFormulaCell& Cell, uint8_t Id, int& Col, int& Row)
{
    if (Cell.FormulaSize < 1 || Cell.Formula[0] != Id)
        return false;
    TByteCursor C(std::span<const uint8_t>(Cell.Formula + 1, static_cast<size_t>(Cell.FormulaSize - 1)), "formula");
    if (C.Remaining() < (Version <= xvExcel21 ? 3u : 4u))
        return false;
    Row = C.U16();
    Col = Version <= xvExcel21 ? C.U8() : C.U16();
    return Col <= 0xFF;
}

// An ARRAY record body: the range (6 bytes), options (BIFF2: 1, later: 2),
// 4 reserved bytes (BIFF5, BIFF8), the token count (BIFF2: 1, later: 2),
// the tokens, then the values of their array constants.
bool ArrayTokens(TExcelVersion Version, const TArrayFormulaCell& Cell, std::span<const uint8_t>& Tokens,
                 std::span<const uint8_t>& Extra)
{
    if (!Cell.ArrayData || Cell.ArraySize <= 0)
        return false;
    TByteCursor C(std::span<const uint8_t>(Cell.ArrayData, static_cast<size_t>(Cell.ArraySize)), "ARRAY record");
    const size_t Head = Version <= xvExcel21 ? 8 : Version >= xvExcel50 ? 14 : 10;
    if (C.Remaining() < Head)
        return false;
    C.Skip(Head - (Version <= xvExcel21 ? 1 : 2));
    const size_t Count = Version <= xvExcel21 ? C.U8() : C.U16();
    if (Count > C.Remaining())
        return false;
    Tokens = C.Bytes(Count);
    Extra = C.Rest();
    return true;
}

std::string TableText(const TDataTable& T)
{
    // TABLE(row input cell, column input cell); a table of one input cell
    // leaves the other place empty.
    const std::string Row = ColRowToRefText(T.RowInputCol & 0xFF, T.RowInputRow, false, false);
    const std::string Col = ColRowToRefText(T.ColInputCol & 0xFF, T.ColInputRow, false, false);
    if (T.Flags & 0x08)
        return "TABLE(" + Row + "," + Col + ")";
    if (T.Flags & 0x04)
        return "TABLE(" + Row + ",)";
    return "TABLE(," + Row + ")";
}

} // namespace

bool TSheet::ArrayFormulaOf(const TFormulaCell& Cell, std::string& Text, int& AnchorCol, int& AnchorRow) const
{
    const TTabulon* Owner = FCollection.GetOwner();
    const TExcelVersion Version = Owner ? Owner->GetVersion() : xvExcel97;
    const TArrayFormulaCell* Anchor = nullptr;
    if (Cell.CellType() == ctArrayFormula) {
        Anchor = static_cast<const TArrayFormulaCell*>(&Cell);
    } else {
        int Col, Row;
        if (!PointedCell(Version, Cell, tExp, Col, Row))
            return false;
        const TCell* Found = Cells.Lookup(CellKey(Col, Row));
        if (!Found || Found->CellType() != ctArrayFormula)
            return false;
        Anchor = static_cast<const TArrayFormulaCell*>(Found);
    }
    std::span<const uint8_t> Tokens, Extra;
    if (!ArrayTokens(Version, *Anchor, Tokens, Extra))
        return false;
    AnchorCol = Anchor->Col();
    AnchorRow = Anchor->Row();
    Text = DecodeTokens(Tokens, Extra, AnchorCol, AnchorRow);
    return true;
}

bool TSheet::FormulaElsewhere(const TFormulaCell& Cell)
{
    return Cell.CellType() == ctArrayFormula ||
           (Cell.FormulaSize > 0 && (Cell.Formula[0] == tExp || Cell.Formula[0] == tTbl));
}

const TDataTable* TSheet::DataTableOf(const TFormulaCell& Cell) const
{
    const TTabulon* Owner = FCollection.GetOwner();
    int Col, Row;
    if (!PointedCell(Owner ? Owner->GetVersion() : xvExcel97, Cell, tTbl, Col, Row))
        return nullptr;
    const auto It = DataTables.find(CellKey(Col, Row));
    return It == DataTables.end() ? nullptr : &It->second;
}

std::string TSheet::DecodeTokens(std::span<const uint8_t> Tokens, std::span<const uint8_t> Extra, int Col,
                                 int Row) const
{
    const TTabulon* Owner = FCollection.GetOwner();
    const TExcelVersion Version = Owner ? Owner->GetVersion() : xvExcel97;
    TFormulaNameLookup Lookup;
    if (Owner) {
        // Formulas of BIFF2 to BIFF5 sheets count EXTERNSHEET entries in
        // their sheet's own list.
        int Index = -1;
        if (Version < xvExcel97)
            for (int I = 0; I < FCollection.Count(); ++I)
                if (&FCollection[I] == this)
                    Index = I;
        Lookup = [Owner, Index](uint8_t Kind, int I, int NameIndex, std::string& Text) {
            Owner->GetSheetNameText(Index, Kind, I, NameIndex, Text);
        };
    }
    return DecodeFormulaTokens(Version, Tokens.data(), static_cast<int>(Tokens.size()), Col, Row, Lookup,
                               Extra.data(), static_cast<int>(Extra.size()), Owner ? &Owner->TextPolicy() : nullptr);
}

std::string TSheet::DecodeCellFormula(const TFormulaCell& Cell) const
{
    std::string Text;
    int Col, Row;
    if (ArrayFormulaOf(Cell, Text, Col, Row))
        return Text;
    if (const TDataTable* Table = DataTableOf(Cell))
        return TableText(*Table);
    if (!Cell.Formula)
        return DecodeTokens({}, {}, Cell.Col(), Cell.Row());
    const std::span<const uint8_t> All(Cell.Formula, static_cast<size_t>(Cell.FormulaSize + Cell.ExtraSize));
    return DecodeTokens(All.first(static_cast<size_t>(Cell.FormulaSize)),
                        All.subspan(static_cast<size_t>(Cell.FormulaSize)), Cell.Col(), Cell.Row());
}
