#include "CellDump.h"

#include "CellValueEmitter.h"
#include "ParallelParts.h"
#include "SheetFeed.h"
#include "model/CellStorage.h"
#include "model/Tabulon.h"
#include "model/XLSUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char* KindName(TCellType Type)
{
    switch (Type) {
    case ctBlank: return "Blank";
    case ctFloat: return "Float";
    case ctString: return "String";
    case ctBoolean: return "Boolean";
    case ctError: return "Error";
    case ctNumberFormula: return "NumberFormula";
    case ctStringFormula: return "StringFormula";
    case ctBooleanFormula: return "BooleanFormula";
    case ctErrorFormula: return "ErrorFormula";
    case ctArrayFormula: return "ArrayFormula";
    }
    return "Unknown";
}

// Writes the number's text at P (room for 32 bytes) and returns the end.
char* NumberChars(char* P, double Value)
{
    const auto Put = [P](std::string_view Text) { return std::copy(Text.begin(), Text.end(), P); };
    if (std::isnan(Value))
        return Put("nan");
    if (std::isinf(Value))
        return Put(Value > 0 ? "inf" : "-inf");
    return ShortestDouble(P, P + 32, Value);
}

void AppendNumber(std::string& Out, double Value)
{
    char Buf[32];
    Out.append(Buf, NumberChars(Buf, Value));
}

void AppendEscaped(std::string& Out, std::string_view Text)
{
    const auto Special = [](char C) { return C == '\t' || C == '\n' || C == '\r' || C == '\\'; };
    if (std::none_of(Text.begin(), Text.end(), Special)) {
        Out.append(Text);
        return;
    }
    for (const char C : Text) {
        switch (C) {
        case '\t': Out += "\\t"; break;
        case '\n': Out += "\\n"; break;
        case '\r': Out += "\\r"; break;
        case '\\': Out += "\\\\"; break;
        default: Out += C;
        }
    }
}

const char* ErrorText(TCellError E)
{
    return ErrorTexts[static_cast<size_t>(E) < ErrorTexts.size() ? E : 0];
}

// An array formula keeps its result as the record's 8 bytes: a double unless
// bytes 6 and 7 are 0xFF (then byte 0 is the kind: 1 Boolean, 2 error, with
// the value in byte 2; a text result is the cell's Text).
void AppendArrayResult(std::string& Out, double Value)
{
    uint8_t B[8];
    std::memcpy(B, &Value, sizeof B);
    uint64_t Bits;
    std::memcpy(&Bits, &Value, sizeof Bits);
    const auto Byte = [&](int I) { return static_cast<uint8_t>(Bits >> (8 * I)); };
    if (Byte(6) == 0xFF && Byte(7) == 0xFF) {
        switch (Byte(0)) {
        case 1: Out += Byte(2) ? "TRUE" : "FALSE"; return;
        case 2: Out += ErrorCodeToText(Byte(2)); return;
        default: return;
        }
    }
    AppendNumber(Out, Value);
}

