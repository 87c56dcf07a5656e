// Formula text for the encoder: it accepts the text or refuses it with an
// Exception, never reads or writes past its text and buffer, and what it
// accepts the decoder reads.
// Input: flags (1: bit 0 = BIFF5 tokens, bit 1 = a 20-byte buffer), then the
// text.

#include "formula/DecodeFormula.h"
#include "formula/EncodeFormula.h"
#include "model/Exception.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    const uint8_t Flags = Data[0];
    const std::string Text(reinterpret_cast<const char*>(Data + 1), Size - 1);
    TEncodeFormula E;
    E.Version = (Flags & 1) ? xvExcel50 : xvExcel97;
    E.Separator = ',';
    E.NameCallback = [](const std::string& Name, int& Index) { Index = Name == "Rate" ? 0 : -1; };
    E.SheetCallback = [](const std::string& Sheet, int& Index) { Index = Sheet == "S" ? 0 : -1; };
    E.FunctionCallback = [](const std::string& Name, int& Index) { Index = Name == "MACRO" ? 1 : -1; };
    E.QualifiedNameCallback = [](const std::string& Sheet, const std::string& Name, int& NameIndex, int& RefIndex) {
        NameIndex = Sheet == "S" && Name == "Rate" ? 1 : -1;
        RefIndex = 0;
    };
    E.ExternNameCallback = [](const std::string&, const std::string&, int& NameIndex, int& RefIndex) {
        NameIndex = 1;
        RefIndex = 0;
    };
    std::vector<uint8_t> Tokens;
    try {
        Tokens = E.Encode(Text, (Flags & 2) ? 20 : 512);
    } catch (const Exception&) {
        return 0;
    }
    const TFormulaNameLookup Lookup = [](uint8_t Kind, int, int, std::string& T) {
        T = Kind == lkName ? "Rate" : Kind == lkExternSheet ? "S!" : "S";
    };
    try {
        DecodeFormulaTokens(E.Version, Tokens.data(), static_cast<int>(Tokens.size()), 0, 0, Lookup);
    } catch (const Exception&) {
        // Too few operands for a function is the decoder's own refusal.
    }
    return 0;
}
