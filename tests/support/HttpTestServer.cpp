#include "tests/support/HttpTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "tests/support/LoopbackAddress.h"

namespace corvane::test {
namespace {

// Upper limit for one piece of a body; the faults in Handle can make a piece smaller.
constexpr size_t WriteChunk = 64 * 1024;
constexpr size_t ServerThreads = 32;
constexpr size_t KeepAliveRequests = 1000;

// A socket bound to the loopback port without listening on it: connections
// to the port are refused, and no other socket can take it, neither a
// connection's own end nor another server. Set up as the server's sockets
// are (SO_REUSEPORT), so that it and a server can hold the port together
// while one hands over to the other. -1 when the port cannot be held.
int HoldPort(int port) {
    // Without SOCK_CLOEXEC a program started meanwhile would inherit the socket and keep the port
    // bound after it is closed here.
    const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (held < 0) return -1;
    httplib::default_socket_options(held);
    const sockaddr_in address = LoopbackAddress(port);
    if (::bind(held, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(held);
        return -1;
    }
    return held;
}

// Three bytes become four characters of six bits each, and a shorter rest is padded with '='.
// "a:b" gives "YTpi", "a:" gives "YTo=" and "a" gives "YQ==".
std::string Base64(const std::string& text) {
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for a text shorter than two
    // bytes.
    for (; i + 2 < text.size(); i += 3) {
        // The casts keep a byte above 127 from becoming a negative number whose sign bits would
        // spread over the other bytes.
        const uint32_t n = (uint8_t(text[i]) << 16) | (uint8_t(text[i + 1]) << 8) | uint8_t(text[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) encoded += Alphabet[(n >> shift) & 0x3F];
    }
    if (i + 1 == text.size()) {
        const uint32_t n = uint8_t(text[i]) << 16;
        encoded += Alphabet[(n >> 18) & 0x3F];
        encoded += Alphabet[(n >> 12) & 0x3F];
        encoded += "==";
    } else if (i + 2 == text.size()) {
        const uint32_t n = (uint8_t(text[i]) << 16) | (uint8_t(text[i + 1]) << 8);
        encoded += Alphabet[(n >> 18) & 0x3F];
        encoded += Alphabet[(n >> 12) & 0x3F];
        encoded += Alphabet[(n >> 6) & 0x3F];
        encoded += '=';
    }
    return encoded;
}

// Replaces only status and body. Headers set before the call stay, which the 401 and 416 answers
// in Handle rely on.
void SetErrorPage(httplib::Response& response, int status) {
    response.status = status;
    const std::string code = std::to_string(status);
    response.set_content("<html><head><title>" + code + "</title></head><body><h1>Error " + code +
                             "</h1></body></html>",
                         "text/html");
}

// Compares the whole header value with the expected one. A request without the header gives an
// empty string, which cannot match because the expected value starts with "Basic ".
bool HasBasicCredential(const httplib::Request& request, const std::string& user, const std::string& password) {
    return request.get_header_value("Authorization") == HttpTestServer::BasicAuthorization(user, password);
}

// Copies what a test may want to look at, since the library's request does not outlive its
// handling. The target keeps the query and the percent signs, which PathSegments and QueryItems
// need.
RecordedRequest RecordOf(const httplib::Request& request) {
    RecordedRequest recorded;
    recorded.method = request.method;
    recorded.path = request.path;
    recorded.target = request.target;
    recorded.headers.insert(request.headers.begin(), request.headers.end());
    recorded.body = request.body;
    for (const auto& [name, part] : request.files) {
        recorded.parts.push_back({part.name, part.filename, part.content_type, part.content});
    }
    recorded.remotePort = request.remote_port;
    return recorded;
}

// The value of one hex digit in either case, or -1 for another character, which PercentDecode uses
// to tell a real escape from a plain percent sign.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "%2F" becomes 2 * 16 + 15 = 47, a slash. An incomplete or invalid escape such as "%4" or "%zz"
// stays as it is. A plus sign turns into a blank only on request, as that rule belongs to queries
// and not to paths.
std::string PercentDecode(const std::string& text, bool plusIsBlank) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += plusIsBlank && text[i] == '+' ? ' ' : text[i];
        }
    }
    return decoded;
}

// The parts of text between separators, empty ones included.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        // For the last part end is npos, and the huge length is cut to the rest of the text by
        // substr. An empty text therefore gives one empty part.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

}  // namespace

