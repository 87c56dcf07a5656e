// Bytes in as a compound document: list the root, read every stream (where
// it lies and copied out, which must agree), copy every storage. Damage must
// end in our Exception, nothing else.

#include "biff/CompoundFile.h"
#include "model/Exception.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TCompoundFile File;
    try {
        File.OpenMemory(std::vector<uint8_t>(Data, Data + Size));
    } catch (const Exception&) {
        return 0;
    }
    for (const TStorageElement& E : File.RootElements()) {
        try {
            if (E.Type == TStorageElementType::Stream) {
                std::vector<uint8_t> Copy;
                const TCompoundFile::TStreamPlace Place = File.LocateStream(E.Name, Copy);
                const std::vector<uint8_t> Read = File.ReadStream(E.Name);
                const uint8_t* Bytes = Place.InPlace ? Data + Place.Offset : Copy.data();
                if (Place.Size != Read.size() || (Place.InPlace && Place.Offset + Place.Size > Size) ||
                    (Place.Size && std::memcmp(Bytes, Read.data(), Place.Size) != 0))
                    std::abort();
            } else
                File.CopyStorage(E.Name);
        } catch (const Exception&) {
        }
    }
    return 0;
}
