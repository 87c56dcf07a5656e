#pragma once
// The formula encoder: formula text (A1 notation, no leading "=") to token
// bytes in the layout the decoder reads. It is the decoder's inverse for the
// formulas its grammar covers:
//
//   union       := comparison ("," comparison)*
//   comparison  := concat (("=" | "<>" | "<" | ">" | "<=" | ">=") concat)*
//   concat      := additive ("&" additive)*
//   additive    := term (("+" | "-") term)*
//   term        := power (("*" | "/") power)*
//   power       := unary ("^" unary)*
//   unary       := ("-" | "+")* primary "%"*
//   primary     := "(" union ")" | function "(" arguments ")" | name | TRUE | FALSE
//                | number | error | "text" | reference | area | sheet!reference | sheet!#REF! | sheet!name
//                | #REF!reference | app|topic!'item'
//
// Infix operators group from left to right, as spreadsheets compute them.
// Arguments are split at the list separator outside quotes and nested
// parentheses; an empty argument is a missing argument. A comma that does
// not split arguments joins areas into a list (a union: the whole text, a
// group in parentheses, an argument where the separator is not a comma). Text constants take
// doubled quotes for a quote; quoted sheet names doubled apostrophes.
// Whole columns and rows (A:B, 1:3) are areas. A reference into a deleted
// sheet (#REF!A1) asks SheetCallback for the sheet text "#REF!"; sheet!#REF!
// is a reference error on that sheet. Array constants, intersections and
// ranges whose ends are not references (A1:INDEX(...)) are not in the
// grammar.
//
// Every failure raises Exception with the message of the table in
// EncodeFormula.cpp; nothing is returned then.

#include "model/TabulonRecs.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TEncodeFormula {
public:
    TEncodeFormula();

    // The token bytes of Text; raises "Formula buffer owerflow" when they
    // would take more than BufSize bytes. A text of blanks only gives no
    // tokens.
    std::vector<uint8_t> Encode(const std::string& Text, int BufSize = 512);

    // The argument separator: the system list separator when created.
    char Separator;
    TExcelVersion Version = xvExcel97;
    std::string StrTRUE = "TRUE";
    std::string StrFALSE = "FALSE";

    // Each sets Index (or the indexes) to -1 when it finds nothing; an empty
    // callback finds nothing.
    // A function not in the function table: the index of a defined name.
    std::function<void(const std::string& Name, int& Index)> FunctionCallback;
    // A function not in the table, as an external name (add-in functions):
    // its 1-based name index and REF index.
    std::function<void(const std::string& Name, int& NameIndex, int& RefIndex)> ExternFunctionCallback;
    // The 0-based index of a defined name.
    std::function<void(const std::string& Name, int& Index)> NameCallback;
    // The REF index of a sheet reference text (quotes included).
    std::function<void(const std::string& SheetText, int& Index)> SheetCallback;
    // A name given with its sheet or workbook (Sheet1!Total, quotes
    // included in SheetText): its 1-based name index and REF index.
    std::function<void(const std::string& SheetText, const std::string& Name, int& NameIndex, int& RefIndex)>
        QualifiedNameCallback;
    // A DDE item: its 1-based name index and REF index.
    std::function<void(const std::string& Book, const std::string& Name, int& NameIndex, int& RefIndex)>
        ExternNameCallback;

    // A cell reference: optional "$", column letters A to IV, optional "$",
    // row 1 to 65536 (16384 before BIFF8). Upper case only.
    bool ParseCellRef(const std::string& Text, uint16_t& Col, uint16_t& Row, bool& RowAbs, bool& ColAbs) const;

    struct TRef {
        bool IsArea = false;
        uint16_t Col1 = 0, Col2 = 0, Row1 = 0, Row2 = 0;
        bool ColAbs1 = false, ColAbs2 = false, RowAbs1 = false, RowAbs2 = false;
    };
    // One cell, or two joined by ":".
    bool ParseAreaRef(const std::string& Text, TRef& Ref) const;

private:
    enum TKind : uint8_t {
        ekEnd = 0, ekAdd, ekSub, ekMul, ekDiv, ekPower, ekConcat, ekEQ, ekNE, ekLT, ekGT, ekLE, ekGE,
        ekOpen, ekClose, ekFunction, ekName, ekPercent, ekNumber, ekError, ekString, ekCell, ekArea, ekRef3d, ekDDE,
        ekList, ekQualifiedName,
    };

    std::string Formula;
    size_t Pos = 0; // the start of the text not consumed yet
    // Parentheses and function calls open around the text being read; the
    // parser recurses for each, so their depth is bounded.
    int Depth = 0;
    size_t End = 0; // the end of the text being parsed (an argument's end inside a call)
    std::string TokenText;
    TKind TokenKind = ekEnd;
    size_t TokenLen = 0;
    TRef Ref;
    std::vector<uint8_t> Out;
    size_t BufSize = 0;

    [[noreturn]] void Fail(const std::string& Message) const;
    void NextToken();
    bool QualifiedNameAt(size_t From, size_t& To) const;
    void Consume();
    void Put(std::initializer_list<uint8_t> Bytes);
    void Put16(int Value);

    void Union();
    void Comparison();
    void Concat();
    void Additive();
    void Term();
    void Power();
    void Unary();
    void Primary();
    void FunctionCall(const std::string& Name);
    void PutRef(uint8_t Id, const TRef& R, bool Area);
    void PutString(const std::string& Body);
    void PutNumber(const std::string& Text);
    void Ref3d();
    void QualifiedName();
    void DDE();
};