// Splits first and decodes afterwards, so that an encoded slash stays inside its segment:
// "/files/a%2Fb?x=1" gives "files" and "a/b". A slash at the end adds an empty segment, so "/a/"
// and "/a" differ.
std::vector<std::string> HttpTestServer::PathSegments(const std::string& target) {
    std::string path = target.substr(0, target.find('?'));
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    std::vector<std::string> segments = SplitAt(path, '/');
    for (std::string& segment : segments) segment = PercentDecode(segment, false);
    return segments;
}

// Keeps the order and repeated names. "?a=1&b&c=x+y%26z" gives a with "1", b with an empty value
// and c with "x y&z". The items are split before decoding, so an encoded '&' or '=' does not
// divide them.
std::vector<std::pair<std::string, std::string>> HttpTestServer::QueryItems(const std::string& target) {
    std::vector<std::pair<std::string, std::string>> items;
    const size_t question = target.find('?');
    if (question == std::string::npos) return items;
    for (const std::string& item : SplitAt(target.substr(question + 1), '&')) {
        if (item.empty()) continue;
        const size_t equals = item.find('=');
        items.emplace_back(PercentDecode(item.substr(0, equals), true),
                           equals == std::string::npos ? "" : PercentDecode(item.substr(equals + 1), true));
    }
    return items;
}

// Ignores upper and lower case in the name and returns the first match. A missing header and an
// empty one both give an empty string.
std::string RecordedRequest::Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    }
    return {};
}

HttpTestServer::HttpTestServer() : HttpTestServer(Options{}) {}

HttpTestServer::HttpTestServer(const Options& options) : options_(options) { Open(options.port); }

// Builds a new library server and returns once it answers. The constructor and AnswerAgain both
// use it, the latter with the port from before. Options and handlers are set before the thread
// starts, so the first request already finds them. A port of 0 or less lets the system choose one.
// Failures are thrown as std::runtime_error.
void HttpTestServer::Open(int port) {
    const Options& options = options_;
    // Both files are needed for HTTPS; with only one of them the server speaks plain HTTP.
    tls_ = !options.certificateFile.empty() && !options.keyFile.empty();
    if (tls_) {
        server_ = std::make_unique<httplib::SSLServer>(options.certificateFile.c_str(), options.keyFile.c_str());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    if (!server_->is_valid()) throw std::runtime_error("the test server cannot start (certificate?)");
    // Stalled answers and idle keep-alive connections each hold a thread.
    server_->new_task_queue = [] { return new httplib::ThreadPool(ServerThreads); };
    // An idle connection holds its thread, and Stop waits for it, this long.
    server_->set_keep_alive_timeout(1);
    // A client that sends request after request (pages, files, reports) keeps
    // its connection, as it would with a real service.
    server_->set_keep_alive_max_count(KeepAliveRequests);
    // An answer goes out in several writes (headers, then the body); with
    // Nagle's algorithm the later ones would wait for the client's delayed
    // acknowledgement, some 40 ms each time.
    server_->set_tcp_nodelay(true);
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        Handle(request, response);
    };
    // One handler takes all paths of these four methods, and Handle does the routing. Routes can
    // therefore change while the server runs.
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    server_->Put(".*", handler);
    server_->Delete(".*", handler);

    // The library does not hand out its listening socket, so the options callback notes it for the
    // second listen call below. That callback refers to this local variable and is replaced before
    // Open returns.
    int listening = -1;
    server_->set_socket_options([&listening](int socket) {
        httplib::default_socket_options(socket);
        listening = socket;
    });
    if (port > 0) {
        if (!server_->bind_to_port("127.0.0.1", port)) throw std::runtime_error("port in use");
        port_ = port;
    } else {
        port_ = server_->bind_to_any_port("127.0.0.1");
    }
    if (port_ <= 0) throw std::runtime_error("the test server cannot listen");
    // The library listens with a backlog of 5. A burst of new connections,
    // as parallel transfers make, beyond what its accepting thread has taken
    // yet would lose their first attempt and wait a second for the next.
    server_->set_socket_options(httplib::default_socket_options);
    if (::listen(listening, SOMAXCONN) != 0) throw std::runtime_error("the test server cannot listen");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() does nothing to a server that is not running yet.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A running server still starts its threads at its own pace, which on a
    // busy machine can take longer than a test's limits: wait for one answer.
    if (!AnswersARequest()) {
        // When the constructor throws, the destructor does not run. The thread has to be joined
        // here, because destroying a running std::thread ends the program.
        Stop();
        throw std::runtime_error("the test server does not answer");
    }
}

