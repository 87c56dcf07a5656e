#include "CellValueEmitter.h"

#include "PascalText.h"
#include "UnitGenerator.h"
#include "model/CellStorage.h"
#include "model/Tabulon.h"

#include "model/ByteCursor.h"
#include "model/TextCodec.h"
#include "model/XLSUtils.h"

#include <charconv>
#include <cmath>
#include <span>
#include <string>

namespace {

void AppendInt(std::string& Line, int Value)
{
    char Buf[16];
    Line.append(Buf, std::to_chars(Buf, Buf + sizeof Buf, Value).ptr);
}

// Formula text in a comment line: printable ASCII as it is, control
// characters and every other character as # and its code (#10, #31649), so
// that nothing from the file but plain ASCII stands outside a literal.
void AppendCommentText(std::string& Line, const std::string& Text)
{
    const std::u16string Units = Utf8ToUtf16(Text);
    for (size_t I = 0; I < Units.size(); ++I) {
        uint32_t Code = Units[I];
        if (Code >= 0x20 && Code < 0x7F) {
            Line += static_cast<char>(Code);
            continue;
        }
        if (Code >= 0xD800 && Code < 0xDC00 && I + 1 < Units.size() && Units[I + 1] >= 0xDC00 && Units[I + 1] < 0xE000)
            Code = 0x10000 + ((Code - 0xD800) << 10) + (Units[++I] - 0xDC00);
        Line += "#" + std::to_string(Code);
    }
}

std::string RangeText(int Col1, int Row1, int Col2, int Row2)
{
    return ColRowToRefText(Col1, Row1, false, false) + ":" + ColRowToRefText(Col2, Row2, false, false);
}

// The comment before the first cell of an array formula or a data table,
// which the component cannot write as a formula: its range and formula as a
// spreadsheet shows them. Empty for other cells.
std::string ElsewhereComment(const TSheet& Sheet, const TFormulaCell& Cell)
{
    std::string Text;
    int Col, Row;
    if (Cell.CellType() == ctArrayFormula) {
        const auto& A = static_cast<const TArrayFormulaCell&>(Cell);
        if (!Sheet.ArrayFormulaOf(Cell, Text, Col, Row) || A.ArraySize < 6)
            return {};
        // ARRAY: first and last row (2 each), first and last column (1 each).
        TByteCursor C(std::span<const uint8_t>(A.ArrayData, static_cast<size_t>(A.ArraySize)), "ARRAY record");
        const int R1 = C.U16(), R2 = C.U16(), C1 = C.U8(), C2 = C.U8();
        std::string Line = "  // " + RangeText(C1, R1, C2, R2) + ": {=";
        AppendCommentText(Line, Text);
        return Line + "}, an array formula; its cells are written as their values";
    }
    const auto It = Sheet.DataTables.find(Cell.RowCol);
    if (It == Sheet.DataTables.end() || !Sheet.DataTableOf(Cell))
        return {};
    const TDataTable& T = It->second;
    std::string Line = "  // " + RangeText(T.FirstCol, T.FirstRow, T.LastCol, T.LastRow) + ": {=";
    AppendCommentText(Line, Sheet.FormulaText(Cell));
    return Line + "}, a data table; its cells are written as their values";
}

} // namespace

