// Reading an encrypted workbook against reading the same workbook in the
// clear. The workbook stream of a large workbook is encrypted here with each
// scheme, as its writer would have (a FILEPASS record of a real workbook after
// the first BOF, every record after it encrypted), and both are read through
// the component. Decryption should cost at most half the plain read.
//
// The workbook: $TABULON_BENCH_WORKBOOK, else gnm_biff8_large.xls as made by
// the shared bench scripts (gen_workbooks.sh) under $BENCH_WORK/files or
// /tmp/xls-bench/files.
#include "biff/BiffDecrypt.h"
#include "biff/CompoundFile.h"
#include "model/Tabulon.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <malloc.h>

namespace {

// As in bench_record_walk: freed blocks are kept, so that no run pays for
// fresh pages the other does not.
const bool AllocatorKeepsBlocks = [] {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
}();

using TBytes = std::vector<uint8_t>;

std::string WorkbookPath()
{
    if (const char* Path = std::getenv("TABULON_BENCH_WORKBOOK"))
        return Path;
    const char* Work = std::getenv("BENCH_WORK");
    const std::filesystem::path Base = Work ? Work : "/tmp/xls-bench";
    return (Base / "files" / "gnm_biff8_large.xls").string();
}

TBytes Hex(const char* Text)
{
    TBytes Bytes;
    auto Nibble = [](char C) { return C <= '9' ? C - '0' : C - 'a' + 10; };
    for (; Text[0] && Text[1]; Text += 2)
        Bytes.push_back(static_cast<uint8_t>(Nibble(Text[0]) << 4 | Nibble(Text[1])));
    return Bytes;
}

// FILEPASS bodies of real workbooks; "password" opens each.
const char* const FilePasses[] = {
    "00007a14af83",
    "01000100010068a75dab8dff01c4fa376368e65efc5fdaa7a36e2421fba36ab4ec92fa2aa09af7896935e1c3adb71628edb7543c09fa",
    "0100040002000c0000007e0000000c000000000000000168000004800000800000000100000000000000000000004d0069006300"
    "72006f0073006f0066007400200045006e00680061006e006300650064002000430072007900700074006f00670072006100700068"
    "00690063002000500072006f00760069006400650072002000760031002e0030000000100000001b7d5cfde436d3a937f998586e9c"
    "c68ce50523c34072c46f4c7292fbed459097140000000acc94dc0349f4cfaf1b2bbe179c621a0d4a4881",
};

const TBytes& PlainStream()
{
    static const TBytes Stream = [] {
        const std::string Path = WorkbookPath();
        if (!std::filesystem::exists(Path))
            return TBytes();
        TCompoundFile File;
        File.Open(Path);
        return File.ReadStream("Workbook");
    }();
    return Stream;
}

// The plain stream with FILEPASS after its first BOF and everything after
// that encrypted with Scheme (0 XOR obfuscation, 1 RC4, 2 RC4 CryptoAPI).
TBytes EncryptedStream(int Scheme)
{
    const TBytes& Plain = PlainStream();
    const TBytes FilePass = Hex(FilePasses[Scheme]);
    const size_t FirstBof = 4 + size_t(Plain[2] | Plain[3] << 8);
    TBytes Stream(Plain.begin(), Plain.begin() + static_cast<std::ptrdiff_t>(FirstBof));
    Stream.insert(Stream.end(), {0x2F, 0x00, static_cast<uint8_t>(FilePass.size()), 0});
    Stream.insert(Stream.end(), FilePass.begin(), FilePass.end());
    const size_t Start = Stream.size();
    Stream.insert(Stream.end(), Plain.begin() + static_cast<std::ptrdiff_t>(FirstBof), Plain.end());

    const TFilePass F = ReadFilePass(FilePass, xvExcel97);
    const auto Rc4 = Scheme == 0 ? nullptr : OpenDecryptor(F, "password");
    const auto Array = XorArray(std::vector<uint8_t>{'p', 'a', 's', 's', 'w', 'o', 'r', 'd'});
    for (size_t Pos = Start; Pos + 4 <= Stream.size();) {
        const uint16_t Id = static_cast<uint16_t>(Stream[Pos] | Stream[Pos + 1] << 8);
        const size_t Length = static_cast<size_t>(Stream[Pos + 2] | Stream[Pos + 3] << 8);
        const size_t Body = Pos + 4;
        if (Rc4) {
            // RC4 is its own inverse.
            Rc4->DecryptRecord(Id, std::span<uint8_t>(Stream.data() + Body, Length), Body);
        } else if (Id != 0x0809 && Id != 0x00E1) {
            for (size_t I = Id == 0x0085 ? 4 : 0; I < Length; ++I) {
                const uint8_t B = Stream[Body + I];
                Stream[Body + I] = static_cast<uint8_t>(((B << 5) | (B >> 3)) ^ Array[(Body + I + Length) % 16]);
            }
        }
        Pos = Body + Length;
    }
    return Stream;
}

void Read(benchmark::State& State, const TBytes& Stream, const char* Password)
{
    if (Stream.empty()) {
        State.SkipWithError(("no workbook at " + WorkbookPath()).c_str());
        return;
    }
    TTabulon XLS;
    XLS.Password = Password;
    for (auto _ : State) {
        XLS.ReadWorkbookStream(Stream, xvExcel97);
        benchmark::DoNotOptimize(XLS.Sheets().Count());
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Stream.size()));
}

void BM_ReadPlain(benchmark::State& State)
{
    Read(State, PlainStream(), "");
}

void BM_ReadEncrypted(benchmark::State& State)
{
    const TBytes Stream = PlainStream().empty() ? TBytes() : EncryptedStream(static_cast<int>(State.range(0)));
    Read(State, Stream, "password");
}

} // namespace

BENCHMARK(BM_ReadPlain)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// 0 XOR obfuscation, 1 RC4, 2 RC4 CryptoAPI.
BENCHMARK(BM_ReadEncrypted)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
