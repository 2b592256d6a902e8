#include "platform/storage/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "platform/storage/persistent_storage.h"

namespace platform {

namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

std::string temporaryOf(const std::string& path) {
    return path + ".tmp";
}

std::string directoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool fail(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

}  // namespace

std::optional<std::string> readWholeFile(const std::string& path) {
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string bytes;
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    return bytes;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    // One fixed temporary name per file: a crash leaves at most one stray beside it, which the
    // next save reuses. The game is the only writer of its data directory.
    std::string tmp = temporaryOf(path);
    Fd f{::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    if (f.fd < 0) return fail(error, "cannot create " + tmp);
    auto discard = [&](const std::string& what) {
        bool r = fail(error, what);
        ::unlink(tmp.c_str());
        return r;
    };
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(f.fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return discard("cannot write " + tmp);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // The data must be on the disk before the name points at it, or a power loss could leave
    // the new name on an empty file.
    if (::fsync(f.fd) != 0) return discard("cannot flush " + tmp);
    ::close(f.fd);
    f.fd = -1;
    if (::rename(tmp.c_str(), path.c_str()) != 0) return discard("cannot replace " + path);
    Fd dir{::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) ::fsync(dir.fd);
    persistWrites();
    return true;
}

void removeFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0) persistWrites();
}

void removeStrayTemporary(const std::string& path) {
    if (::unlink(temporaryOf(path).c_str()) == 0) persistWrites();
}

}  // namespace platform
