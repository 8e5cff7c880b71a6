#pragma once

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>

namespace configtest {

// Switches the calling thread to a locale that writes one half as "0,5",
// as a desktop session in such a language does, until it goes. Available()
// is false when the system has no such locale installed.
class CommaDecimalLocale {
public:
    CommaDecimalLocale() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
            locale_ = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
            if (locale_ != static_cast<locale_t>(nullptr)) break;
        }
        if (locale_ == static_cast<locale_t>(nullptr)) return;
        previous_ = uselocale(locale_);
        char half[8];
        std::snprintf(half, sizeof half, "%.1f", 0.5);
        available_ = std::strcmp(half, "0,5") == 0;
    }
    ~CommaDecimalLocale() {
        if (locale_ == static_cast<locale_t>(nullptr)) return;
        uselocale(previous_);
        freelocale(locale_);
    }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    bool Available() const { return available_; }

private:
    locale_t locale_ = static_cast<locale_t>(nullptr);
    locale_t previous_ = static_cast<locale_t>(nullptr);
    bool available_ = false;
};

}  // namespace configtest