// The server's threads use this object's members, so they have to end before the members go.
HttpTestServer::~HttpTestServer() { Stop(); }

std::string HttpTestServer::BaseUrl() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

// The path is appended as it is and has to bring its own leading slash.
std::string HttpTestServer::Url(const std::string& path) const { return BaseUrl() + path; }

std::string HttpTestServer::BasicAuthorization(const std::string& user, const std::string& password) {
    return "Basic " + Base64(user + ":" + password);
}

// Replaces an earlier route for the same method and path. An answer already under way keeps the
// copy it got from FindRoute.
void HttpTestServer::SetRoute(const std::string& method, const std::string& path, HttpRoute route) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[{method, path}] = std::move(route);
}

std::vector<RecordedRequest> HttpTestServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

// A test can note how many requests there are, do something, and fetch only what came later. A
// start at or past the end gives an empty list.
std::vector<RecordedRequest> HttpTestServer::Requests(size_t from) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (from >= requests_.size()) return {};
    return std::vector<RecordedRequest>(requests_.begin() + static_cast<std::ptrdiff_t>(from), requests_.end());
}

// Record adds to both lists together, so answer i belongs to request i.
std::vector<RecordedAnswer> HttpTestServer::Answers(size_t from) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (from >= answers_.size()) return {};
    return std::vector<RecordedAnswer>(answers_.begin() + static_cast<std::ptrdiff_t>(from), answers_.end());
}

std::vector<RecordedSilence> HttpTestServer::Silences() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return silences_;
}

void HttpTestServer::ClearRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
    answers_.clear();
    silences_.clear();
    // Answers still being sent hold an index into the lists just cleared. The new generation makes
    // NoteAnswer drop their later notes.
    ++recordGeneration_;
}

void HttpTestServer::NoteAnswer(size_t index, uint64_t generation, const std::function<void(RecordedAnswer&)>& change) {
    std::lock_guard<std::mutex> lock(mutex_);
    // After ClearRequests a new request gets index 0 again. A late note for the old index 0
    // carries the old generation and must not change the new record.
    if (generation != recordGeneration_ || index >= answers_.size()) return;
    RecordedAnswer& answer = answers_[index];
    const bool wasFinished = answer.finished;
    change(answer);
    // Only the change to finished sets the end time, so a later note does not move it.
    if (answer.finished && !wasFinished) answer.ended = std::chrono::steady_clock::now();
}

// Only the first call does the work, so a test can stop the server before the destructor does.
// After StopAnswering the thread is already joined, and what remains is to let go of the held
// port.
void HttpTestServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_) return;
        stopped_ = true;
    }
    // Waiting answers occupy the library's threads, and the join below waits for those. They have
    // to wake first.
    stopping_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
    ReleaseHeldPort();
}

// Plays a server that is gone: connections are refused until AnswerAgain. Routes and records stay.
// A timed Pause looks only at stopped_, so it runs to its end here and the join waits for it.
void HttpTestServer::StopAnswering() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_ || silent_) return;
        silent_ = true;
        ++stallReleases_;  // a stalled answer ends with its connection
        // SIZE_MAX and the empty end time mark a silence that still lasts; AnswerAgain fills in
        // both.
        silences_.push_back({requests_.size(), SIZE_MAX, std::chrono::steady_clock::now(), {}});
    }
    // Other tests run beside this one and open sockets of their own: during
    // the outage one of them could take the free port, and AnswerAgain could
    // not open it again. Held from before the server closes it until after
    // AnswerAgain listens again, the port is never free.
    heldPort_ = HoldPort(port_);
    stopping_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

void HttpTestServer::AnswerAgain() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_ || !silent_) return;
    }
    // The mutex is not held here, since a request that arrives during Open needs it, and so does
    // Stop, which Open calls on failure.
    Open(port_);
    ReleaseHeldPort();
    std::lock_guard<std::mutex> lock(mutex_);
    silent_ = false;
    if (!silences_.empty()) {
        silences_.back().toRequest = requests_.size();
        silences_.back().ended = std::chrono::steady_clock::now();
    }
}

void HttpTestServer::ReleaseHeldPort() {
    if (heldPort_ >= 0) ::close(heldPort_);
    // Another call then does nothing, instead of closing a descriptor number that may belong to
    // something else by now.
    heldPort_ = -1;
}

