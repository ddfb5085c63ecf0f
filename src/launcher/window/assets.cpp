/*
 * Embeds the banner and icon files in the binary through the assembler and returns views of the
 * bytes between their labels, uncopied and without a terminating zero.
 */
#include "launcher/window/assets.h"

// The files go into the read-only data as they are.
__asm__(".section .rodata\n"
        ".balign 16\n"
        "vaskBannerStart:\n"
        ".incbin \"" VASK_BANNER_FILE "\"\n"
        "vaskBannerEnd:\n"
        ".balign 16\n"
        "vaskIconsStart:\n"
        ".incbin \"" VASK_ICONS_FILE "\"\n"
        "vaskIconsEnd:\n"
        ".previous\n");

// Declared as arrays so that each name yields its label's address.
extern "C" const char vaskBannerStart[], vaskBannerEnd[], vaskIconsStart[], vaskIconsEnd[];

namespace vask {

std::string_view bannerJpeg()
{
    return {vaskBannerStart, static_cast<size_t>(vaskBannerEnd - vaskBannerStart)};
}

std::string_view iconImages()
{
    return {vaskIconsStart, static_cast<size_t>(vaskIconsEnd - vaskIconsStart)};
}

} // namespace vask
