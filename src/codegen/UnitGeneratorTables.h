#pragma once
// The table form of the cell values and row records, for large workbooks.
//
// A compiler keeps one entry per literal constant of a unit and gives up past
// about 65,000 of them (Free Pascal 3.2: "Internal error 2012101204" after a
// minute and more than a gigabyte), and every call statement costs it far more
// than a row of constant data. So where the workbook has more cells or row
// records than the plain form writes in one procedure, the values go into
// typed constant arrays, one array per call kind and block of cells, and short
// loops make the calls. Numbers keep their exact text; the unit replays the
// same model.

#include "UnitGenerator.h"

#include <span>

class TSheet;
class TSheetFeed;

// Whether the cell values, the row records are written as tables.
bool CellValuesAsTables(TTabulon& XLS);
bool RowsAsTables(const TTabulon& XLS);
// Whether these sheets alone hold enough cells, row records for tables.
bool CellValuesAsTables(std::span<TSheet* const> Sheets);
bool RowsAsTables(std::span<TSheet* const> Sheets);

// The record types of the tables; due after "implementation".
void WriteTableTypes(TLineSink& Out, bool Cells, bool Rows);
// The constants and procedures of AddCellValues and AddRows in table form,
// ending with the procedure that calls the others. With a feed, the sheets
// are taken from it as they are read.
void WriteCellValueTables(TTabulon& XLS, const TUnitOptions& Options, TLineSink& Out, TSheetFeed* Feed = nullptr);
void WriteRowTables(const TTabulon& XLS, TLineSink& Out);