// Appends the line of every cell in Cells to Buf; SheetField is the sheet's
// number as text.
void DumpCellLines(TSheet& Sheet, std::string_view SheetField, std::span<TCell* const> Cells, std::string& Buf)
{
    for (TCell* Cell : Cells) {
        // Sheet, row, column, kind and a number value are put together in
        // place; texts go through the buffer.
        char Line[64 + 32];
        char* P = std::copy(SheetField.begin(), SheetField.end(), Line);
        *P++ = '\t';
        P = std::to_chars(P, P + 11, Cell->Row()).ptr;
        *P++ = '\t';
        P = std::to_chars(P, P + 11, Cell->Col()).ptr;
        *P++ = '\t';
        const char* Kind = KindName(Cell->CellType());
        const size_t KindLength = std::strlen(Kind);
        P = std::copy(Kind, Kind + KindLength, P);
        *P++ = '\t';
        switch (Cell->CellType()) {
        case ctFloat: P = NumberChars(P, static_cast<TFloatCell*>(Cell)->Value); break;
        case ctNumberFormula: P = NumberChars(P, static_cast<TNumberFormulaCell*>(Cell)->Value); break;
        default: break;
        }
        Buf.append(Line, P);
        switch (Cell->CellType()) {
        case ctBlank: break;
        case ctFloat: break;
        case ctString: AppendEscaped(Buf, Sheet.CellText(*Cell)); break;
        case ctBoolean: Buf += static_cast<TBooleanCell*>(Cell)->Value ? "TRUE" : "FALSE"; break;
        case ctError: Buf += ErrorText(static_cast<TErrorCell*>(Cell)->Value); break;
        case ctNumberFormula: break;
        case ctStringFormula: AppendEscaped(Buf, static_cast<TStringFormulaCell*>(Cell)->Value()); break;
        case ctBooleanFormula: Buf += static_cast<TBooleanFormulaCell*>(Cell)->Value ? "TRUE" : "FALSE"; break;
        case ctErrorFormula: Buf += ErrorText(static_cast<TErrorFormulaCell*>(Cell)->Value); break;
        case ctArrayFormula: {
            const auto* A = static_cast<TArrayFormulaCell*>(Cell);
            if (A->ResultKind() == TArrayFormulaCell::arText)
                AppendEscaped(Buf, A->Text());
            else
                AppendArrayResult(Buf, A->Value);
            break;
        }
        }
        Buf += '\t';
        if (Cell->IsFormula()) {
            // One formula the decoder cannot read does not end the dump.
            try {
                AppendEscaped(Buf, Sheet.FormulaText(*static_cast<TFormulaCell*>(Cell)));
            } catch (const std::exception& E) {
                Buf += "<error: ";
                AppendEscaped(Buf, E.what());
                Buf += '>';
            }
        }
        Buf += '\n';
    }
}

} // namespace

void DumpCells(TTabulon& XLS, std::ostream& Out, TSheetFeed* Feed)
{
    // Cells are dumped a window at a time, the window cut into parts that run
    // side by side; the parts' texts are written in order.
    constexpr size_t WindowSize = size_t(1) << 15;
    std::vector<TCell*> Window;
    TPartRunner Runner;
    std::vector<std::string> Parts;
    for (int S = 0;; ++S) {
        TSheet* const Found = SheetToWrite(XLS, Feed, S);
        if (!Found)
            break;
        TSheet& Sheet = *Found;
        TCellStorage& Cells = Sheet.Cells;
        char SheetField[16];
        const std::string_view Field(SheetField, std::to_chars(SheetField, SheetField + sizeof SheetField, S).ptr);
        Cells.BeginIterate();
        for (;;) {
            if (Feed)
                Feed->CheckStop();
            Window.clear();
            for (TCell* Cell = nullptr; Window.size() < WindowSize && (Cell = Cells.GetNext());)
                Window.push_back(Cell);
            if (Window.empty())
                break;
            const size_t Count = Window.size();
            const size_t PartCount = PartsFor(Count);
            if (Parts.size() < PartCount)
                Parts.resize(PartCount);
            const auto Work = [&](size_t P) {
                const size_t First = PartStart(Count, PartCount, P);
                Parts[P].clear();
                DumpCellLines(Sheet, Field,
                              std::span<TCell* const>(Window).subspan(First, PartStart(Count, PartCount, P + 1) - First),
                              Parts[P]);
            };
            if (KeepToOneThread(Feed)) {
                for (size_t P = 0; P < PartCount; ++P)
                    Work(P);
            } else {
                Runner.Run(PartCount, Work);
            }
            for (size_t P = 0; P < PartCount; ++P)
                Out.write(Parts[P].data(), static_cast<std::streamsize>(Parts[P].size()));
            if (Count < WindowSize)
                break;
        }
    }
}
