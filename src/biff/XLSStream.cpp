#include "XLSStream.h"

#include "BiffRecords.h"
#include "model/Exception.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if TABULON_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

[[noreturn]] void ThrowFileError(const std::string& FileName, int Error)
{
    throw Exception("Cannot open file \"" + FileName + "\": " + std::strerror(Error));
}

constexpr uintptr_t HugePage = uintptr_t(2) << 20;

uintptr_t PageSize()
{
    static const uintptr_t Size = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    return Size;
}

// Owns a POSIX descriptor for the length of one read.
class TFileHandle {
public:
    explicit TFileHandle(int Fd) : FFd(Fd) {}
    ~TFileHandle()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

std::vector<uint8_t> ReadWholeFile(const std::string& FileName)
{
    int Fd;
    do
        Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    while (Fd < 0 && errno == EINTR);
    if (Fd < 0)
        ThrowFileError(FileName, errno);
    TFileHandle File(Fd);
    struct stat Info;
    if (::fstat(Fd, &Info) != 0)
        ThrowFileError(FileName, errno);
    if (S_ISDIR(Info.st_mode))
        ThrowFileError(FileName, EISDIR);
    // StreamSize is 32-bit; no workbook comes near that.
    if (S_ISREG(Info.st_mode) && Info.st_size > INT32_MAX)
        throw Exception(StrFmt("File \"%s\" is too large (%lld bytes)", FileName.c_str(),
                               static_cast<long long>(Info.st_size)));

    // Read straight into a buffer of the file's size. A file that grows
    // meanwhile (or has no size, like a pipe) is followed to its real end:
    // a small probe read tells whether anything follows before growing.
    std::vector<uint8_t> Bytes;
    if (S_ISREG(Info.st_mode)) {
        // A large file goes into huge pages where the system offers them:
        // thousands fewer page faults, and the reader gives them back whole.
        Bytes.reserve(static_cast<size_t>(Info.st_size));
        if (Bytes.capacity() >= HugePage)
            ::madvise(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(Bytes.data()) & ~(PageSize() - 1)),
                      Bytes.capacity(), MADV_HUGEPAGE);
        Bytes.resize(static_cast<size_t>(Info.st_size));
    }
    size_t Have = 0;
    auto ReadSome = [&](uint8_t* Into, size_t Count) {
        for (;;) {
            const ssize_t Got = ::read(Fd, Into, Count);
            if (Got >= 0)
                return static_cast<size_t>(Got);
            if (errno != EINTR)
                throw Exception("Cannot read file \"" + FileName + "\": " + std::strerror(errno));
        }
    };
    for (;;) {
        if (Have == Bytes.size()) {
            uint8_t Probe[4096];
            const size_t Got = ReadSome(Probe, sizeof Probe);
            if (Got == 0)
                break;
            if (Bytes.size() + Got > static_cast<size_t>(INT32_MAX))
                throw Exception("File \"" + FileName + "\" is too large");
            Bytes.resize(std::min<size_t>(std::max(Bytes.size() * 2, Bytes.size() + 65536), INT32_MAX));
            std::memcpy(Bytes.data() + Have, Probe, Got);
            Have += Got;
            continue;
        }
        const size_t Got = ReadSome(Bytes.data() + Have, Bytes.size() - Have);
        if (Got == 0)
            break;
        Have += Got;
    }
    Bytes.resize(Have);
    return Bytes;
}

// The version a BIFF5/8 BOF (0x0809) at the start of Bytes announces:
// version word 0x0600 is BIFF8, any other BIFF5; xvNone when Bytes do not
// start with such a BOF.
TExcelVersion VersionOfBOF8(std::span<const uint8_t> Bytes)
{
    if (Bytes.size() < 6 || Bytes[0] != 0x09 || Bytes[1] != 0x08)
        return xvNone;
    const uint16_t Version = static_cast<uint16_t>(Bytes[4] | (Bytes[5] << 8));
    return Version == 0x0600 ? xvExcel97 : xvExcel50;
}

