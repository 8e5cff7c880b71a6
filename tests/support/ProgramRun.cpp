#include "tests/support/ProgramRun.h"

#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

bool IsProgramFile(const std::string& name) {
    return name == "Corvane" || name == "Corvane.config.json" || name == "Corvane.config.key" ||
           (name.rfind("lib", 0) == 0 && name.find(".so") != std::string::npos);
}

}  // namespace

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit,
             std::chrono::milliseconds step) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

std::string ReadWholeFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::vector<fs::path> FilesBelow(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; it != end; it.increment(error)) {
        if (it->is_regular_file()) files.push_back(it->path());
    }
    return files;
}

std::string IntegrityOf(const fs::path& database) {
    sqlite3* connection = nullptr;
    std::string answer;
    if (sqlite3_open_v2(database.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        char* error = nullptr;
        sqlite3_exec(
            connection, "PRAGMA integrity_check",
            [](void* out, int columns, char** values, char**) {
                if (columns > 0 && values[0] != nullptr) *static_cast<std::string*>(out) += values[0];
                return 0;
            },
            &answer, &error);
        if (error != nullptr) answer += error;
        sqlite3_free(error);
    } else {
        answer = "cannot open";
    }
    sqlite3_close(connection);
    return answer;
}

std::vector<std::string> QueryColumn(const fs::path& database, const std::string& query,
                                     const std::string& parameter) {
    std::vector<std::string> values;
    if (!fs::exists(database)) return values;
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(database.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The program may hold a write lock for a moment.
        sqlite3_busy_timeout(connection, 5000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(connection, query.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            if (sqlite3_bind_parameter_count(statement) > 0) {
                sqlite3_bind_text(statement, 1, parameter.c_str(), -1, SQLITE_TRANSIENT);
            }
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(statement, 0);
                values.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(connection);
    return values;
}

ProgramRun::ProgramRun(const std::string& buildProgramFolder) {
    for (const fs::directory_entry& entry : fs::directory_iterator(buildProgramFolder)) {
        const std::string name = entry.path().filename().string();
        if (IsProgramFile(name) && entry.is_regular_file()) fs::copy_file(entry.path(), Folder() / name);
    }
    fs::permissions(Folder() / "Corvane.config.key", fs::perms::owner_read | fs::perms::owner_write);
}

ProgramRun::~ProgramRun() { Kill(); }

void ProgramRun::Start(const std::string& displayName) {
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{(Folder() / "Corvane").string()}, OutputFile().string(),
        std::vector<std::string>{"DISPLAY=" + displayName, "QT_QPA_PLATFORM=xcb", "QT_QUICK_BACKEND=software"});
}

void ProgramRun::StartOffscreen() {
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{(Folder() / "Corvane").string()},
                                              OutputFile().string(),
                                              std::vector<std::string>{"DISPLAY=", "QT_QPA_PLATFORM=offscreen",
                                                                       "QT_QUICK_BACKEND=", "QMLSCENE_DEVICE="});
}

void ProgramRun::Kill() {
    if (process_) process_->Stop(SIGKILL, std::chrono::seconds(10));
}

std::string ProgramRun::Log() const {
    const fs::path logFolder = Folder() / "log";
    if (!fs::exists(logFolder)) return {};
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(logFolder)) files.push_back(entry.path());
    // The names carry the time stamp of their start.
    std::sort(files.begin(), files.end());
    std::string text;
    for (const fs::path& file : files) text += ReadWholeFile(file);
    return text;
}

size_t ProgramRun::LogLinesWith(size_t from, const std::string& first, const std::string& second) const {
    const std::string log = Log();
    std::istringstream lines(log.substr(std::min(from, log.size())));
    size_t count = 0;
    for (std::string line; std::getline(lines, line);) {
        count += line.find(first) != std::string::npos && line.find(second) != std::string::npos;
    }
    return count;
}

}  // namespace corvane::test
