// The bodies of AddMergedCells, AddColumns and AddRows: a sheet's merged
// areas, column formats and row records replayed through the component.
#include "UnitGenerator.h"

#include "model/Exception.h"
#include "model/Tabulon.h"

#include <charconv>
#include <string>

namespace {

std::string SheetPrefix(int SheetIndex)
{
    return "  with XLS.Sheets[" + std::to_string(SheetIndex) + "].";
}

} // namespace

void EmitMergedCells(TEmitContext& Ctx, int SheetIndex)
{
    const TMergedCells& Areas = Ctx.XLS.Sheets()[SheetIndex].MergedCells;
    if (Areas.Count() == 0)
        return;
    const std::string Head = SheetPrefix(SheetIndex) + "MergedCells.Add do begin";
    for (int I = 0; I < Areas.Count(); ++I) {
        const TMergedCell& A = Areas[I];
        Ctx.Out.AddLine(Head);
        Ctx.Out.AddLine(StrFmt("    Row1 := %d; Col1 := %d; Row2 := %d; Col2 := %d;", A.Row1, A.Col1, A.Row2, A.Col2));
        Ctx.Out.AddLine("  end;");
    }
}

// Every value a column format holds is within what its setters accept (the
// model's setters check the same ranges), so replaying the block cannot fail.
// The format index is the one the cells would name: 0 when the unit creates
// no formats or the workbook holds no format of that number.
void EmitColumns(TEmitContext& Ctx, int SheetIndex)
{
    const TColumnFormats& Columns = Ctx.XLS.Sheets()[SheetIndex].ColumnFormats;
    if (Columns.Count() == 0)
        return;
    const std::string Head = SheetPrefix(SheetIndex) + "ColumnFormats.Add do begin";
    for (int I = 0; I < Columns.Count(); ++I) {
        const TColumnFormat& C = Columns[I];
        Ctx.Out.AddLine(Head);
        Ctx.Out.AddLine("    Col1 := " + std::to_string(C.GetCol1()) + ";");
        Ctx.Out.AddLine("    Col2 := " + std::to_string(C.GetCol2()) + ";");
        if (C.CollapsedOutline)
            Ctx.Out.AddLine("    CollapsedOutline := True;");
        Ctx.Out.AddLine("    FormatIndex := " + std::to_string(EmittedFormatIndex(Ctx, C.GetFormatIndex())) + ";");
        if (C.Hidden)
            Ctx.Out.AddLine("    Hidden := True;");
        if (C.GetOutlineLevel() > 0)
            Ctx.Out.AddLine("    OutlineLevel := " + std::to_string(C.GetOutlineLevel()) + ";");
        Ctx.Out.AddLine("    Width := " + std::to_string(C.GetWidth()) + ";");
        Ctx.Out.AddLine("  end;");
    }
}

// The six words of each row record as unsigned numbers, in the order of the
// component's AddROW: row, first column, last column + 1, height word,
// option flags, format word.
void EmitRows(TEmitContext& Ctx, int SheetIndex)
{
    const TSheet& Sheet = Ctx.XLS.Sheets()[SheetIndex];
    if (Sheet.RowInfoCount() == 0)
        return;
    const std::string Prefix = "  XLS.Sheets[" + std::to_string(SheetIndex) + "].AddROW(";
    std::string Line;
    for (const auto& R : Sheet.RowInfo) {
        Line = Prefix;
        for (size_t I = 0; I < R.size(); ++I) {
            if (I)
                Line += ',';
            char Buf[8];
            Line.append(Buf, std::to_chars(Buf, Buf + sizeof Buf, static_cast<unsigned>(R[I])).ptr);
        }
        Line += ");";
        Ctx.Out.AddLine(Line);
    }
}