// ASCII letters compared in any case: storage element names are matched the
// way the platform's structured storage matches them.
bool SameNameIgnoringCase(const std::string& A, const char* B)
{
    size_t I = 0;
    for (; I < A.size() && B[I]; ++I) {
        const auto Lower = [](unsigned char C) { return C >= 'A' && C <= 'Z' ? C + ('a' - 'A') : C; };
        if (Lower(static_cast<unsigned char>(A[I])) != Lower(static_cast<unsigned char>(B[I])))
            return false;
    }
    return I == A.size() && !B[I];
}

// The element named Name in any letter case; the exact spelling wins, else
// the first listed.
const TStorageElement* FindElement(const std::vector<TStorageElement>& Elements, const char* Name)
{
    const TStorageElement* Found = nullptr;
    for (const TStorageElement& Element : Elements) {
        if (Element.Name == Name)
            return &Element;
        if (!Found && SameNameIgnoringCase(Element.Name, Name))
            Found = &Element;
    }
    return Found;
}

} // namespace

void TXLSStream::ThrowPastEnd(uint16_t Id, uint16_t Length, size_t Left)
{
    const char* Name = BiffRecordName(Id);
    throw Exception(StrFmt("Record 0x%.4X%s%s%s runs past the end of the stream: %u bytes announced, %zu left", Id,
                           Name ? " (" : "", Name ? Name : "", Name ? ")" : "", Length, Left));
}

TExcelVersion TXLSStream::OpenRead(const std::string& FileName)
{
    Close();
    return OpenBytes(ReadWholeFile(FileName));
}

TExcelVersion TXLSStream::OpenBytes(std::vector<uint8_t> Bytes)
{
    Close();
    // One read of the whole file serves both kinds of input.
    if (TCompoundFile::IsCompoundData(Bytes)) {
        TCompoundFile File;
        File.OpenMemory(std::move(Bytes));
        return OpenCompound(File);
    }
    if (Bytes.size() > static_cast<size_t>(INT32_MAX))
        throw Exception("File is too large");
    Hold(std::move(Bytes));
    return DetectPlain();
}

TExcelVersion TXLSStream::OpenWorkbookStream(std::vector<uint8_t> Bytes, TExcelVersion Version)
{
    Close();
    if (Bytes.size() > static_cast<size_t>(INT32_MAX))
        throw Exception("the stream is too large");
    Hold(std::move(Bytes));
    FOpen = true;
    StreamSize = static_cast<int32_t>(FData.size());
    return Version;
}

TExcelVersion TXLSStream::DetectPlain()
{
    FOpen = true;
    FPos = 0;
    StreamSize = static_cast<int32_t>(FData.size());
    if (FData.size() < 4 || FData[0] != 0x09)
        return xvNone;
    switch (FData[1]) {
    case 0x00:
        return xvExcel21;
    case 0x02:
        return xvExcel30;
    case 0x04:
        return xvExcel40;
    case 0x08:
        return VersionOfBOF8(FData);
    default:
        return xvNone;
    }
}

TExcelVersion TXLSStream::OpenCompound(TCompoundFile& File)
{
    FCompound = true;
    const auto& Elements = File.RootElements();
    const TStorageElement* Book = FindElement(Elements, "Book");
    const TStorageElement* Workbook = FindElement(Elements, "Workbook");
    for (const TStorageElement& Element : Elements)
        if (&Element != Book && &Element != Workbook && Element.Type == TStorageElementType::Storage &&
            PreserveMacros && ExtraObjects)
            ExtraObjects->push_back(File.CopyStorage(Element.Name));
    if (!Book && !Workbook)
        throw Exception("File is not a Excel Workbook");
    const TStorageElement& Chosen = Workbook ? *Workbook : *Book;
    FStreamName = Chosen.Name;
    FOpen = true;
    FPos = 0;
    try {
        if (Chosen.Type != TStorageElementType::Stream)
            throw Exception("\"" + Chosen.Name + "\" is a storage, not a stream");
        std::vector<uint8_t> Copy;
        const TCompoundFile::TStreamPlace Place = File.LocateStream(Chosen.Name, Copy);
        if (Place.Size > static_cast<size_t>(INT32_MAX))
            throw Exception("the stream is too large");
        if (Place.InPlace) {
            FBuffer = File.ReleaseBytes();
            FData = std::span<uint8_t>(FBuffer).subspan(Place.Offset, Place.Size);
        } else {
            Hold(std::move(Copy));
        }
    } catch (const Exception& E) {
        // The version is then xvNone and there is nothing to read; the reader
        // reports StreamError instead of walking an empty stream.
        Hold({});
        FStreamError = E.what();
        StreamSize = 0;
        return xvNone;
    }
    StreamSize = static_cast<int32_t>(FData.size());
    // Some writers put BIFF8 records in a "Book" stream; the BOF says so.
    return Workbook || VersionOfBOF8(FData) == xvExcel97 ? xvExcel97 : xvExcel50;
}

