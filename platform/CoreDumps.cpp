#include "platform/CoreDumps.h"

#include <cerrno>
#include <cstring>

#include <sys/resource.h>
#if defined(__linux__)
#include <sys/prctl.h>

using namespace Qt::StringLiterals;
#endif

namespace kova {

namespace {

bool failed(const char* step, QString* error)
{
    if (error)
        *error = u"%1 : %2"_s.arg(QString::fromLatin1(step), QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

} // namespace

bool disableCoreDumps(QString* error)
{
    const struct rlimit none = {0, 0};
    if (::setrlimit(RLIMIT_CORE, &none) != 0)
        return failed("setrlimit(RLIMIT_CORE)", error);
#if defined(__linux__)
    // A core_pattern that pipes to a helper ignores RLIMIT_CORE; this flag it does not.
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        return failed("prctl(PR_SET_DUMPABLE)", error);
#endif
    return true;
}

} // namespace kova
