#pragma once
// Data validations of a sheet: what may be typed into a set of cell areas,
// the prompt shown on entry and the alert shown when a value breaks the rule.
// The rule's operands are formulas kept as BIFF8 token bytes and handed out
// as formula text.

#include "Collection.h"
#include "TabulonRecs.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TSheet;

enum TValidationType : uint8_t { vtAny, vtInteger, vtNumber, vtList, vtDate, vtTime, vtTextLength, vtCustom };
enum TValidationStyle : uint8_t { vsStop, vsWarning, vsInfo };
enum TValidationOperator : uint8_t {
    voBetween, voNotBetween, voEqual, voNotEqual, voGreater, voLess, voGreateEqual, voLessEqual
};
template <>
struct TEnumNames<TValidationType> {
    static constexpr std::array Names{"vtAny",  "vtInteger", "vtNumber",     "vtList",
                                      "vtDate", "vtTime",    "vtTextLength", "vtCustom"};
};
template <>
struct TEnumNames<TValidationStyle> {
    static constexpr std::array Names{"vsStop", "vsWarning", "vsInfo"};
};
template <>
struct TEnumNames<TValidationOperator> {
    static constexpr std::array Names{"voBetween", "voNotBetween", "voEqual",       "voNotEqual",
                                      "voGreater", "voLess",       "voGreateEqual", "voLessEqual"};
};

// One area a validation applies to: first and last row and column.
class TArea {
public:
    uint16_t Row1 = 0;
    uint16_t Row2 = 0;
    uint16_t Col1 = 0;
    uint16_t Col2 = 0;
};

class TAreas : public TOwnedCollection<TArea> {
public:
    TArea& Add() { return Append(std::make_unique<TArea>()); }
};

class TDataValidations;

class TDataValidation {
public:
    explicit TDataValidation(const TDataValidations* Collection) : FCollection(Collection) {}

    // The operands as formula text (empty without tokens), decoded with the
    // workbook's names and sheets. References relative to the cell being
    // checked are taken from the first cell of the first area (at A1 without
    // areas). A list given as values keeps them in one
    // text constant, separated by character 0: they come out separated by
    // the list separator, as they are typed.
    std::string GetExpression1() const { return Decode(FExpr1); }
    std::string GetExpression2() const { return Decode(FExpr2); }
    // Replace the operand with the tokens of Text (at most 512 bytes of
    // them). A list given as values is one text constant whose values are
    // separated by the list separator, as the getters give it. A text the
    // formula encoder refuses raises its message; the old tokens stay.
    void SetExpression1(const std::string& Text) { FExpr1 = Encode(Text); }
    void SetExpression2(const std::string& Text) { FExpr2 = Encode(Text); }

    // Copies of the token bytes.
    void SetExpr1Tokens(const uint8_t* Data, int Len) { FExpr1.assign(Data, Data + (Len > 0 ? Len : 0)); }
    void SetExpr2Tokens(const uint8_t* Data, int Len) { FExpr2.assign(Data, Data + (Len > 0 ? Len : 0)); }
    void ClearExpr1() { FExpr1.clear(); }
    void ClearExpr2() { FExpr2.clear(); }
    std::span<const uint8_t> Expr1Tokens() const { return FExpr1; }
    std::span<const uint8_t> Expr2Tokens() const { return FExpr2; }
    int Expr1Size() const { return static_cast<int>(FExpr1.size()); }
    int Expr2Size() const { return static_cast<int>(FExpr2.size()); }

    // The streamed form of the tokens ("Expr1Definition", "Expr2Definition"):
    // two upper-case hexadecimal digits per byte.
    std::string GetExpr1Definition() const;
    std::string GetExpr2Definition() const;
    void SetExpr1Definition(const std::string& Text);
    void SetExpr2Definition(const std::string& Text);

    TAreas Areas;
    std::string ErrorMsg;
    std::string ErrorTitle;
    std::string InputMsg;
    std::string InputTitle;
    // The file's values are kept as they are, also those without a name.
    TValidationOperator ValidationOperator = voBetween;
    TValidationStyle ValidationStyle = vsStop;
    TValidationType ValidationType = vtAny;

private:
    std::string Decode(const std::vector<uint8_t>& Tokens) const;
    std::vector<uint8_t> Encode(const std::string& Text) const;

    const TDataValidations* FCollection;
    std::vector<uint8_t> FExpr1;
    std::vector<uint8_t> FExpr2;
};

class TDataValidations : public TOwnedCollection<TDataValidation> {
public:
    explicit TDataValidations(TSheet& Sheet) : FSheet(Sheet) {}
    TDataValidation& Add() { return Append(std::make_unique<TDataValidation>(this)); }
    // Appends a validation made for this collection.
    TDataValidation& Adopt(std::unique_ptr<TDataValidation> Item) { return Append(std::move(Item)); }
    TSheet& Sheet() const { return FSheet; }

private:
    TSheet& FSheet;
};

// BIFF8 formula tokens as text, relative references taken from (Col, Row),
// with the names and sheet names of the sheet's workbook; empty without
// tokens.
std::string DecodeObjectFormula(TSheet& Sheet, std::span<const uint8_t> Tokens, int Col = 0, int Row = 0);

// Bytes as two upper-case hexadecimal digits each, no separators.
std::string BytesToHex(std::span<const uint8_t> Bytes);
