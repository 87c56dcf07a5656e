// Every formula of the BIFF8 workbooks of the shared corpus (formula cells
// and defined names) is decoded, encoded and decoded again: where the
// encoder's grammar covers the text, the second text must equal the first.
// The counts, the token comparison (up to token class and attributes) and
// what the grammar does not cover are printed for the notes.

#include "FormulaTestUtil.h"

#include "formula/EncodeFormula.h"
#include "formula/FormulaTokens.h"
#include "formula/Names.h"
#include "model/Exception.h"
#include "model/Tabulon.h"

#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;

// The tokens without attributes (a SUM attribute becomes the SUM call it
// stands for) and with every class folded onto the reference class; the
// sub-expression wrappers (memory tokens) go too.
//
// REF indexes (3-D references, external names) become the first REF entry
// that means the same sheets of the same workbook: a file may list one
// sheet under several entries, and the encoder takes the first.
uint16_t SameRef(const TNameDefs& D, uint16_t Index)
{
    if (Index >= D.ExternSheetCount())
        return Index;
    const TExternSheet& E = D.ExternSheet(Index);
    for (int I = 0; I < Index; ++I) {
        const TExternSheet& F = D.ExternSheet(I);
        if (F.FirstSheet != E.FirstSheet || F.LastSheet != E.LastSheet || F.SupBook >= D.SupBookCount() ||
            E.SupBook >= D.SupBookCount())
            continue;
        const TSupBook& A = D.SupBook(E.SupBook);
        const TSupBook& B = D.SupBook(F.SupBook);
        if (A.Filename == B.Filename && A.SheetNames == B.SheetNames)
            return static_cast<uint16_t>(I);
    }
    return Index;
}

TBytes Canonical(const TBytes& Tokens, const TNameDefs& D)
{
    TBytes Out;
    size_t Pos = 0;
    while (Pos < Tokens.size()) {
        const std::span<const uint8_t> Rest(Tokens.data() + Pos, Tokens.size() - Pos);
        const TTokenSize Size = MeasureToken(xvExcel97, Rest);
        if (Size.Status != TTokenSize::Sized)
            return Tokens;
        const uint8_t Base = TokenBase(Rest[0]);
        if (Base == ptgAttr && (Rest[1] & AttrSum) && !(Rest[1] & AttrChoose)) {
            // SUM of one argument, written as an attribute: the same as the call.
            Out.insert(Out.end(), {ptgFuncVar, 1, 4, 0});
        } else if (Base == ptgStr) {
            // Text constants in one form: 16-bit characters.
            const size_t Count = Rest[1];
            Out.insert(Out.end(), {ptgStr, static_cast<uint8_t>(Count), 1});
            for (size_t I = 0; I < Count; ++I) {
                const bool Wide = Rest[2] & 1;
                Out.push_back(Wide ? Rest[3 + 2 * I] : Rest[3 + I]);
                Out.push_back(Wide ? Rest[4 + 2 * I] : 0);
            }
        } else if (Base == ptgNameX && (Rest[1] | Rest[2] << 8) < D.ExternSheetCount() &&
                   D.ExternSheet(Rest[1] | Rest[2] << 8).SupBook < D.SupBookCount() &&
                   D.SupBook(D.ExternSheet(Rest[1] | Rest[2] << 8).SupBook).Filename == OwnSupBookName) {
            // A name of this workbook through its own SUPBOOK is the name.
            Out.insert(Out.end(), {ptgName, Rest[3], Rest[4], 0, 0});
        } else if (Base != ptgAttr && TokenInfo(Base).Kind != tkMemory) {
            const size_t At = Out.size() + 1;
            Out.push_back(Base);
            Out.insert(Out.end(), Rest.begin() + 1, Rest.begin() + static_cast<std::ptrdiff_t>(Size.Size));
            if (Base == ptgNameX || Base == ptgRef3d || Base == ptgArea3d || Base == ptgRefErr3d ||
                Base == ptgAreaErr3d) {
                const uint16_t Ref = SameRef(D, static_cast<uint16_t>(Out[At] | (Out[At + 1] << 8)));
                Out[At] = static_cast<uint8_t>(Ref);
                Out[At + 1] = static_cast<uint8_t>(Ref >> 8);
            }
        }
        Pos += Size.Size;
    }
    return Out;
}

struct TCounts {
    int Formulas = 0, Elsewhere = 0, Covered = 0, SameTokens = 0;
    std::map<std::string, int> NotCovered; // by the first words of the encoder's message
    std::map<std::string, std::vector<std::string>> Examples;
    std::map<std::string, int> OtherTokens; // same text, other tokens, by why
    std::map<std::string, std::vector<std::string>> TokenExamples;
    std::vector<std::string> Failures;
};

