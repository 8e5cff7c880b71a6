#pragma once

// The answers that refuse a request for good and those that do not: one rule
// for a clip's files (the file downloader) and its file list (the web
// service), pinned at both with this one table.

namespace corvane::test {

struct RefusalStatus {
    int status;
    bool refuses;
};

inline constexpr RefusalStatus RefusalStatuses[] = {
    {400, true},
    {403, true},
    {404, true},
    {405, true},
    {409, true},
    {410, true},
    {422, true},
    // A login, the account's or a proxy's: a matter of the settings.
    {401, false},
    {407, false},
    // Come back later.
    {408, false},
    {429, false},
    {500, false},
    {503, false},
};

}  // namespace corvane::test