// The value depends on the offset alone, so a test can check a received range without keeping the
// content. The product by itself repeats every 256 bytes, and the shifted terms break that: offset
// 0 gives 0, 1 gives 131, 2048 gives 7 and 8388608 gives 1.
char HttpTestServer::GeneratedByte(uint64_t offset) {
    // Not periodic in any power of two below 2^32, so that a shifted range shows.
    return static_cast<char>((offset * 131 + (offset >> 11) * 7 + (offset >> 23)) & 0xFF);
}

std::string HttpTestServer::GeneratedBytes(uint64_t offset, size_t length) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = GeneratedByte(offset + i);
    return bytes;
}

bool HttpTestServer::AnswersARequest() {
    // The library answers OPTIONS itself: not routed, not recorded.
    httplib::Client client(BaseUrl());
    // A certificate made for tests need not come from an authority this client knows.
    client.enable_server_certificate_verification(false);
    client.set_connection_timeout(std::chrono::seconds(60));
    client.set_read_timeout(std::chrono::seconds(60));
    // An answer with whatever status counts; only a failed connection or a timeout gives false.
    return static_cast<bool>(client.Options("/"));
}

// Handle reads the delay once per request, so a change does not affect requests already waiting.
// Zero turns it off.
void HttpTestServer::SetAnswerDelay(std::chrono::milliseconds delay) { answerDelayMs_.store(delay.count()); }

// True when the full time has passed, false when Stop cut it short and the caller has to give up
// its answer. The mutex is free during the wait.
bool HttpTestServer::Pause(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(mutex_);
    return !stopping_.wait_for(lock, duration, [this] { return stopped_; });
}

// Waits for DropStalledConnections, StopAnswering or Stop. It returns false in each case, so
// callers handle it like a Pause that was cut short.
bool HttpTestServer::PauseUntilReleased() {
    std::unique_lock<std::mutex> lock(mutex_);
    // A counter instead of a flag releases the answers waiting now without anyone having to reset
    // it. An answer that stalls later starts from the new count and waits for the next release.
    const uint64_t releases = stallReleases_;
    ++stalledAnswers_;
    stopping_.wait(lock, [&] { return stopped_ || stallReleases_ != releases; });
    --stalledAnswers_;
    return false;
}

// Counts the answers inside PauseUntilReleased, not those in a timed Pause. A test can wait for it
// to rise before it drops the connections.
size_t HttpTestServer::StalledAnswerCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stalledAnswers_;
}

void HttpTestServer::DropStalledConnections() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++stallReleases_;
    }
    stopping_.notify_all();
}

// Matches the path exactly and hands out a copy, so that Handle can use the route without the
// mutex. When nothing matches, route is left unchanged.
bool HttpTestServer::FindRoute(const std::string& method, const std::string& path, HttpRoute& route) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = routes_.find({method, path});
    if (found == routes_.end()) return false;
    route = found->second;
    return true;
}

// A "*" in the pattern stands for exactly one segment. The same method and pattern again replaces
// the handler at its old place in the list, which matters because the first match wins.
void HttpTestServer::SetHandler(const std::string& method, const std::string& pattern, HttpRouteHandler handler,
                                const std::string& user, const std::string& password) {
    Handler added{method, PathSegments(pattern), std::move(handler), user, password};
    std::lock_guard<std::mutex> lock(mutex_);
    for (Handler& existing : handlers_) {
        if (existing.method == added.method && existing.pattern == added.pattern) {
            existing = std::move(added);
            return;
        }
    }
    handlers_.push_back(std::move(added));
}

bool HttpTestServer::AnswerFromHandler(const httplib::Request& request, HttpRoute& route) {
    const std::vector<std::string> segments = PathSegments(request.target);
    Handler found;
    std::vector<std::string> matched;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto matches = [&](const Handler& handler) {
            if (handler.method != request.method || handler.pattern.size() != segments.size()) return false;
            // A handler that failed halfway may have left segments from its own wildcards.
            matched.clear();
            for (size_t i = 0; i < segments.size(); ++i) {
                if (handler.pattern[i] == "*") {
                    matched.push_back(segments[i]);
                } else if (handler.pattern[i] != segments[i]) {
                    return false;
                }
            }
            return true;
        };
        const auto handler = std::find_if(handlers_.begin(), handlers_.end(), matches);
        if (handler == handlers_.end()) return false;
        // Copied so that the callback runs without the mutex and can itself call methods such as
        // SetRoute or Requests.
        found = *handler;
    }
    if (!found.user.empty() && !HasBasicCredential(request, found.user, found.password)) {
        // The check in Handle answers 401 for this route.
        route.user = found.user;
        route.password = found.password;
        return true;
    }
    route = found.answer(RecordOf(request), matched);
    return true;
}

