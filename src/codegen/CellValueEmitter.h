#pragma once
// Text routines of the cell value emitter and the cell dump.

#include <cstddef>
#include <string>

class TCell;
class TSheet;
struct TEmitContext;

// The writing call the unit makes for one cell.
struct TCellCall {
    enum TKind { ckNone, ckBlank, ckNumber, ckText, ckBoolean, ckNumFormula } Kind = ckNone;
    int Col = 0;
    int Row = 0;
    int Format = 0;  // as EmittedFormatIndex gives it
    double Number = 0; // ckNumber, ckNumFormula: the value or cached result
    bool Bool = false;
    std::string Text; // ckText: the cell's text; ckNumFormula: the formula text
    // A comment line the unit writes before the call (empty for none): the
    // range and formula of an array formula or data table whose first cell
    // this is.
    std::string Comment;
};

// What the unit writes for Cell of Sheet: error constants and text and
// Boolean formula results get no call (ckNone); a formula with an error
// result becomes the text [FORMULA ERROR]; the cells of an array formula or
// a data table are written as their values, numbers, texts and Booleans
// (the component has no call that rebuilds them as formulas).
void DescribeCell(const TEmitContext& Ctx, TSheet& Sheet, TCell& Cell, TCellCall& Call);

// A number as Pascal source: "." as decimal point, the shortest text that
// reads back as exactly the same double both in a correctly rounding reader
// and through 80-bit extended precision (as Free Pascal on x86 reads real
// literals); integral values without fraction.
std::string FloatToPascal(double Value);
// Appends FloatToPascal(Value) to Out.
void AppendFloatToPascal(std::string& Out, double Value);
// Writes FloatToPascal(Value) at Buf, which holds FloatToPascalSize bytes,
// and returns the end.
inline constexpr size_t FloatToPascalSize = 64;
char* FloatToPascalChars(char* Buf, double Value);

// Writes what std::to_chars(First, Last, Value) writes for a finite Value (the
// shortest round-trip text, plain or exponent form, whichever is shorter) and
// returns the end. Integral values take a faster path with the same result.
// Last - First must be at least 32.
char* ShortestDouble(char* First, char* Last, double Value);