int TXLSStream::Read(void* Buffer, int Count)
{
    if (Count <= 0)
        return 0;
    const auto Bytes = ReadSpan(static_cast<size_t>(Count));
    if (!Bytes.empty())
        std::memcpy(Buffer, Bytes.data(), Bytes.size());
    return static_cast<int>(Bytes.size());
}

int64_t TXLSStream::Seek(int32_t Offset, uint16_t Origin)
{
    int64_t Base;
    switch (Origin) {
    case 0:
        Base = 0;
        break;
    case 1:
        Base = static_cast<int64_t>(FPos);
        break;
    case 2:
        Base = static_cast<int64_t>(FData.size());
        break;
    default:
        throw Exception(StrFmt("Invalid seek origin %d", Origin));
    }
    const int64_t Target = Base + Offset;
    if (Target < 0)
        throw Exception(StrFmt("Seek to %lld is before the start of the stream", static_cast<long long>(Target)));
    if (static_cast<uint64_t>(Target) < FReleasedTo)
        throw Exception(StrFmt("Seek to %lld goes back to bytes the reader has left behind",
                               static_cast<long long>(Target)));
    FPos = static_cast<size_t>(Target);
    return Target;
}

void TXLSStream::StartDecryption(std::unique_ptr<TBiffDecryptor> Decryptor)
{
    FDecryptor = std::move(Decryptor);
    FDecryptedTo = FPos;
}

void TXLSStream::DecryptBody(uint16_t Id, size_t BodyPos, size_t Length)
{
    if (BodyPos < FDecryptedTo)
        return;
    FDecryptor->DecryptRecord(Id, std::span<uint8_t>(FData.data() + BodyPos, Length), BodyPos);
    FDecryptedTo = BodyPos + Length;
}

void TXLSStream::Release(size_t Pos)
{
    Pos = std::min(Pos, FData.size());
    if (Pos <= FReleasedTo)
        return;
#if TABULON_ASAN
    ASAN_POISON_MEMORY_REGION(FData.data() + FReleasedTo, Pos - FReleasedTo);
#else
    // Whole huge pages strictly inside the stream's bytes (the buffer's
    // first and last page may hold other data of the allocator), so that
    // none is split. Giving memory back is only a saving: when the system
    // declines, the bytes stay where they are.
    const uintptr_t Base = reinterpret_cast<uintptr_t>(FData.data());
    const uintptr_t From = std::max(FFreedTo, (Base + HugePage - 1) & ~(HugePage - 1));
    const uintptr_t To = (Base + Pos) & ~(HugePage - 1);
    if (To > From) {
        ::madvise(reinterpret_cast<void*>(From), To - From, MADV_DONTNEED);
        FFreedTo = To;
    }
#endif
    FReleasedTo = Pos;
}

void TXLSStream::Hold(std::vector<uint8_t> Bytes)
{
#if TABULON_ASAN
    if (FReleasedTo)
        ASAN_UNPOISON_MEMORY_REGION(FData.data(), FReleasedTo);
#endif
    FReleasedTo = 0;
    FFreedTo = 0;
    FBuffer = std::move(Bytes);
    FData = std::span<uint8_t>(FBuffer);
}

void TXLSStream::Close()
{
    FDecryptor.reset();
    FDecryptedTo = 0;
    Hold({});
    FPos = 0;
    FOpen = false;
    FCompound = false;
    FStreamError.clear();
    FStreamName.clear();
}
