#pragma once
// The unit generator: writes the Pascal unit that rebuilds the workbook held
// by the component.

#include "LineSink.h"

#include <string>

class TTabulon;
class TSheetFeed;

struct TUnitOptions {
    bool Formatting = true; // "Cell formatting": fonts and formats, format indexes of cells
    bool Values = true;     // "Cell values"
    bool Merged = true;     // "Merged cells"
    bool Columns = true;    // "Column widths"
    bool Rows = true;       // "Row heights"
    std::string PasFile = "ExcelFile.pas"; // gives the unit name
};

// What every emitter gets.
struct TEmitContext {
    TTabulon& XLS;
    const TUnitOptions& Options;
    TLineSink& Out;
};

void GenerateUnit(TTabulon& XLS, const TUnitOptions& Options, TLineSink& Out);
// The same while the workbook is being read: the cell values of each sheet
// are written as soon as the feed has it, the rest once the read has ended.
// Throws TReadStopped when the feed stops it.
void GenerateUnit(TTabulon& XLS, const TUnitOptions& Options, TLineSink& Out, TSheetFeed* Feed);

// The format index a generated line names for a cell, row or column: 0
// without "Cell formatting", and 0 for an index the rebuilt workbook holds no
// format for (a file whose cells name formats it never defines), so that
// every index the unit names exists.
int EmittedFormatIndex(const TEmitContext& Ctx, int FormatIndex);

// The name the unit gets: the unit file's name up to its first full stop,
// made a valid Pascal identifier where it is not one (see PascalUnitName).
std::string UnitName(const TUnitOptions& Options);

// The emitters of the local procedures' bodies.
void EmitFont(TEmitContext& Ctx, int FontIndex);
void EmitFormat(TEmitContext& Ctx, int FormatIndex);
void EmitCellValues(TEmitContext& Ctx, int SheetIndex);
void EmitMergedCells(TEmitContext& Ctx, int SheetIndex);
void EmitColumns(TEmitContext& Ctx, int SheetIndex);
void EmitRows(TEmitContext& Ctx, int SheetIndex);
