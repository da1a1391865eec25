/*
 * Turns stack addresses and caught exceptions into readable text. Capturing stores raw return
 * addresses; names are resolved later, when a trace is formatted. A frame is looked up first in
 * the symbol table read from its ELF file, then through backtrace_symbols, and is printed as bare
 * hex if both fail. Tables are parsed on first use and kept for the life of the process behind one
 * mutex. A caught TracedError brings its own frames, while for other exceptions the stack of the
 * catching code is taken.
 */
#include "base/stack_trace.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

#include <QStringList>

namespace corvanta::base {

namespace {
// A deeper stack keeps its innermost frames and loses the outermost; skipped frames count towards
// this limit too.
constexpr int maxFrames = 64;

QString demangle(const char* name)
{
    // __cxa_demangle allocates with malloc, hence the free deleter. A plain C name such as main
    // gives a non-zero status and is passed through unchanged.
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? QString::fromUtf8(out.get()) : QString::fromUtf8(name);
}

// The functions of one binary from its full symbol table: the dynamic one
// misses hidden and local functions (coroutine bodies, cold parts of catch
// blocks, everything of the application library).
struct SymbolTable {
    struct Entry {
        // As stored in the ELF file: relative to the load base, or a real address when absolute is
        // set.
        std::uintptr_t start;
        std::uintptr_t size;
        std::string name;
    };
    std::vector<Entry> entries;  // by start
    bool absolute = false;       // a fixed-address executable

    const Entry* find(std::uintptr_t address) const
    {
        // upper_bound finds the first function that starts after address, so the candidate is the
        // one before it. With functions at 0x100 (size 0x20) and 0x200, address 0x110 steps back
        // to 0x100 and matches, while 0x150 lies past 0x120 and gives null.
        auto it = std::upper_bound(entries.begin(), entries.end(), address,
                                   [](std::uintptr_t a, const Entry& e) { return a < e.start; });
        if (it == entries.begin())
            return nullptr;
        --it;
        // A symbol without a size counts as one byte long, so it matches at its exact start.
        return address < it->start + std::max<std::uintptr_t>(it->size, 1) ? &*it : nullptr;
    }
};

// Any failure returns an empty table, in which find matches nothing. The names are copied out, so
// the entries outlive the mapping.
SymbolTable readSymbolTable(const char* path)
{
    SymbolTable table;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return table;
    struct stat info{};
    void* map = MAP_FAILED;
    // The size test ensures a full ELF header can be read from the mapping, which stays valid
    // after the descriptor is closed.
    if (::fstat(fd, &info) == 0 && info.st_size > off_t(sizeof(Elf64_Ehdr)))
        map = ::mmap(nullptr, std::size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return table;
    const auto* base = static_cast<const unsigned char*>(map);
    const std::size_t length = std::size_t(info.st_size);
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(base);
    // Subtracting instead of adding keeps huge offsets from wrapping around. With length 1000,
    // offset 900 and 200 bytes fail because 200 is more than the 100 left.
    const auto inside = [length](std::uint64_t offset, std::uint64_t bytes) {
        return offset <= length && bytes <= length - offset;
    };
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) == 0 && header->e_ident[EI_CLASS] == ELFCLASS64 &&
        inside(header->e_shoff, std::uint64_t(header->e_shnum) * sizeof(Elf64_Shdr))) {
        table.absolute = header->e_type == ET_EXEC;
        const auto* sections = reinterpret_cast<const Elf64_Shdr*>(base + header->e_shoff);
        // The dynamic table is read only when the full one yields no function, as in a stripped
        // binary.
        for (int pass = 0; pass < 2 && table.entries.empty(); ++pass) {
            const std::uint32_t wanted = pass == 0 ? SHT_SYMTAB : SHT_DYNSYM;
            for (int i = 0; i < header->e_shnum; ++i) {
                const Elf64_Shdr& sec = sections[i];
                if (sec.sh_type != wanted || sec.sh_link >= header->e_shnum)
                    continue;
                // For a symbol table, sh_link is the index of the section that holds its names.
                const Elf64_Shdr& strings = sections[sec.sh_link];
                if (!inside(sec.sh_offset, sec.sh_size) || !inside(strings.sh_offset, strings.sh_size))
                    continue;
                const auto* symbols = reinterpret_cast<const Elf64_Sym*>(base + sec.sh_offset);
                const std::size_t count = sec.sh_size / sizeof(Elf64_Sym);
                for (std::size_t k = 0; k < count; ++k) {
                    const Elf64_Sym& sym = symbols[k];
                    // Imported functions have value 0 here, as their code lives in another binary.
                    if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value == 0 || sym.st_name >= strings.sh_size)
                        continue;
                    const char* name = reinterpret_cast<const char*>(base + strings.sh_offset + sym.st_name);
                    // strnlen stops at the end of the string section even if the last name has no
                    // terminator.
                    table.entries.push_back({sym.st_value, sym.st_size, std::string(name, strnlen(name, strings.sh_size - sym.st_name))});
                }
            }
        }
        std::sort(table.entries.begin(), table.entries.end(),
                  [](const SymbolTable::Entry& a, const SymbolTable::Entry& b) { return a.start < b.start; });
    }
    ::munmap(map, length);
    return table;
}

