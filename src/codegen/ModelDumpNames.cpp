#include "ModelDump.h"

#include "formula/Names.h"
#include "model/Exception.h"
#include "model/Tabulon.h"

// "AreaNames": each defined name with its definition as formula text, its
// option word and its sheet (0: workbook-wide, else the 1-based sheet).
void DumpNameSections(TJson& Top, const TTabulon& Book)
{
    TJson& Names = Top["AreaNames"] = TJson::array();
    const TAreaNames& Items = Book.AreaNames();
    for (int I = 0; I < Items.Count(); ++I) {
        const TAreaName& N = Items[I];
        std::string Def;
        try {
            Def = N.GetNameDef();
        } catch (const Exception& E) {
            // One definition the decoder cannot read does not end the dump.
            Def = std::string("[") + E.what() + "]";
        }
        Names.push_back({{"AreaName", N.GetAreaName()}, {"NameDef", Def}, {"Options", N.Options}, {"TabIndex", N.TabIndex}});
    }
}