void RoundTrip(TCounts& C, const std::string& Where, const std::string& Text, const TBytes& Tokens,
               TTabulon& XLS, const std::function<std::string(const TBytes&)>& Decode)
{
    ++C.Formulas;
    TBytes Encoded;
    try {
        Encoded = XLS.Encoder().Encode(Text, 8224);
    } catch (const Exception& E) {
        // Grouped by the message's first words; text left over after an
        // expression by its first character (a union, an intersection, ...).
        const std::string What = E.what();
        std::string Why = What.substr(0, What.find(" \""));
        if ((Why == "Unexpected" || Why == "Invalid character") && What.size() > Why.size() + 2)
            Why += std::string(" '") + What[Why.size() + 2] + "'";
        if (++C.NotCovered[Why] <= 3 || std::getenv("ROUNDTRIP_ALL"))
            C.Examples[Why].push_back(Text);
        return;
    }
    ++C.Covered;
    const std::string Again = Decode(Encoded);
    if (Again != Text)
        C.Failures.push_back(Where + ": " + Text + " came back as " + Again);
    else if (Canonical(Encoded, XLS.NameDefs()) == Canonical(Tokens, XLS.NameDefs()))
        ++C.SameTokens;
    else {
        // The text cannot tell these apart: a reference into a deleted sheet
        // shows as the #REF! constant, a negative number constant as a
        // negation of the number.
        const bool Negative = [&] {
            for (size_t I = 0; I + 9 <= Tokens.size(); ++I)
                if (TokenBase(Tokens[I]) == ptgNum && (Tokens[I + 8] & 0x80))
                    return true;
            return false;
        }();
        const std::string Why = Text.find("#REF!") != std::string::npos ? "#REF! for a reference error"
                                : Negative                                ? "negative number constant"
                                                                          : "other";
        if (++C.OtherTokens[Why] <= 3)
            C.TokenExamples[Why].push_back(Text);
    }
    if (Again == Text && std::getenv("ROUNDTRIP_TOKENS") &&
        Canonical(Encoded, XLS.NameDefs()) != Canonical(Tokens, XLS.NameDefs())) {
        std::string Hex;
        for (const TBytes* T : {&Tokens, static_cast<const TBytes*>(&Encoded)}) {
            for (uint8_t B : Canonical(*T, XLS.NameDefs())) {
                char Buf[4];
                std::snprintf(Buf, sizeof Buf, "%02X ", B);
                Hex += Buf;
            }
            Hex += "| ";
        }
        std::printf("tokens differ: %s  %s\n", Text.c_str(), Hex.c_str());
    }
}

TEST(FormulaRoundTrip, EveryCoveredCorpusFormulaComesBack)
{
    const fs::path Root = fs::path(TABULON_CORPUS_DIR) / "biff8";
    if (!fs::exists(Root))
        GTEST_SKIP() << "corpus not present";
    TLocaleScope Locale("C");
    TCounts C;
    for (const auto& Entry : fs::directory_iterator(Root)) {
        if (Entry.path().extension() != ".xls")
            continue;
        TTabulon XLS;
        XLS.Filename = Entry.path().string();
        try {
            XLS.Read();
        } catch (const Exception&) {
            continue; // refused files are the reader's subject
        }
        const std::string File = Entry.path().filename().string();
        for (int S = 0; S < XLS.Sheets().Count(); ++S) {
            TSheet& Sheet = XLS.Sheets()[S];
            Sheet.Cells.BeginIterate();
            for (TCell* Cell = Sheet.Cells.GetNext(); Cell; Cell = Sheet.Cells.GetNext()) {
                if (!Cell->IsFormula())
                    continue;
                const auto& F = *static_cast<TFormulaCell*>(Cell);
                if (TSheet::FormulaElsewhere(F)) {
                    ++C.Elsewhere;
                    continue;
                }
                const TBytes Tokens(F.Formula, F.Formula + F.FormulaSize);
                RoundTrip(C, File + " " + std::to_string(S) + "/" + std::to_string(F.Row()) + "/" +
                                 std::to_string(F.Col()),
                          Sheet.FormulaText(F), Tokens, XLS, [&](const TBytes& T) {
                              return Sheet.DecodeTokens(T, {}, F.Col(), F.Row());
                          });
            }
        }
        for (int I = 0; I < XLS.AreaNames().Count(); ++I) {
            const TAreaName& N = XLS.AreaNames()[I];
            if (N.Definition().empty())
                continue;
            RoundTrip(C, File + " name " + N.GetAreaName(), N.GetNameDef(), N.Definition(), XLS,
                      [&](const TBytes& T) {
                          return DecodeFormulaTokens(xvExcel97, T.data(), static_cast<int>(T.size()), 0, 0,
                                                     XLS.AreaNames().Lookup(xvExcel97));
                      });
        }
    }
    std::printf("%d formulas (cells and names), %d cells of array formulas and data tables; %d in the grammar, "
                "%d of them with the same tokens (up to class and attributes)\n",
                C.Formulas, C.Elsewhere, C.Covered, C.SameTokens);
    for (const auto& [Why, N] : C.OtherTokens) {
        std::printf("  same text, other tokens: %d %s\n", N, Why.c_str());
        for (const std::string& E : C.TokenExamples[Why])
            std::printf("      %s\n", E.substr(0, 160).c_str());
    }
    for (const auto& [Why, N] : C.NotCovered) {
        std::printf("  not in the grammar: %d %s\n", N, Why.c_str());
        for (const std::string& E : C.Examples[Why])
            std::printf("      %s\n", E.substr(0, 160).c_str());
    }
    EXPECT_GT(C.Covered, 0);
    for (const std::string& F : C.Failures)
        ADD_FAILURE() << F;
}

} // namespace