// The function holding address, as "name (library+0xoffset)"; empty when unknown.
QString lookUp(void* address)
{
    // Held while a table is read as well, so two threads never parse the same binary twice.
    static std::mutex lock;
    static std::map<std::string, SymbolTable> tables;
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    // For the main program the path can be just the name it was started with, which may not
    // resolve from the current directory.
    if (path.empty() || ::access(path.c_str(), R_OK) != 0)
        path = "/proc/self/exe";
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const auto loadBase = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    const QString library = QString::fromStdString(path).section(QLatin1Char('/'), -1);
    std::lock_guard guard(lock);
    auto it = tables.find(path);
    if (it == tables.end())
        it = tables.emplace(path, readSymbolTable(path.c_str())).first;
    // With load base 0x7000 and address 0x7110 the key is 0x110; in a function starting at 0x100
    // the frame prints as +0x10.
    const std::uintptr_t key = it->second.absolute ? at : at - loadBase;
    // A return address points after its call; the call itself is one byte back.
    const SymbolTable::Entry* entry = it->second.find(key - 1);
    if (!entry)
        return {};
    return QStringLiteral("%1 (%2+0x%3)").arg(demangle(entry->name.c_str()), library).arg(key - entry->start, 0, 16);
}

// backtrace_symbols gives "path(mangled+0x1f) [0xaddr]"; the mangled part is
// replaced by its readable form.
QString formatFrame(const char* symbol)
{
    const QString text = QString::fromUtf8(symbol);
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype plus = text.indexOf(QLatin1Char('+'), open);
    const qsizetype close = text.indexOf(QLatin1Char(')'), open);
    const QString library = text.left(open).section(QLatin1Char('/'), -1);
    // Text without parentheses has nothing to take apart and is returned as it came.
    if (open < 0 || close < 0)
        return text;
    // "/lib/libfoo.so(_Z3barv+0x1f)" splits into "_Z3barv" and "+0x1f" and becomes "bar()
    // (libfoo.so+0x1f)". Without a plus sign the name runs to the closing parenthesis and the
    // offset is empty.
    const qsizetype nameEnd = plus >= 0 && plus < close ? plus : close;
    const QString mangled = text.mid(open + 1, nameEnd - open - 1);
    const QString offset = text.mid(nameEnd, close - nameEnd);
    if (mangled.isEmpty())
        return QStringLiteral("%1(%2)").arg(library, offset);
    return QStringLiteral("%1 (%2%3)").arg(demangle(mangled.toUtf8().constData()), library, offset);
}

QString typeName(const std::type_info* type)
{
    return type ? demangle(type->name()) : QStringLiteral("unknown");
}
}  // namespace

std::vector<void*> captureStackTrace(int skip)
{
    void* buffer[maxFrames];
    const int count = ::backtrace(buffer, maxFrames);
    // The extra one drops this function's own frame. With 10 frames and skip 1, copying starts at
    // index 2; the minimum keeps the start within the frames captured.
    const int first = std::min(count, 1 + std::max(skip, 0));
    return std::vector<void*>(buffer + first, buffer + count);
}

QString formatStackTrace(const std::vector<void*>& frames)
{
    if (frames.empty())
        return {};
    // The strings share one block with the pointer array, so a single free releases them all. The
    // result is null when memory runs out.
    std::unique_ptr<char*, void (*)(void*)> symbols(::backtrace_symbols(frames.data(), int(frames.size())), std::free);
    QStringList lines;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        QString frame = lookUp(frames[i]);
        if (frame.isEmpty())
            frame = symbols ? formatFrame(symbols.get()[i]) : QStringLiteral("0x%1").arg(quintptr(frames[i]), 0, 16);
        lines.push_back(QStringLiteral("#%1 %2").arg(i).arg(frame));
    }
    return lines.join(QLatin1Char('\n'));
}

// Skips this constructor's frame (and the delegating one).
TracedError::TracedError(const std::string& message) : std::runtime_error(message), frames_(captureStackTrace(1)) {}
TracedError::TracedError(const char* message) : std::runtime_error(message), frames_(captureStackTrace(1)) {}

// error must hold an exception, since rethrowing a null pointer is undefined. TracedError is
// caught before its base std::exception, otherwise its own frames would be ignored.
CaughtError describeCaught(const std::exception_ptr& error)
{
    CaughtError out;
    try {
        std::rethrow_exception(error);
    } catch (const TracedError& e) {
        out.type = typeName(&typeid(e));
        out.message = QString::fromUtf8(e.what());
        out.stackTrace = formatStackTrace(e.frames());
        return out;
    } catch (const std::exception& e) {
        out.type = typeName(&typeid(e));
        out.message = QString::fromUtf8(e.what());
    } catch (...) {
        // Thrown values outside std::exception still have a type name: throw 42 gives "int" and an
        // empty message.
        out.type = typeName(abi::__cxa_current_exception_type());
    }
    // Skips describeCaught itself, so the trace begins at its caller.
    out.stackTrace = formatStackTrace(captureStackTrace(1));
    return out;
}

QString whatOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace corvanta::base
