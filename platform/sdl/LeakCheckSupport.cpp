/*
 * In an AddressSanitizer build on Linux, pins loaded graphics libraries in memory and gives
 * LeakSanitizer its suppression list; elsewhere the function does nothing. The pinning only
 * affects libraries already loaded when it is called, so the call belongs after the GL context
 * exists and before it goes.
 */
#include "platform/sdl/LeakCheckSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#define FACTORY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FACTORY_ASAN 1
#endif
#endif

#if defined(FACTORY_ASAN) && defined(__linux__)
#include <cstring>
#include <dlfcn.h>
#include <initializer_list>
#include <link.h>

namespace platform {

void KeepGraphicsDriversLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            const char* name = info->dlpi_name;
            // Returning 0 makes dl_iterate_phdr go on to the next library; any other value would
            // end the walk.
            if (!name) return 0;
            for (const char* driver :
                 {"_dri.so", "libgallium", "libEGL", "libGLX", "libGLdispatch", "libglapi"})
                if (std::strstr(name, driver)) {
                    // RTLD_NOLOAD loads nothing new, and RTLD_NODELETE keeps the library mapped
                    // whatever its reference count does later.
                    dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
                    break;
                }
            return 0;
        },
        nullptr);
}

} // namespace platform

// Allocations that the system's graphics, window and bus libraries keep until exit. Only their
// own: a leak of ours never passes through them.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dri.so\n"
           "leak:libgallium\n"
           "leak:libGLX\n"
           "leak:libEGL\n"
           "leak:libGLdispatch\n"
           "leak:libglapi.so\n"
           "leak:libLLVM\n"
           "leak:libX11.so\n"
           "leak:libxcb.so\n"
           "leak:libdbus-1.so\n"
           "leak:libSDL2\n";
}

#else

namespace platform {

void KeepGraphicsDriversLoaded() {}

} // namespace platform

#endif
