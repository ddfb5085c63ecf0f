#include "platform/posix/crashreport.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <dlfcn.h>
#include <execinfo.h>
// The C library declares basename itself, for C++ with other overloads.
#define HAVE_DECL_BASENAME 1
#include <libiberty/demangle.h>

#include "platform/posix/elfsymbols.h"
#include "platform/posix/signalsafetext.h"

namespace {

constexpr int MaxFrames = 128;
// As long as names get elsewhere in the program.
constexpr size_t MaxSymbolLength = 1023;
// The demangler keeps its work on the stack, in proportion to the name:
// longer names stay as they are rather than overrun the signal stack.
constexpr size_t MaxDemangledLength = 1024;
constexpr uintptr_t StackOverflowMargin = 64 * 1024;

struct ExceptionKind
{
    const char* name;
    uint32_t code;
};

// Within a stack memory is mapped, and the main thread's stack grows on
// demand: a fault this close to the stack pointer is at the stack's end.
bool isStackOverflow(uintptr_t fault, uintptr_t stackPointer)
{
    return fault + StackOverflowMargin >= stackPointer && fault < stackPointer + StackOverflowMargin;
}

// The Windows exception each signal stands for, so reports read the same
// on every system.
ExceptionKind exceptionOf(int signal, const siginfo_t* info, uintptr_t stackPointer)
{
    switch (signal) {
    case SIGSEGV:
        if (isStackOverflow(reinterpret_cast<uintptr_t>(info->si_addr), stackPointer))
            return {"Stack overflow", 0xC00000FD};
        return {"Access violation", 0xC0000005};
    case SIGBUS:
        if (info->si_code == BUS_ADRALN)
            return {"Datatype misalignment", 0x80000002};
        return {"In page error", 0xC0000006};
    case SIGILL:
        if (info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG)
            return {"Privileged instruction", 0xC0000096};
        return {"Illegal instruction", 0xC000001D};
    case SIGFPE:
        switch (info->si_code) {
        case FPE_INTDIV: return {"Integer divide by zero", 0xC0000094};
        case FPE_INTOVF: return {"Integer overflow", 0xC0000095};
        case FPE_FLTDIV: return {"Float divide by zero", 0xC000008E};
        case FPE_FLTOVF: return {"Float overflow", 0xC0000091};
        case FPE_FLTUND: return {"Float underflow", 0xC0000093};
        case FPE_FLTRES: return {"Float inexact result", 0xC000008F};
        case FPE_FLTINV: return {"Float invalid operation", 0xC0000090};
        case FPE_FLTSUB: return {"Array bounds exceeded", 0xC000008C};
        default: return {"Float invalid operation", 0xC0000090};
        }
    default:
        // An abort (an escaped C++ exception, a failed assertion) is no
        // hardware exception; Windows reports it as a fatal application exit.
        return {"Unknown exception", 0x40000015};
    }
}

// "%b %d %Y %H:%M:%S" of the local time, without the time zone functions
// (they lock and may read files).
void appendDate(SignalSafeText& text, long utcOffset)
{
    static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t local = static_cast<int64_t>(now.tv_sec) + utcOffset;
    int64_t days = local / 86400;
    int64_t second = local % 86400;
    if (second < 0) {
        second += 86400;
        --days;
    }
    // Days since 1970-01-01 to the civil date, counting in 400-year eras
    // that start on 1 March.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    text << Months[month - 1] << ' ';
    text.number(static_cast<uint64_t>(day), 10, 2) << ' ';
    text.number(static_cast<uint64_t>(year), 10, 4) << ' ';
    text.number(static_cast<uint64_t>(second / 3600), 10, 2) << ':';
    text.number(static_cast<uint64_t>(second / 60 % 60), 10, 2) << ':';
    text.number(static_cast<uint64_t>(second % 60), 10, 2);
}

struct DemangledName
{
    SignalSafeText& text;
    size_t length;
};

void appendDemangledPiece(const char* piece, size_t length, void* opaque)
{
    auto& name = *static_cast<DemangledName*>(opaque);
    const size_t taken = std::min(length, MaxSymbolLength - name.length);
    name.text << std::string_view(piece, taken);
    name.length += taken;
}

void appendSymbol(SignalSafeText& text, const char* symbol)
{
    const size_t length = ::strnlen(symbol, MaxDemangledLength + 1);
    if (length <= MaxDemangledLength) {
        const size_t before = text.size();
        DemangledName name{text, 0};
        if (cplus_demangle_v3_callback(symbol, DMGL_PARAMS | DMGL_TYPES, appendDemangledPiece, &name))
            return;
        // A name it gave up on halfway stays as it was.
        text.truncate(before);
    }
    text << std::string_view(symbol, std::min(length, MaxSymbolLength));
}

// The module last looked into: the frames of a stack come in runs of one module.
elfsymbols::MappedFile s_module;
char s_modulePath[4096];

const elfsymbols::MappedFile& moduleFile(const char* path)
{
    if (std::strncmp(s_modulePath, path, sizeof(s_modulePath)) != 0) {
        s_module.open(path);
        std::strncpy(s_modulePath, path, sizeof(s_modulePath) - 1);
    }
    return s_module;
}

void appendFrame(SignalSafeText& text, size_t number, uintptr_t address, bool returnAddress, const CrashFacts& facts)
{
    text << "    ";
    text.number(number) << ": ";
    Dl_info info{};
    const char* symbol = nullptr;
    uintptr_t offset = 0;
    if (!::dladdr(reinterpret_cast<void*>(address), &info) || !info.dli_fname) {
        text << "Unknown";
    } else {
        // The main program's entry carries the name it was started with.
        const bool named = info.dli_fname[0] == '/' || !facts.executablePath || !facts.executablePath[0];
        const char* module = named ? info.dli_fname : facts.executablePath;
        text << module;

        const elfsymbols::MappedFile& file = moduleFile(module);
        // A return address may lie just past the end of a call that never returns.
        const uintptr_t lookup = returnAddress ? address - 1 : address;
        const auto base = reinterpret_cast<uintptr_t>(info.dli_fbase);
        const bool relocatable = file.isRelocatable();
        elfsymbols::FunctionSymbol found;
        if (file.findFunction(relocatable ? lookup - base : lookup, found)) {
            symbol = found.name.data();
            offset = address - (relocatable ? base + found.start : found.start);
        } else if (info.dli_sname) {
            symbol = info.dli_sname;
            offset = address - reinterpret_cast<uintptr_t>(info.dli_saddr);
        }
    }
    if (symbol && *symbol) {
        text << '(';
        appendSymbol(text, symbol);
        text << "+0x";
        text.number(offset, 16, 1, false) << ')';
    }
    text << " [0x";
    text.number(address, 16, 16) << "]\n";
}

void appendBacktrace(SignalSafeText& text, uintptr_t faultingAddress, const CrashFacts& facts)
{
    static void* frames[MaxFrames];
    const int count = ::backtrace(frames, MaxFrames);
    // The walk starts in this handler; the report starts where the fault was.
    int first = 0;
    for (int i = 0; i < count; ++i) {
        if (reinterpret_cast<uintptr_t>(frames[i]) == faultingAddress) {
            first = i;
            break;
        }
    }
    for (int i = first; i < count; ++i)
        appendFrame(text, static_cast<size_t>(i - first), reinterpret_cast<uintptr_t>(frames[i]), i != first, facts);
    s_module.close();
    s_modulePath[0] = '\0';
}

} // namespace

void appendCrashReport(SignalSafeText& text, int signal, const siginfo_t* info, const ucontext_t* context,
                       const CrashFacts& facts)
{
    const auto address = static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
    const auto stackPointer = static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
    const ExceptionKind kind = exceptionOf(signal, info, stackPointer);
    text << "== application crashed\n";
    if (facts.identityLines)
        text << facts.identityLines;
    text << "crash date: ";
    appendDate(text, facts.utcOffset);
    text << "\nexception: " << kind.name << " (0x";
    text.number(kind.code, 16, 8) << ")\nexception address: 0x";
    text.number(address, 16, 8) << "\n  backtrace:\n";
    appendBacktrace(text, address, facts);
    text << '\n';
}

void prepareCrashReport()
{
    // The first walk loads the unwinder's library.
    void* frames[2];
    ::backtrace(frames, 2);
}
