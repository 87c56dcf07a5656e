#include "OutputFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <streambuf>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(int Error)
{
    return std::strerror(Error);
}

} // namespace

// A stream buffer over a file descriptor that keeps the error of a failed
// write, so the message can give the system's reason.
class TOutputFile::TFdBuffer : public std::streambuf {
public:
    explicit TFdBuffer(int Fd) : FFd(Fd), FBuffer(size_t(1) << 20) { setp(FBuffer.data(), FBuffer.data() + FBuffer.size()); }
    ~TFdBuffer() override { Close(); }

    int Error() const { return FError; }

    // Writes what is buffered and closes the descriptor; false on failure.
    bool Close()
    {
        if (FFd < 0)
            return FError == 0;
        const bool Written = Drain();
        if (::close(FFd) != 0 && FError == 0)
            FError = errno;
        FFd = -1;
        return Written && FError == 0;
    }

protected:
    int_type overflow(int_type Ch) override
    {
        if (!Drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(Ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(Ch);
            pbump(1);
        }
        return traits_type::not_eof(Ch);
    }
    int sync() override { return Drain() ? 0 : -1; }
    // Large blocks go to the descriptor without a copy through the buffer.
    std::streamsize xsputn(const char* Data, std::streamsize Count) override
    {
        if (Count < epptr() - pptr() && static_cast<size_t>(Count) < FBuffer.size() / 32) {
            std::memcpy(pptr(), Data, static_cast<size_t>(Count));
            pbump(static_cast<int>(Count));
            return Count;
        }
        if (!Drain() || !WriteAll(Data, static_cast<size_t>(Count)))
            return 0;
        return Count;
    }

private:
    bool Drain()
    {
        const bool Written = WriteAll(pbase(), static_cast<size_t>(pptr() - pbase()));
        setp(FBuffer.data(), FBuffer.data() + FBuffer.size());
        return Written;
    }
    bool WriteAll(const char* Data, size_t Left)
    {
        while (Left > 0 && FError == 0) {
            const ssize_t Done = ::write(FFd, Data, Left);
            if (Done < 0) {
                if (errno != EINTR)
                    FError = errno;
                continue;
            }
            Data += Done;
            Left -= static_cast<size_t>(Done);
        }
        return FError == 0;
    }

    int FFd;
    std::vector<char> FBuffer;
    int FError = 0;
};

TOutputFile::TOutputFile(const std::string& Path, std::ostream& StdOut) : FPath(Path)
{
    if (Path.empty() || Path == "-") {
        FStdOut = &StdOut;
        return;
    }
    struct stat Existing {};
    const bool Exists = ::stat(Path.c_str(), &Existing) == 0;
    if (Exists && S_ISDIR(Existing.st_mode))
        throw TWriteError(Reason(EISDIR));
    int Fd;
    if (Exists && !S_ISREG(Existing.st_mode)) {
        // A device or a pipe (/dev/null, /dev/stdout) takes the text as it comes.
        Fd = ::open(Path.c_str(), O_WRONLY | O_CLOEXEC);
        if (Fd < 0)
            throw TWriteError(Reason(errno));
    } else {
        std::string Name = Path + ".XXXXXX";
        Fd = ::mkstemp(Name.data());
        if (Fd < 0)
            throw TWriteError(Reason(errno));
        FTemporary = Name;
        // The new file gets the old one's permissions, or those a newly
        // created file would get, not the temporary file's private ones.
        mode_t Mode = Existing.st_mode & 07777;
        if (!Exists) {
            const mode_t Mask = ::umask(0);
            ::umask(Mask);
            Mode = 0666 & ~Mask;
        }
        ::fchmod(Fd, Mode);
    }
    FBuffer = std::make_unique<TFdBuffer>(Fd);
    FStream = std::make_unique<std::ostream>(FBuffer.get());
}

TOutputFile::~TOutputFile()
{
    FStream.reset();
    FBuffer.reset();
    if (!FTemporary.empty())
        ::unlink(FTemporary.c_str());
}

std::ostream& TOutputFile::Stream()
{
    return FStdOut ? *FStdOut : *FStream;
}

void TOutputFile::Commit()
{
    if (FStdOut) {
        if (!FStdOut->flush())
            throw TWriteError("the stream refused the text");
        return;
    }
    FStream->flush();
    if (!FBuffer->Close())
        throw TWriteError(Reason(FBuffer->Error()));
    if (FTemporary.empty())
        return;
    if (::rename(FTemporary.c_str(), FPath.c_str()) != 0)
        throw TWriteError(Reason(errno));
    FTemporary.clear();
}

bool IsSameFile(const std::string& Output, const std::string& Input)
{
    std::error_code Ec;
    return std::filesystem::equivalent(Output, Input, Ec) && !Ec;
}