// Adds the request and an empty answer at the same index and returns it; NoteAnswer uses that
// index to fill in the answer. Both go in under one lock, so the lists stay equally long.
size_t HttpTestServer::Record(const httplib::Request& request) {
    RecordedRequest recorded = RecordOf(request);
    RecordedAnswer answer;
    answer.received = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(std::move(recorded));
    answers_.push_back(answer);
    return requests_.size() - 1;
}

// Everything up to the headers is decided here, while the body is sent by the provider after this
// method has returned. What the provider needs is therefore captured by value or through a shared
// pointer.
void HttpTestServer::Handle(const httplib::Request& request, httplib::Response& response) {
    // The library would cut every body to the asked range by itself; this
    // server answers ranges its own way, and can ignore them.
    const httplib::Ranges ranges = request.ranges;
    const_cast<httplib::Request&>(request).ranges.clear();

    const size_t index = Record(request);
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        generation = recordGeneration_;
    }
    const auto note = [this, index, generation](const std::function<void(RecordedAnswer&)>& change) {
        NoteAnswer(index, generation, change);
    };
    // An answer without a body provider is over once it is made.
    const auto errorPage = [&](int status, bool faulted) {
        SetErrorPage(response, status);
        note([&](RecordedAnswer& answer) {
            answer.status = status;
            answer.faulted = faulted;
            answer.length = response.body.size();
            answer.bytesSent = answer.length;
            answer.complete = true;
            answer.finished = true;
        });
    };
    // The delay comes before the route lookup, so a route set during the wait still counts. A
    // false result means the server is stopping.
    if (const int64_t delayMs = answerDelayMs_.load(); delayMs > 0 && !Pause(std::chrono::milliseconds(delayMs))) {
        return errorPage(503, false);
    }
    HttpRoute route;
    if (!FindRoute(request.method, request.path, route) && !AnswerFromHandler(request, route)) {
        return errorPage(404, false);
    }
    if (!route.user.empty() && !HasBasicCredential(request, route.user, route.password)) {
        response.set_header("WWW-Authenticate", "Basic realm=\"corvane\"");
        return errorPage(401, false);
    }
    if (route.fault == HttpFault::SlowHeaders) {
        note([](RecordedAnswer& answer) { answer.held = true; });
        // After a timed delay the normal answer follows. Without a delay the request is held until
        // it is released and then ends with 503.
        if (!(route.delay.count() > 0 ? Pause(route.delay) : PauseUntilReleased())) return errorPage(503, true);
    }
    int retryAfter = 0;
    for (const auto& [name, value] : route.headers) {
        // atoi reads a number of seconds; a date in this header gives 0.
        if (strcasecmp(name.c_str(), "Retry-After") == 0) retryAfter = std::atoi(value.c_str());
    }

    int fileFd = -1;
    // A file takes precedence over generated content, and that over the fixed body. The provider
    // chooses in the same order, so size and bytes belong together.
    uint64_t size = route.generatedSize > 0 ? route.generatedSize : route.body.size();
    if (!route.file.empty()) {
        struct stat status {};
        fileFd = open(route.file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fileFd < 0 || fstat(fileFd, &status) != 0) {
            if (fileFd >= 0) close(fileFd);
            return SetErrorPage(response, 404);
        }
        size = static_cast<uint64_t>(status.st_size);
    }
    // Closes the file on every way out, also when the provider never runs.
    const auto file = std::shared_ptr<int>(new int(fileFd), [](int* fd) {
        if (*fd >= 0) close(*fd);
        delete fd;
    });
    for (const auto& [name, value] : route.headers) response.set_header(name, value);
    uint64_t first = 0;
    uint64_t length = size;
    response.status = route.status;
    // Only a single range on a 200 route is cut out; several ranges at once get the whole content.
    // Of 1000 bytes, 200 to 299 gives first 200, last 299 and length 100. The last 100 bytes give
    // first 900 and last 999.
    if (ranges.size() == 1 && route.status == 200 && route.fault != HttpFault::IgnoreRange) {
        const auto [from, to] = ranges.front();
        if (from < 0) {  // the last `to` bytes
            first = size - std::min<uint64_t>(size, static_cast<uint64_t>(to));
        } else {
            first = static_cast<uint64_t>(from);
        }
        const uint64_t last = from >= 0 && to >= 0 ? std::min<uint64_t>(size - 1, static_cast<uint64_t>(to)) : size - 1;
        // This also covers empty content: size - 1 wraps around there, but first is never below a
        // size of 0, so last is not used.
        if (first >= size) {
            response.set_header("Content-Range", "bytes */" + std::to_string(size));
            return errorPage(416, route.faulted);
        }
        length = last - first + 1;
        response.status = 206;
        response.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                                 std::to_string(size));
        // Content-Range above still names the full range. With 100 bytes asked and faultAfterBytes
        // at 40, the answer promises 100 but has a length of 40.
        if (route.fault == HttpFault::CutRange) length = std::min(length, route.faultAfterBytes);
    }
    const int status = response.status;
    // Noted before the body starts, so a test can see status and length while bytes are still on
    // their way. An empty body gets no provider, so it is marked complete and finished here.
    note([&](RecordedAnswer& answer) {
        answer.status = status;
        answer.retryAfterSeconds = retryAfter;
        answer.faulted = route.faulted;
        answer.unusable = route.unusable;
        answer.length = length;
        answer.wholeSize = size;
        answer.complete = length == 0;
        answer.finished = length == 0;
    });
    if (length == 0) {
        response.set_content("", route.contentType);
        return;
    }

    // The provider is called once per piece and has to remember between calls that it has stalled
    // already.
    auto stalled = std::make_shared<bool>(false);
    // Notes a body the server breaks off itself.
    const auto breakOff = [note] {
        note([](RecordedAnswer& answer) { answer.brokenOff = true; });
        return false;
    };
    // Here offset counts from the start of this answer, so first + offset is the position in the
    // whole content. Returning false makes the library end the connection.
    response.set_content_provider(
        length, route.contentType,
        [this, route, first, stalled, file, note, breakOff, length](size_t offset, size_t remaining,
                                                                    httplib::DataSink& sink) {
            size_t piece = std::min(remaining, WriteChunk);
            switch (route.fault) {
                // Counts from the start of this answer. With faultAfterBytes at 100000, a long
                // body goes out as 65536 and 34464 bytes, and the third call breaks off.
                case HttpFault::DropConnection:
                    if (offset >= route.faultAfterBytes) return breakOff();
                    piece = std::min<size_t>(piece, route.faultAfterBytes - offset);
                    break;
                // Counts in the whole content, so resuming does not get past the byte. With the
                // limit at 100000, a range from 90000 sends 10000 bytes and one from 100000 sends
                // none.
                case HttpFault::BreakAtByte:
                    if (first + offset >= route.faultAfterBytes) return breakOff();
                    piece = std::min<size_t>(piece, route.faultAfterBytes - (first + offset));
                    break;
                // Sends up to the limit and then waits once. After a timed delay the rest follows;
                // without a delay the release breaks the body off.
                case HttpFault::Stall:
                    if (offset < route.faultAfterBytes) {
                        piece = std::min<size_t>(piece, route.faultAfterBytes - offset);
                    } else if (!*stalled) {
                        *stalled = true;
                        if (!(route.delay.count() > 0 ? Pause(route.delay) : PauseUntilReleased())) return breakOff();
                    }
                    break;
                case HttpFault::Throttle:
                    piece = std::min(piece, route.throttleChunk);
                    break;
                default:
                    break;
            }
            std::string bytes;
            if (*file >= 0) {
                bytes.resize(piece);
                // A short read is fine: the piece shrinks to what was read, and the next call goes
                // on from there. Zero means the file ends earlier than fstat reported.
                const ssize_t read = pread(*file, bytes.data(), piece, static_cast<off_t>(first + offset));
                if (read <= 0) return false;
                bytes.resize(static_cast<size_t>(read));
            } else if (route.generatedSize > 0) {
                bytes = GeneratedBytes(first + offset, piece);
            } else {
                bytes = route.body.substr(first + offset, piece);
            }
            if (!sink.write(bytes.data(), bytes.size())) return false;
            const uint64_t sent = offset + bytes.size();
            // Counted only after the write succeeded. These are bytes handed to the connection,
            // which the client need not have read yet.
            note([&](RecordedAnswer& answer) {
                answer.bytesSent = sent;
                answer.complete = sent >= length;
            });
            // A throttled body waits after each piece: 1000 bytes with a delay of 100 ms come to
            // about 10000 bytes a second. The last operand is reached only when the server stops
            // during that wait.
            return route.fault != HttpFault::Throttle || Pause(route.delay) || breakOff();
        },
        [note](bool /*success*/) { note([](RecordedAnswer& answer) { answer.finished = true; }); });
}

}  // namespace corvane::test