void DescribeCell(const TEmitContext& Ctx, TSheet& Sheet, TCell& Cell, TCellCall& Call)
{
    Call.Col = Cell.Col();
    Call.Row = Cell.Row();
    Call.Format = EmittedFormatIndex(Ctx, Cell.FormatIndex);
    Call.Comment.clear();
    if (Cell.IsFormula() && TSheet::FormulaElsewhere(static_cast<TFormulaCell&>(Cell))) {
        // The component has no call for array formulas and data tables:
        // their cells are written as the values they hold.
        // A text or Boolean result is written as a text or Boolean cell, an
        // error result as the text that stands for a formula's error.
        const auto& Formula = static_cast<const TFormulaCell&>(Cell);
        Call.Comment = ElsewhereComment(Sheet, Formula);
        switch (Cell.CellType()) {
        case ctArrayFormula: {
            const auto& A = static_cast<const TArrayFormulaCell&>(Cell);
            switch (A.ResultKind()) {
            case TArrayFormulaCell::arNumber:
                Call.Kind = std::isnan(A.Value) ? TCellCall::ckNone : TCellCall::ckNumber;
                Call.Number = A.Value;
                break;
            case TArrayFormulaCell::arText:
            case TArrayFormulaCell::arEmptyText:
                Call.Kind = TCellCall::ckText;
                Call.Text = A.Text();
                break;
            case TArrayFormulaCell::arBoolean:
                Call.Kind = TCellCall::ckBoolean;
                Call.Bool = A.ResultByte() != 0;
                break;
            case TArrayFormulaCell::arError:
                Call.Kind = TCellCall::ckText;
                Call.Text = "[FORMULA ERROR]";
                break;
            }
            return;
        }
        case ctNumberFormula:
            Call.Number = static_cast<const TNumberFormulaCell&>(Cell).Value;
            Call.Kind = std::isnan(Call.Number) ? TCellCall::ckNone : TCellCall::ckNumber;
            return;
        case ctStringFormula:
            Call.Kind = TCellCall::ckText;
            Call.Text = static_cast<const TStringFormulaCell&>(Cell).Value();
            return;
        case ctBooleanFormula:
            Call.Kind = TCellCall::ckBoolean;
            Call.Bool = static_cast<const TBooleanFormulaCell&>(Cell).Value;
            return;
        default:
            break; // an error result: as for other formulas
        }
    }
    switch (Cell.CellType()) {
    case ctBlank:
        Call.Kind = TCellCall::ckBlank;
        break;
    case ctFloat:
        Call.Kind = TCellCall::ckNumber;
        Call.Number = static_cast<TFloatCell&>(Cell).Value;
        break;
    case ctString:
        Call.Kind = TCellCall::ckText;
        Call.Text = Sheet.CellText(Cell);
        break;
    case ctBoolean:
        Call.Kind = TCellCall::ckBoolean;
        Call.Bool = static_cast<TBooleanCell&>(Cell).Value;
        break;
    case ctNumberFormula:
        Call.Kind = TCellCall::ckNumFormula;
        Call.Text = Sheet.FormulaText(static_cast<TFormulaCell&>(Cell));
        Call.Number = static_cast<TNumberFormulaCell&>(Cell).Value;
        break;
    case ctErrorFormula:
        Call.Kind = TCellCall::ckText;
        Call.Text = "[FORMULA ERROR]";
        break;
    default:
        Call.Kind = TCellCall::ckNone;
    }
}

// One line per stored cell, rows first, then columns: the sheet's writing
// call for the cell's kind. Text and formula text go through PascalString,
// so apostrophes and control characters never break the generated line;
// numbers are written so that they read back as the same double. Error
// constants and text and Boolean formula results get no line; a formula
// with an error result becomes the text [FORMULA ERROR]. The cells of an
// array formula or a data table are written as their values (numbers,
// texts, Booleans; an error result as [FORMULA ERROR]), after a
// comment that gives the array's or table's range and formula: the
// component has no call that rebuilds them as formulas, and their formula
// written into each cell alone would compute other values.
void EmitCellValues(TEmitContext& Ctx, int SheetIndex)
{
    TSheet& Sheet = Ctx.XLS.Sheets()[SheetIndex];
    TCellStorage& Cells = Sheet.Cells;
    const std::string Prefix = "  XLS.Sheets[" + std::to_string(SheetIndex) + "].";
    std::string Line;
    TCellCall Call;
    Cells.BeginIterate();
    for (TCell* Cell = Cells.GetNext(); Cell; Cell = Cells.GetNext()) {
        DescribeCell(Ctx, Sheet, *Cell, Call);
        if (!Call.Comment.empty())
            Ctx.Out.AddLine(Call.Comment);
        auto Start = [&](const char* Method) {
            Line = Prefix;
            Line += Method;
            Line += '(';
            AppendInt(Line, Call.Col);
            Line += ',';
            AppendInt(Line, Call.Row);
            Line += ',';
            AppendInt(Line, Call.Format);
        };
        switch (Call.Kind) {
        case TCellCall::ckBlank:
            Start("WriteBlank");
            break;
        case TCellCall::ckNumber:
            Start("WriteNumber");
            Line += ',';
            AppendFloatToPascal(Line, Call.Number);
            break;
        case TCellCall::ckText:
            Start("WriteString");
            Line += ',';
            AppendPascalString(Line, Call.Text);
            break;
        case TCellCall::ckBoolean:
            Start("WriteBoolean");
            Line += Call.Bool ? ",True" : ",False";
            break;
        case TCellCall::ckNumFormula:
            Start("WriteNumFormula");
            Line += ',';
            AppendPascalString(Line, Call.Text);
            Line += ',';
            AppendFloatToPascal(Line, Call.Number);
            break;
        case TCellCall::ckNone:
            continue;
        }
        Line += ");";
        Ctx.Out.AddLine(Line);
    }
}
